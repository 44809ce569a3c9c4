// Address mapping for each machine model, the memory-map set-up of a final
// pass, and the byte emitter that every instruction and data directive uses.
#include "asm/image/Machine.h"

#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/Sources.h"

namespace tevo {

namespace {

constexpr uint32_t kNoPage = kPageTableSize;  // the page table's discard entry

// The page behind each 8K slot of the 256K window of the 128K models (also the
// 64K view of the Next with its map off): nothing under 0x4000, banks 5, 2 and
// 0 up to 0xFFFF, then bank n at 0x10000 + n * 0x4000.
constexpr uint32_t kSlotPage128[32] = {
    kNoPage, kNoPage, 10, 11, 4, 5, 0, 1,  //
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    kNoPage, kNoPage, kNoPage, kNoPage, kNoPage, kNoPage, kNoPage, kNoPage};

// Where the 16 pages of the 128K models lie in the image: image addresses
// 0x4000-0xFFFF then hold the standard 48K view.
constexpr uint32_t kPage128[16] = {0xC000,  0xE000,  0x0000,  0x2000,  0x8000,  0xA000,
                                   0x10000, 0x12000, 0x18000, 0x1A000, 0x4000,  0x6000,
                                   0x1C000, 0x1E000, 0x14000, 0x16000};

// The models with a rule of their own; odd values behave like the even one below.
enum TMapKind { mkSpectrum48, mkSpectrum128, mkNext, mkFlat };

TMapKind MapKind(int32_t model) {
  switch (model) {
    case 0: case 1: return mkSpectrum48;
    case 2: case 3: case 4: case 5: case 6: case 7: return mkSpectrum128;
    case mmNext: return mkNext;
    default: return mkFlat;
  }
}

// Physical index of offset x within the 8K page at base; a page that is the
// discard cell keeps every offset there.
inline uint32_t InPage(uint32_t base, uint32_t x) {
  const uint32_t r = base + (x & 0x1FFF);
  return r < kDiscardCell ? r : kDiscardCell;
}

}  // namespace

TMachine::TMachine(TMessages& msg, TPassState& pass, TSourceFiles& files, int32_t& machineModel,
                   TRecorderDoor recorder)
    : msg_(msg), pass_(pass), files_(files), machineModel_(machineModel), recorder_(recorder) {
  ResetOptionCells();
  for (uint32_t& e : pageTable_) e = kDiscardCell;
  ResetNextMap();
  Segments.BeginPass();
}

void TMachine::ResetOptionCells() {
  defaults_ = {};
  Options = {&defaults_.zoCheckORG, &defaults_.zoWarnFlow, &defaults_.zoSupportNext,
             &defaults_.zoSpectrumFloats};
}

void TMachine::SetStoreOrigin(int32_t source, int32_t line) {
  bOriginOverride_ = true;
  originSource_ = source;
  originLine_ = line;
}

void TMachine::BeginPass() {
  ResetNextMap();
  ProfileFlag = 0;
  if (pass_.bFinalPass) {
    Image.Clear();
    SetUpMemoryMap();
  }
  Segments.BeginPass();
  bOriginOverride_ = false;
  guard_ = {};
  defaults_ = {};  // the internal option cells start each pass at their defaults too
}

uint32_t TMachine::DefaultPageBase(int32_t model, int32_t p) {
  if (p < 0 || p >= kPageTableSize) return kDiscardCell;
  switch (model) {
    case 2: case 3: case 4: case 5: case 6: case 7:
      return p < 16 ? kPage128[p] : kDiscardCell;
    case mmNext:
      return p < kNextPageCount ? kNextPageBase + static_cast<uint32_t>(p) * 0x2000 : kDiscardCell;
    case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 18:
      return p < 8 ? static_cast<uint32_t>(p) * 0x2000 : kDiscardCell;
    default:  // the 48K and any model not listed
      return p < 16 ? static_cast<uint32_t>(p) * 0x2000 : kDiscardCell;
  }
}

int32_t TMachine::TevoPage(int32_t n) const {
  if (n < 0 || n >= 8) return 0;
  return (machineModel_ == mmNext ? 0x40000 : 0x10000) + n * 0x4000;
}

void TMachine::SetUpMemoryMap() {
  const int32_t model = machineModel_;
  const int32_t bankOrigin = model == mmNext ? 0x40000 : 0x10000;
  for (int n = 0; n < 8; ++n) bankBase_[n] = bankOrigin + n * 0x4000;
  for (int p = 0; p < kPageTableSize; ++p) pageTable_[p] = DefaultPageBase(model, p);
  pageTable_[kNoPage] = kDiscardCell;
}

void TMachine::ResetNextMap() {
  // The slots start as the 64K view of the map-off Next: they follow the
  // page table the current model gets when a final pass sets it up.
  bNextMapOn_ = false;
  for (int k = 0; k < 8; ++k) {
    const uint32_t page = kSlotPage128[k];
    nextSlot_[k] = page == kNoPage ? kDiscardCell : DefaultPageBase(machineModel_, page);
  }
}

uint32_t TMachine::MapAddress(int32_t a) const {
  const uint32_t u = static_cast<uint32_t>(a);
  switch (MapKind(machineModel_)) {
    case mkSpectrum48: {
      if (InTapeParamArea(u)) return u;
      const uint32_t x = u & 0xFFFF;
      if (x < 0x4000) return kROM48Area + x;
      return InPage(pageTable_[x >> 13], x);
    }
    case mkSpectrum128: {
      if (InTapeParamArea(u)) return u;
      const uint32_t x = u & 0x3FFFF;
      return InPage(pageTable_[kSlotPage128[x >> 13]], x);
    }
    case mkNext:
      if (u < 0x10000)
        return InPage(bNextMapOn_ ? nextSlot_[u >> 13] : pageTable_[kSlotPage128[u >> 13]], u);
      if ((u >= 0x40000 && u < 0x200000) || InTapeParamArea(u)) return u;
      return kDiscardCell;
    case mkFlat:
      break;
  }
  return u < kDiscardCell ? u : kDiscardCell;  // a negative address is a huge u
}

uint32_t TMachine::AddressPeriod() const {
  switch (MapKind(machineModel_)) {
    case mkSpectrum48: return 0x10000;
    case mkSpectrum128: return 0x40000;
    default: return 0;
  }
}

void TMachine::StoreCell(int32_t a, uint8_t value, bool isCode, uint8_t profile, bool writable) {
  if (a >= static_cast<int32_t>(kLogicalLimit)) return;
  const int32_t source = bOriginOverride_ ? originSource_ : files_.cSourceListPos;
  const int32_t line = bOriginOverride_ ? originLine_ : pass_.StatementLine;
  Image.Store(MapAddress(a), value, isCode, profile, writable, source, line);
}

void TMachine::GuardContinuation(uint32_t from, uint32_t to) { guard_ = {&Segments.Current(), from, to}; }

bool TMachine::Guarded(uint32_t i, uint32_t n) {
  if (&Segments.Current() != guard_.Segment || i >= guard_.To || i + n <= guard_.From) return false;
  // The statement goes on (its bytes still move the counter): a replayed
  // line meets the refusal at the same point as a scanned one.
  msg_.ErrorWithText(ecAddress, std::string(), false);
  return true;
}

void TMachine::EmitByte(uint8_t value, bool isCode, bool flows, bool writable) {
  if (Segments.bInStruct) {
    msg_.Error(ecBytesInStruct);
    return;
  }
  if (recorder_().Recording()) recorder_().NoteEmitByte(value, isCode, writable);
  TSegment& s = Segments.Current();
  const int32_t addr = static_cast<int32_t>(static_cast<uint32_t>(s.SegPC) + static_cast<uint32_t>(s.SegDisp));
  if (s.Contains(addr)) {
    if (pass_.bFinalPass && !(guard_.Segment && Guarded(MapAddress(addr), 1)))
      StoreCell(addr, value, isCode, ProfileFlag, writable);
  } else {
    msg_.Error(ecAddress);
  }
  // The counter moves even after an error, so later labels keep their distances.
  s.SegPC = static_cast<int32_t>(static_cast<uint32_t>(s.SegPC) + 1);
  s.SegFlows = flows;
}

template <class W>
void TMachine::EmitRun(const uint8_t* v, int n, bool isCode, bool flows, bool lastFlows, W writableAt) {
  if (n <= 0) return;
  TSegment& s = Segments.Current();
  const uint32_t first = static_cast<uint32_t>(s.SegPC) + static_cast<uint32_t>(s.SegDisp);
  const uint32_t last = first + static_cast<uint32_t>(n - 1);
  // Both ends inside (and no wrap between them) puts every byte inside.
  if (Segments.bInStruct || last < first || !s.Contains(static_cast<int32_t>(first)) ||
      !s.Contains(static_cast<int32_t>(last))) {
    for (int i = 0; i < n; ++i) EmitByte(v[i], isCode, i + 1 < n ? flows : lastFlows, writableAt(i));
    return;
  }
  if (recorder_().Recording()) {
    // One note for bytes alike in being writable (nearly always all of them).
    int from = 0;
    for (int i = 1; i <= n; ++i) {
      if (i < n && writableAt(i) == writableAt(from)) continue;
      recorder_().NoteEmit(v + from, i - from, isCode, writableAt(from));
      from = i;
    }
  }
  StoreRun(first, v, n, isCode, writableAt);
  s.SegFlows = lastFlows;
}

template <class W>
void TMachine::StoreRun(uint32_t first, const uint8_t* v, int n, bool isCode, W writableAt) {
  if (pass_.bFinalPass) {
    const int32_t source = bOriginOverride_ ? originSource_ : files_.cSourceListPos;
    const int32_t line = bOriginOverride_ ? originLine_ : pass_.StatementLine;
    // Addresses map to cells in 8K pieces, each onto cells in a row (or all
    // onto the discard cell); a statement's bytes span two pieces at most, so
    // when its last byte's cell lies as far from its first byte's as the
    // addresses do, below the discard cell, the bytes fill cells in a row.
    const uint32_t last = first + static_cast<uint32_t>(n - 1);
    if (first <= last && last < kLogicalLimit && n <= 0x2000) {
      const uint32_t a = MapAddress(static_cast<int32_t>(first)), b = MapAddress(static_cast<int32_t>(last));
      if (b < kDiscardCell && b >= a && b - a == static_cast<uint32_t>(n - 1)) {
        if (!(guard_.Segment && Guarded(a, static_cast<uint32_t>(n))))
          Image.StoreCells(a, v, n, isCode, ProfileFlag, writableAt, source, line);
        ReplaySkip(n);
        return;
      }
    }
    for (int i = 0; i < n; ++i) {
      const int32_t a = static_cast<int32_t>(first + static_cast<uint32_t>(i));
      if (a < static_cast<int32_t>(kLogicalLimit) && !(guard_.Segment && Guarded(MapAddress(a), 1)))
        Image.Store(MapAddress(a), v[i], isCode, ProfileFlag, writableAt(i), source, line);
    }
  }
  ReplaySkip(n);
}

void TMachine::ReplayEmit(const uint8_t* v, int n, bool isCode, bool writable) {
  const TSegment& s = Segments.Current();
  StoreRun(static_cast<uint32_t>(s.SegPC) + static_cast<uint32_t>(s.SegDisp), v, n, isCode,
           [writable](int) { return writable; });
}

void TMachine::EmitCode(const uint8_t* v, const bool* writable, int n, bool lastFlows) {
  EmitRun(v, n, true, true, lastFlows, [writable](int i) { return writable[i]; });
}

void TMachine::EmitData(const uint8_t* v, int n, bool writable) {
  EmitRun(v, n, false, false, false, [writable](int) { return writable; });
}

void TMachine::EmitCodeWord(uint16_t w, bool writable) {
  const uint8_t v[2] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
  EmitRun(v, 2, true, true, true, [writable](int) { return writable; });
}

void TMachine::EmitFinalCodeWord(uint16_t w, bool writable) {
  const uint8_t v[2] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
  EmitRun(v, 2, true, true, false, [writable](int) { return writable; });
}

void TMachine::EmitWordBE(uint16_t w, bool writable) {
  const uint8_t v[2] = {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)};
  EmitData(v, 2, writable);
}

}  // namespace tevo
