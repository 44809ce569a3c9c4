// Segment records: the program counters that bytes are emitted at. Segment 0
// always exists and is reset at every pass start; SEGMENT defines the others,
// each bounded to its own address range.
#pragma once
#include <cstdint>

namespace tevo {

// Bounds of segment 0: it may emit anywhere below the last usable logical address.
constexpr uint32_t kDefaultSegSize = 0x23D000;
constexpr int kSegmentCount = 256;  // segment 0 and 255 defined segments

struct TSegment {
  uint32_t SegBase = 0;   // lowest address that may be emitted
  uint32_t SegSize = 0;   // number of addresses from SegBase that may be emitted
  int32_t SegPC = 0;      // logical address of the next byte
  int32_t SegStmtPC = 0;  // SegPC at the start of the statement ($)
  int32_t SegItemPC = 0;  // SegPC at the start of the data item (. and *)
  int32_t SegDisp = 0;    // added to SegPC to give the store address
  bool SegFlows = false;  // execution runs on past the last byte emitted

  // True when addr lies in SegBase <= addr < SegBase + SegSize. The address
  // is signed and the bounds unsigned, so a negative address is always outside.
  bool Contains(int32_t addr) const {
    if (addr < 0) return false;
    const uint64_t a = static_cast<uint32_t>(addr);
    return a >= SegBase && a < uint64_t{SegBase} + SegSize;
  }

  // Sets the record as a definition does: counters at the base, no displacement.
  void Define(uint32_t base, uint32_t size) {
    SegBase = base;
    SegSize = size;
    SegPC = SegStmtPC = SegItemPC = static_cast<int32_t>(base);
    SegDisp = 0;
  }
};

// The segment records and the index of the current one (the lexer position's
// pCurrSegment: saving and restoring a lexer position copies CurrSegment).
class TSegmentTable {
 public:
  TSegment& Current() { return seg_[CurrSegment]; }
  const TSegment& Current() const { return seg_[CurrSegment]; }
  TSegment& operator[](int n) { return seg_[Index(n)]; }
  const TSegment& operator[](int n) const { return seg_[Index(n)]; }

  // Makes segment n current; an index outside the table selects segment 0.
  void Select(int32_t n) { CurrSegment = Index(n); }

  // Pass start: segment 0 back to its full range with every counter at 0,
  // and current. Defined segments keep their records.
  void BeginPass() {
    TSegment& s = seg_[0];
    s = TSegment{};
    s.SegSize = kDefaultSegSize;
    CurrSegment = 0;
    bInStruct = false;
  }

  // Run start: no defined segments.
  void BeginRun() { DefinedCount = 0; }

  // The number the next SEGMENT definition gets, or -1 when the table is full.
  int32_t NextNumber() {
    if (DefinedCount + 1 >= kSegmentCount) return -1;
    return ++DefinedCount;
  }

  int32_t CurrSegment = 0;
  int32_t DefinedCount = 0;  // segments 1..DefinedCount are defined
  // Set by the structure handler while a STRUCT is being defined: every byte
  // emission is then refused.
  bool bInStruct = false;

 private:
  static int Index(int32_t n) { return n >= 0 && n < kSegmentCount ? n : 0; }
  TSegment seg_[kSegmentCount];
};

}  // namespace tevo
