// The machine model: how logical addresses map onto the memory image for each
// target, the single byte emitter and its thin wrappers, and the directives
// that move the program counter or describe memory (ORG, DISP, DISPTO,
// NOFLOW, EMULATE_SPECTRUM, ZXNEXTMAP, MEM_..., TEVOMARKUSED/UNUSED).
// Directive functions take operands already evaluated; reading them from the
// source is the statement dispatcher's job.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "asm/image/MemoryFunctions.h"
#include "asm/image/MemoryImage.h"
#include "asm/replay/Recorder.h"
#include "asm/image/Segment.h"

namespace tevo {

class TMessages;
struct TPassState;
class TSourceFiles;

// Values of the machine model (TAssembler::MachineModel). The odd values 1, 3,
// 5, 7 and 10 are never chosen but behave like 0, 2, 4, 6 and 9. The models
// 11, 12, 15, 16 and 18 stand for further machines with a flat 64K memory:
// they map every address to itself, like CP/M, and differ in nothing else.
enum TMachineModel : int32_t {
  mmSpectrum48 = 0,    // "48K"
  mmSpectrum128 = 2,   // "128K"
  mmSpectrumPlus2 = 4, // "2"
  mmSpectrumPlus3 = 6, // "3"
  mmCPM = 8,           // "CPM", "CP/M"
  mmNascom = 9,        // "NASCOM", "NASCOM2"
  mmMSX = 11,          // "MSX"
  mmTRS80 = 12,        // "TRS80", "TRS-80"
  mmCPC64 = 13,        // "CPC64"
  mmCPC128 = 14,       // "CPC", "CPC128"
  mmJupiterAce = 15,   // "ACE"
  mmZX80 = 16,         // "ZX80"
  mmNext = 17,         // "NEXT"
  mmSharpMZ80 = 18,    // "MZ80"
};

// The range attribute directives.
enum TMemAttr : uint8_t {
  maCode, maRO, maROM, maSMC, maVar, maVoid, maWO, maMarkUsed, maMarkUnused
};

constexpr uint32_t kROM48Area = 0x1E0000;   // where logical 0x0000-0x3FFF of the 48K lands
// The tape-parameter area (TEVOROM 6) up to the discard cell: on every model
// these logical addresses are their own cells, never the program's memory.
constexpr uint32_t kTapeParamArea = 0x238800;
constexpr uint32_t kTapeParamAreaSize = 0x239000 - kTapeParamArea;
constexpr bool InTapeParamArea(uint32_t a) { return a - kTapeParamArea < kTapeParamAreaSize; }
constexpr uint32_t kNextPageBase = 0x40000;  // physical index of Next page 0
constexpr int kNextPageCount = 224;
constexpr int kPageTableSize = 256;

// The option cells this module reads or sets. Each points at the option's
// integer value; until the options module points them at its symbols they
// point at internal cells holding the defaults.
struct TMachineOptions {
  int32_t* zoCheckORG;
  int32_t* zoWarnFlow;
  int32_t* zoSupportNext;
  int32_t* zoSpectrumFloats;
};

class TMachine final : public IMemoryFunctions {
 public:
  // Errors go to msg, counted against the pass and the current source;
  // machineModel is kept from one run to the next; recorder is told of
  // every byte emitted.
  TMachine(TMessages& msg, TPassState& pass, TSourceFiles& files, int32_t& machineModel, TRecorderDoor recorder);
  TMachine(const TMachine&) = delete;
  TMachine& operator=(const TMachine&) = delete;

  TMemoryImage Image;
  TSegmentTable Segments;
  TMachineOptions Options;
  uint8_t ProfileFlag = 0;  // PROFILE flag: stored into every cell written

  // Points the option cells back at the internal defaults.
  void ResetOptionCells();

  // Pass start: Next map off with its default slots, PROFILE flag 0, segment
  // 0 reset and current; in a final pass also the image cleared and the
  // address tables set up for the current model.
  void BeginPass();
  // Run start: no defined segments.
  void BeginRun() { Segments.BeginRun(); }

  // Cells written by macro expansions and aliases carry the invocation's
  // origin: set while the outermost one is open, cleared when it closes.
  void SetStoreOrigin(int32_t source, int32_t line);
  void ClearStoreOrigin() { bOriginOverride_ = false; }
  bool HasStoreOrigin() const { return bOriginOverride_; }

  // Cells [from, to) that the code continuing in the current segment may not
  // fill: a store there is "Address Error" and leaves the cell as it was.
  // Held until the pass ends or an ORG moves that segment (TEVOCOMPRESS: the
  // code after it continues behind the block, which may lie in the range it
  // packs).
  void GuardContinuation(uint32_t from, uint32_t to);

  // --- Address mapping and cell access ---
  // Physical index of a logical address under the current model.
  uint32_t MapAddress(int32_t a) const;
  uint8_t ReadByte(int32_t a) const { return Image.CellValue(MapAddress(a)); }
  bool UsedAt(int32_t a) const { return Image.CellUsed(MapAddress(a)); }
  // Stores one cell without moving the program counter; addresses from
  // 0x23D000 upward are ignored.
  void StoreCell(int32_t a, uint8_t value, bool isCode, uint8_t profile, bool writable);
  // Calls f(physical index) for the cells of len logical addresses from a
  // upward (nothing when len < 1). For operations that give a cell the same
  // result however often they are applied: a cell reached by several
  // addresses may be visited once only.
  template <class F>
  void ForEachCell(int32_t a, int32_t len, F&& f) const;

  // Address tables.
  int32_t BankBase(int32_t n) const { return n >= 0 && n < 8 ? bankBase_[n] : 0; }
  uint32_t PageBase(int32_t p) const { return p >= 0 && p < kPageTableSize ? pageTable_[p] : kDiscardCell; }
  uint32_t NextSlot(int32_t k) const { return k >= 0 && k < 8 ? nextSlot_[k] : kDiscardCell; }
  bool NextMapOn() const { return bNextMapOn_; }

  // --- Emission ---
  void EmitByte(uint8_t value, bool isCode, bool flows, bool writable);
  void EmitOpcode(uint8_t v) { EmitByte(v, true, true, false); }
  void EmitFinalOpcode(uint8_t v) { EmitByte(v, true, false, false); }  // ends a jump or return
  void EmitDataByte(uint8_t v) { EmitByte(v, false, false, false); }
  void EmitCodeWord(uint16_t w, bool writable);       // low byte first
  void EmitFinalCodeWord(uint16_t w, bool writable);  // ends a jump or return
  void EmitWordBE(uint16_t w, bool writable);         // data, high byte first
  // Block forms with the same result as one EmitByte per byte. Code: every
  // byte flows on but the last, which flows when lastFlows; writable per byte.
  void EmitCode(const uint8_t* v, const bool* writable, int n, bool lastFlows);
  // Data bytes, none flowing on.
  void EmitData(const uint8_t* v, int n, bool writable);
  // A replayed line's bytes, known to lie inside the current segment: stored
  // as the emitters store them; the flow mark is the replay's to set.
  void ReplayEmit(const uint8_t* v, int n, bool isCode, bool writable);
  // The same outside the final pass, where no byte is stored: the counter
  // moves past them (inline: it is done for nearly every line of a pass;
  // also the counter's move after any bytes stored).
  void ReplaySkip(int n) {
    TSegment& s = Segments.Current();
    s.SegPC = static_cast<int32_t>(static_cast<uint32_t>(s.SegPC) + static_cast<uint32_t>(n));
  }

  // --- Directives and checks ---
  // The data-flow check made before data or space: warns when execution
  // could run into it (zoWarnFlow on), then clears SegFlows.
  void CheckDataFlow();
  // Error 205 when SegPC of the current segment lies outside it.
  void CheckSegPC();
  void Org(int32_t address, std::optional<int32_t> displacement = std::nullopt);
  void Disp(int32_t value) { Segments.Current().SegDisp = value; }
  void DispTo(int32_t address);
  void NoFlow() { Segments.Current().SegFlows = false; }
  // Names already evaluated; an empty list means "48k".
  void EmulateSpectrum(const std::vector<std::string>& names);
  // Model selected by one name, or -1 for the names that change nothing.
  static int32_t ModelForName(const std::string& name, int32_t current);
  static bool KnownModelName(const std::string& name);
  void ZxNextMap(const std::array<int32_t, 8>& pages);
  void MemAttribute(TMemAttr attr, int32_t address, int32_t length);

  // --- IMemoryFunctions ---
  int32_t SumMem(int32_t a, int32_t n) const override;
  int32_t XorMem(int32_t a, int32_t n) const override;
  // The bank's address under the model in force now, in every pass: the
  // bank table itself is only set up when a final pass starts, and a value
  // that changed then would move every label after an ORG TEVOPAGE(n).
  int32_t TevoPage(int32_t n) const override;
  int32_t TevoMmu(int32_t n) override;
  int32_t TevoRom(int32_t n) const override;

  // Page table entry p as the memory-map set-up gives it for a model.
  static uint32_t DefaultPageBase(int32_t model, int32_t p);

 private:
  void SetUpMemoryMap();
  void ResetNextMap();
  void DataFlowWarning();
  // The block emitter: one segment check and one origin lookup for the run
  // when it lies wholly inside the segment, else byte by byte.
  template <class W>
  void EmitRun(const uint8_t* v, int n, bool isCode, bool flows, bool lastFlows, W writableAt);
  // The bytes of a run known to lie inside the segment, from store address
  // first: stored in a final pass, and the counter moved past them.
  template <class W>
  void StoreRun(uint32_t first, const uint8_t* v, int n, bool isCode, W writableAt);
  // Addresses repeat with this period on the paged Spectrums (0 elsewhere).
  uint32_t AddressPeriod() const;
  // Calls f(byte, times) so that every byte of the n addresses from a is
  // counted as often as it is read; nothing when n < 1 or the range wraps.
  template <class F>
  void VisitRange(int32_t a, int32_t n, F&& f) const;

  TMessages& msg_;
  TPassState& pass_;
  TSourceFiles& files_;
  int32_t& machineModel_;
  TRecorderDoor recorder_;
  int32_t bankBase_[8] = {};
  // Page table; the extra last entry is the discard cell, for the 8K slots
  // that the 128K view leaves unmapped.
  uint32_t pageTable_[kPageTableSize + 1];
  uint32_t nextSlot_[8];
  bool bNextMapOn_ = false;
  bool bOriginOverride_ = false;
  // The continuation guard; Segment is null when none is held.
  struct TGuard {
    const TSegment* Segment = nullptr;
    uint32_t From = 0, To = 0;
  } guard_;
  // True (after reporting) when a store of n cells from index i is refused.
  bool Guarded(uint32_t i, uint32_t n);
  int32_t originSource_ = -1;
  int32_t originLine_ = 0;
  struct {
    int32_t zoCheckORG = 0, zoWarnFlow = 1, zoSupportNext = 0, zoSpectrumFloats = 1;
  } defaults_;
};

template <class F>
void TMachine::ForEachCell(int32_t a, int32_t len, F&& f) const {
  if (len < 1) return;
  if (const uint32_t period = AddressPeriod()) {
    const uint32_t n = static_cast<uint32_t>(len) < period ? static_cast<uint32_t>(len) : period;
    for (uint32_t i = 0; i < n; ++i) f(MapAddress(static_cast<int32_t>(static_cast<uint32_t>(a) + i)));
    if (n == period) {
      // The parameter area does not repeat with the period: its cells in
      // the range are visited on their own.
      const int64_t lo = std::max<int64_t>(a, kTapeParamArea);
      const int64_t hi = std::min<int64_t>(int64_t{a} + len, int64_t{kTapeParamArea} + kTapeParamAreaSize);
      for (int64_t x = lo; x < hi; ++x) f(static_cast<uint32_t>(x));
    }
    return;
  }
  // Elsewhere only addresses 0 .. limit-1 can reach a cell other than the
  // discard cell; addresses past the 32-bit end wrap to negative ones.
  const int64_t limit = kDiscardCell;
  const int64_t start = a, end = start + len;
  const int64_t lo = start < 0 ? 0 : start, hi = end < limit ? end : limit;
  for (int64_t x = lo; x < hi; ++x) f(MapAddress(static_cast<int32_t>(x)));
  if (start < 0 || end > limit) f(kDiscardCell);
}

}  // namespace tevo
