// The memory image: one cell per physical index, large enough for the 2 MB of
// the biggest machine plus the ROM areas, and a last cell that every unmapped
// address lands in. Cells are stored as parallel arrays in one lazily
// committed allocation, encoded so that all-zero bytes are the cleared state:
// clearing drops the pages instead of writing 25 MB.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/ZeroedBlock.h"

namespace tevo {

constexpr uint32_t kDiscardCell = 0x239000;         // unmapped addresses land here
constexpr uint32_t kCellCount = kDiscardCell + 1;   // 2,330,625 cells
constexpr uint32_t kLogicalLimit = 0x23D000;        // StoreCell ignores addresses from here up

// Timer marks of TEVOTIMERSTART and TEVOTIMERSTOP (bit values of CellTimer).
constexpr uint8_t kTimer1Start = 16, kTimer1Stop = 32, kTimer2Start = 64, kTimer2Stop = 128;

class TMemoryImage {
 public:
  TMemoryImage();
  TMemoryImage(const TMemoryImage&) = delete;
  TMemoryImage& operator=(const TMemoryImage&) = delete;

  // Every cell back to: value 0, compare 0, source -1, line 0, code, writable
  // and readable true, profile 0, no timer marks, ROM and used false.
  void Clear();

  // Reads. An index past the discard cell reads the discard cell.
  uint8_t CellValue(uint32_t i) const { return value_[Fit(i)]; }
  uint8_t CellCompare(uint32_t i) const { return compare_[Fit(i)]; }
  int32_t CellSource(uint32_t i) const { return int32_t{source_[Fit(i)]} - 1; }
  int32_t CellLine(uint32_t i) const { return line_[Fit(i)]; }
  bool CellCode(uint32_t i) const { return !(attr_[Fit(i)] & kNotCode); }
  bool CellWritable(uint32_t i) const { return !(attr_[Fit(i)] & kNotWritable); }
  bool CellReadable(uint32_t i) const { return !(attr_[Fit(i)] & kNotReadable); }
  bool CellROM(uint32_t i) const { return attr_[Fit(i)] & kROM; }
  bool CellUsed(uint32_t i) const { return attr_[Fit(i)] & kUsed; }
  uint8_t CellProfile(uint32_t i) const { return profile_[Fit(i)]; }
  uint8_t CellTimer(uint32_t i) const { return timer_[Fit(i)]; }

  // A full store: value, attributes, readable and used, and the statement origin.
  void Store(uint32_t i, uint8_t value, bool isCode, uint8_t profile, bool writable,
             int32_t source, int32_t line) {
    StoreCells(Fit(i), &value, 1, isCode, profile, [writable](int) { return writable; }, source, line);
  }

  // The same for the n cells from i on (all below the discard cell, or the
  // discard cell alone): one statement's bytes (writableAt(k) for the k-th).
  // The ROM mark is kept. Where no cell has one, the attributes are only
  // written, not read first.
  template <class W>
  void StoreCells(uint32_t i, const uint8_t* v, int n, bool isCode, uint8_t profile, W writableAt, int32_t source,
                  int32_t line) {
    bDirty_ = true;
    const uint16_t s = EncodeSource(source);
    const uint8_t kind = static_cast<uint8_t>(kUsed | (isCode ? 0 : kNotCode));
    uint8_t* const value = value_ + i;
    uint8_t* const profiles = profile_ + i;
    uint8_t* const attr = attr_ + i;
    uint16_t* const sources = source_ + i;
    int32_t* const lines = line_ + i;
    for (int k = 0; k < n; ++k) {
      value[k] = v[k];
      profiles[k] = profile;
      const uint8_t rom = bROMCells_ ? static_cast<uint8_t>(attr[k] & kROM) : 0;
      attr[k] = static_cast<uint8_t>(rom | kind | (writableAt(k) ? 0 : kNotWritable));
      sources[k] = s;
      lines[k] = line;
    }
  }

  // Single-field writes for the directives and tools that rewrite the image.
  void SetCellValue(uint32_t i, uint8_t v) { Touch(i); value_[Fit(i)] = v; }
  void SetCellCompare(uint32_t i, uint8_t v) { Touch(i); compare_[Fit(i)] = v; }
  void SetCellProfile(uint32_t i, uint8_t v) { Touch(i); profile_[Fit(i)] = v; }
  void AddCellTimer(uint32_t i, uint8_t marks) { Touch(i); timer_[Fit(i)] |= marks; }
  void SetCellCode(uint32_t i, bool b) { SetInverted(i, kNotCode, b); }
  void SetCellWritable(uint32_t i, bool b) { SetInverted(i, kNotWritable, b); }
  void SetCellReadable(uint32_t i, bool b) { SetInverted(i, kNotReadable, b); }
  void SetCellROM(uint32_t i, bool b) { SetBit(i, kROM, b); }
  void SetCellUsed(uint32_t i, bool b) { SetBit(i, kUsed, b); }

 private:
  // Attribute bits; the three that are true when cleared are kept inverted.
  static constexpr uint8_t kNotCode = 1, kNotWritable = 2, kNotReadable = 4, kROM = 8, kUsed = 16;

  static uint32_t Fit(uint32_t i) { return i < kCellCount ? i : kDiscardCell; }
  // Source numbers are table indices (0..255) or -1; stored plus one so 0 means -1.
  static uint16_t EncodeSource(int32_t s) {
    return s >= -1 && s < 0xFFFF ? static_cast<uint16_t>(s + 1) : 0;
  }
  void Touch(uint32_t) { bDirty_ = true; }
  void SetBit(uint32_t i, uint8_t bit, bool on) {
    bDirty_ = true;
    if (bit == kROM && on) bROMCells_ = true;
    uint8_t& a = attr_[Fit(i)];
    a = static_cast<uint8_t>(on ? a | bit : a & ~bit);
  }
  void SetInverted(uint32_t i, uint8_t bit, bool on) { SetBit(i, bit, !on); }

  platform::TZeroedBlock block_;  // the single allocation holding every array
  bool bDirty_ = false;    // some cell differs from the cleared state
  bool bROMCells_ = false; // some cell may have the ROM mark
  uint8_t* value_ = nullptr;
  uint8_t* compare_ = nullptr;
  uint8_t* attr_ = nullptr;
  uint8_t* profile_ = nullptr;
  uint8_t* timer_ = nullptr;
  uint16_t* source_ = nullptr;
  int32_t* line_ = nullptr;
};

}  // namespace tevo
