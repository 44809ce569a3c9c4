// The directives of the machine model, given their evaluated operands: ORG,
// DISP/DISPTO, the data-flow warning, EMULATE_SPECTRUM, ZXNEXTMAP and the
// range attributes; and the memory reads of the expression functions.
#include <cstdio>

#include "asm/image/Machine.h"
#include "driver/Messages.h"
#include "driver/PassState.h"

namespace tevo {

namespace {

struct TModelName {
  const char* Name;
  int32_t Model;  // -1: accepted, changes nothing
};

// Names stand in upper case because FindModelName folds only the name it is given; an entry with a
// small letter would never match. The table's order is also the order in which EmulateSpectrum
// lists the known names.
constexpr TModelName kModelNames[] = {
    {"48K", mmSpectrum48},  {"128K", mmSpectrum128}, {"2", mmSpectrumPlus2},  {"3", mmSpectrumPlus3},
    {"CPM", mmCPM},         {"CP/M", mmCPM},         {"NASCOM", mmNascom},    {"NASCOM2", mmNascom},
    {"NEXT", mmNext},       {"CPC", mmCPC128},       {"CPC128", mmCPC128},    {"CPC64", mmCPC64},
    {"MSX", mmMSX},         {"TRS80", mmTRS80},      {"TRS-80", mmTRS80},     {"ACE", mmJupiterAce},
    {"ZX80", mmZX80},       {"MZ80", mmSharpMZ80},   {"NOROM", -1},           {"RAW", -1},
};

// Four digits are a minimum, not a limit: 0x5C prints as 005C, while -1 prints as FFFFFFFF, which
// still fits the buffer.
std::string Hex4(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
  return buf;
}

// The entry of a model name, in any case; null for a name not in the table.
const TModelName* FindModelName(const std::string& name) {
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const TModelName& e : kModelNames)
    if (upper == e.Name) return &e;
  return nullptr;
}

}  // namespace

// Leaves SegFlows as it is; both callers clear it themselves, whether or not the option lets the
// warning out.
void TMachine::DataFlowWarning() {
  if (*Options.zoWarnFlow)
    msg_.Warning(pass_.StatementLine,
                     " - this creates data or space that could be executed. (Use noflow or tevodatafollows?)");
}

void TMachine::CheckDataFlow() {
  TSegment& s = Segments.Current();
  if (s.SegFlows) DataFlowWarning();
  // Cleared after the check so that a run of data directives warns once, not at each of them.
  s.SegFlows = false;
}

// Tests SegPC without SegDisp, whereas EmitByte tests the displaced address, so a counter accepted
// here can still be refused when a byte is emitted.
void TMachine::CheckSegPC() {
  const TSegment& s = Segments.Current();
  if (!s.Contains(s.SegPC)) msg_.Error(ecAddress);
}

void TMachine::Org(int32_t address, std::optional<int32_t> displacement) {
  TSegment& s = Segments.Current();
  // An ORG to the address already reached moves nothing, so execution still flows on and SegFlows
  // is kept. Waiting for the final pass gives each warning once.
  if (pass_.bFinalPass && address != s.SegPC) {
    if (s.SegFlows) DataFlowWarning();
    s.SegFlows = false;
    if (*Options.zoCheckORG)
      msg_.Warning(pass_.StatementLine, "PC moved from " + Hex4(s.SegPC) + " to " + Hex4(address));
  }
  // Must follow the block above, which compares with the old counter and prints it.
  s.SegPC = address;
  if (guard_.Segment == &s) guard_ = {};  // the code no longer continues there
  // Without an operand the displacement of an earlier DISP or DISPTO stays in force.
  if (displacement) s.SegDisp = *displacement;
  CheckSegPC();
}

// Picks the displacement that makes SegPC + SegDisp equal address: with SegPC 0x8000 and address
// 0x6000, SegDisp becomes -0x2000 and the next byte is stored at 0x6000. The unsigned subtraction
// wraps instead of overflowing.
void TMachine::DispTo(int32_t address) {
  TSegment& s = Segments.Current();
  s.SegDisp = static_cast<int32_t>(static_cast<uint32_t>(address) - static_cast<uint32_t>(s.SegPC));
}

bool TMachine::KnownModelName(const std::string& name) { return FindModelName(name) != nullptr; }

int32_t TMachine::ModelForName(const std::string& name, int32_t current) {
  const TModelName* e = FindModelName(name);
  if (!e) return mmSpectrum48;
  return e->Model < 0 ? current : e->Model;
}

void TMachine::EmulateSpectrum(const std::vector<std::string>& names) {
  int32_t& model = machineModel_;
  if (names.empty()) model = mmSpectrum48;
  // Names apply in order and the last one that selects a model wins. "NEXT", "RAW" ends as the
  // Next, while "RAW" alone keeps the model that was in force before.
  for (const std::string& n : names) {
    if (!KnownModelName(n)) {
      // An unknown name means the 48K, which a misspelt name rarely wants.
      std::string known;
      for (const TModelName& e : kModelNames) {
        if (!known.empty()) known += ", ";
        known += e.Name;
      }
      msg_.Warning(pass_.StatementLine,
                       "unknown machine \"" + n + "\" is taken as the 48K; the known names are " + known);
    }
    model = ModelForName(n, model);
  }
  *Options.zoSupportNext = model == mmNext ? 1 : 0;
  *Options.zoSpectrumFloats = (model >= 0 && model <= 7) || model == mmNext ? 1 : 0;
}

void TMachine::ZxNextMap(const std::array<int32_t, 8>& pages) {
  if (machineModel_ != mmNext) {
    msg_.Error(ecSyntax);
    return;
  }
  // From here MapAddress takes addresses below 0x10000 through nextSlot_ instead of the page
  // table, until the next pass starts.
  bNextMapOn_ = true;
  for (int k = 0; k < 8; ++k) {
    const int32_t p = pages[k];
    // A negative page leaves its slot as it was, so one directive can change some slots only. Page
    // 10, for example, gives 0x40000 + 10 * 0x2000 = 0x54000.
    if (p < 0) continue;
    nextSlot_[k] = p < kNextPageCount ? kNextPageBase + static_cast<uint32_t>(p) * 0x2000 : kDiscardCell;
  }
}

void TMachine::MemAttribute(TMemAttr attr, int32_t address, int32_t length) {
  // The image is cleared when the final pass starts, so attributes set sooner would be lost.
  if (!pass_.bFinalPass) return;
  TMemoryImage& m = Image;
  // Each case sets flags to fixed values and never toggles them, as ForEachCell may visit a cell
  // once or several times. Flags a case does not name keep their state.
  ForEachCell(address, length, [&](uint32_t i) {
    switch (attr) {
      case maCode: m.SetCellCode(i, true); break;
      case maRO: m.SetCellReadable(i, true); m.SetCellWritable(i, false); break;
      case maROM: m.SetCellReadable(i, true); m.SetCellWritable(i, false); m.SetCellROM(i, true); break;
      case maSMC: m.SetCellCode(i, true); m.SetCellReadable(i, true); m.SetCellWritable(i, true); break;
      case maVar: m.SetCellCode(i, false); m.SetCellReadable(i, true); m.SetCellWritable(i, true); break;
      case maVoid: m.SetCellCode(i, false); m.SetCellReadable(i, false); m.SetCellWritable(i, false); break;
      case maWO: m.SetCellCode(i, false); m.SetCellReadable(i, false); m.SetCellWritable(i, true); break;
      case maMarkUsed: m.SetCellUsed(i, true); break;
      case maMarkUnused: m.SetCellUsed(i, false); break;
    }
  });
}

template <class F>
void TMachine::VisitRange(int32_t a, int32_t n, F&& f) const {
  // n of 0 or less, or a range that wraps past the 32-bit end: nothing is read.
  if (n <= 0 || static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(n) - 1) < a) return;
  const uint32_t count = static_cast<uint32_t>(n);
  if (const uint32_t period = AddressPeriod()) {
    const int64_t end = int64_t{a} + count, areaEnd = int64_t{kTapeParamArea} + kTapeParamAreaSize;
    // A range shorter than the period needs no split: the loop further down then maps each address
    // by itself, and MapAddress handles the parameter area.
    if (count >= period && a < areaEnd && end > kTapeParamArea) {
      // The parameter area does not repeat with the period: the range is
      // read as the stretches before, inside and after it.
      const int64_t lo = std::max<int64_t>(a, kTapeParamArea), hi = std::min(end, areaEnd);
      // The recursion goes one level deep, since neither outer stretch touches the area; an empty
      // stretch returns at the first check.
      VisitRange(a, static_cast<int32_t>(lo - a), f);
      for (int64_t x = lo; x < hi; ++x) f(Image.CellValue(static_cast<uint32_t>(x)), 1u);
      VisitRange(static_cast<int32_t>(hi), static_cast<int32_t>(end - hi), f);
      return;
    }
    // Addresses repeat: each residue is read count / period times, plus one
    // for the first count % period of them.
    const uint32_t q = count / period, r = count % period;
    // With a period of 0x10000 and count 0x18000, q is 1 and r is 0x8000: the first 0x8000
    // addresses count twice, the other 0x8000 once, 0x18000 reads in all.
    const uint32_t distinct = q ? period : r;
    for (uint32_t i = 0; i < distinct; ++i)
      f(ReadByte(static_cast<int32_t>(static_cast<uint32_t>(a) + i)), q + (i < r ? 1 : 0));
    return;
  }
  // Only addresses below the discard cell's index read anything else.
  const int64_t start = a, end = start + count, limit = kDiscardCell;
  const int64_t lo = start < 0 ? 0 : start, hi = end < limit ? end : limit;
  for (int64_t x = lo; x < hi; ++x) f(ReadByte(static_cast<int32_t>(x)), 1u);
  // Reads outside 0 .. limit-1 all give the discard cell, so they are passed on as one value with
  // a count. For a = -2, n = 5, lo is 0 and hi is 3, leaving 2. A range wholly outside has hi at
  // or below lo, and all of it counts.
  const int64_t outside = static_cast<int64_t>(count) - (hi > lo ? hi - lo : 0);
  if (outside > 0) f(Image.CellValue(kDiscardCell), static_cast<uint32_t>(outside));
}

int32_t TMachine::SumMem(int32_t a, int32_t n) const {
  uint32_t sum = 0;
  VisitRange(a, n, [&](uint8_t v, uint32_t times) { sum += v * times; });
  return static_cast<int32_t>(sum);
}

int32_t TMachine::XorMem(int32_t a, int32_t n) const {
  uint8_t x = 0;
  VisitRange(a, n, [&](uint8_t v, uint32_t times) {
    // Equal values cancel in pairs under XOR, so only an odd number of reads leaves a trace.
    if (times & 1) x ^= v;
  });
  return x;
}

int32_t TMachine::TevoMmu(int32_t n) {
  if (machineModel_ != mmNext) msg_.ErrorWithText(ecNotForThisMachine, std::string(), false);
  if (n >= kNextPageCount) return static_cast<int32_t>(kDiscardCell);
  return static_cast<int32_t>(kNextPageBase + static_cast<uint32_t>(n) * 0x2000);
}

int32_t TMachine::TevoRom(int32_t n) const {
  if (n >= 0 && n <= 4) return static_cast<int32_t>(kROM48Area) + n * 0x4000;
  if (n == 5 || n == -2) return 0x238000;
  // The same address as kTapeParamArea, which MapAddress keeps as its own cell on the paged models
  // too.
  if (n == 6 || n == -1) return 0x238800;
  return 0;
}

}  // namespace tevo
