// The memory image's cells: the cleared state, full stores, single-field
// writes and clearing between final passes.
#include <gtest/gtest.h>

#include "asm/image/MemoryImage.h"

namespace tevo {
namespace {

// The cleared state is not all zeros: code, writable and readable start true, and the source is -1
// because 0 is a source number that a store may pass.
void ExpectCleared(const TMemoryImage& m, uint32_t i) {
  SCOPED_TRACE(i);
  EXPECT_EQ(m.CellValue(i), 0);
  EXPECT_EQ(m.CellCompare(i), 0);
  EXPECT_EQ(m.CellSource(i), -1);
  EXPECT_EQ(m.CellLine(i), 0);
  EXPECT_TRUE(m.CellCode(i));
  EXPECT_TRUE(m.CellWritable(i));
  EXPECT_TRUE(m.CellReadable(i));
  EXPECT_EQ(m.CellProfile(i), 0);
  EXPECT_EQ(m.CellTimer(i), 0);
  EXPECT_FALSE(m.CellROM(i));
  EXPECT_FALSE(m.CellUsed(i));
}

TEST(MemoryImage, FreshImageIsCleared) {
  TMemoryImage m;
  for (uint32_t i : {0u, 1u, 0x8000u, kDiscardCell - 1, kDiscardCell}) ExpectCleared(m, i);
}

TEST(MemoryImage, StoreSetsEveryFieldOfOneCellOnly) {
  TMemoryImage m;
  // Marked before the store, because a ROM mark that was still false could not show whether the
  // store had changed it.
  m.SetCellROM(0x1234, true);
  // The store is given no used or readable argument; it turns both on itself. The line number
  // 1000000 would not survive a 16-bit field.
  m.Store(0x1234, 0xA5, false, 7, false, 3, 1000000);
  EXPECT_EQ(m.CellValue(0x1234), 0xA5);
  EXPECT_FALSE(m.CellCode(0x1234));
  EXPECT_FALSE(m.CellWritable(0x1234));
  EXPECT_TRUE(m.CellReadable(0x1234));
  EXPECT_TRUE(m.CellUsed(0x1234));
  EXPECT_TRUE(m.CellROM(0x1234));  // a store leaves the ROM mark alone
  EXPECT_EQ(m.CellProfile(0x1234), 7);
  EXPECT_EQ(m.CellSource(0x1234), 3);
  EXPECT_EQ(m.CellLine(0x1234), 1000000);
  ExpectCleared(m, 0x1233);
  ExpectCleared(m, 0x1235);

  // A second store with the other attributes, after MEM_VOID-like changes.
  m.SetCellReadable(0x1234, false);
  // The cell has just been made unreadable, so this shows that a store makes it readable again.
  // Source 255 must not come back as -1, the mark for no source, as it would from a signed byte.
  m.Store(0x1234, 0x5A, true, 0, true, 255, 1);
  EXPECT_TRUE(m.CellCode(0x1234));
  EXPECT_TRUE(m.CellWritable(0x1234));
  EXPECT_TRUE(m.CellReadable(0x1234));
  EXPECT_EQ(m.CellSource(0x1234), 255);
}

TEST(MemoryImage, SingleFieldWrites) {
  TMemoryImage m;
  m.SetCellCompare(5, 9);
  // Timer marks accumulate: the second call adds its bit and keeps the first.
  m.AddCellTimer(5, kTimer1Start);
  m.AddCellTimer(5, kTimer2Stop);
  m.SetCellProfile(5, 1);
  m.SetCellUsed(5, true);
  m.SetCellCode(5, false);
  EXPECT_EQ(m.CellCompare(5), 9);
  EXPECT_EQ(m.CellTimer(5), kTimer1Start | kTimer2Stop);
  EXPECT_EQ(m.CellProfile(5), 1);
  EXPECT_TRUE(m.CellUsed(5));
  EXPECT_FALSE(m.CellCode(5));
  EXPECT_EQ(m.CellValue(5), 0);
  m.SetCellUsed(5, false);
  EXPECT_FALSE(m.CellUsed(5));
}

TEST(MemoryImage, IndexPastTheEndIsTheDiscardCell) {
  TMemoryImage m;
  m.SetCellValue(kDiscardCell + 1, 0x77);
  // Both indexes land in the one discard cell, so this write replaces 0x77 and every later read
  // past the end gives 0x78.
  m.SetCellValue(0xFFFFFFFF, 0x78);
  EXPECT_EQ(m.CellValue(kDiscardCell), 0x78);
  EXPECT_EQ(m.CellValue(kDiscardCell + 12345), 0x78);
}

TEST(MemoryImage, ClearRestoresEveryCell) {
  TMemoryImage m;
  for (uint32_t i : {0u, 0x100000u, kDiscardCell}) {
    // Together these calls move every field that ExpectCleared checks off its default, so a field
    // missed by Clear would show up.
    m.Store(i, 1, false, 1, false, 2, 3);
    m.SetCellCompare(i, 4);
    m.AddCellTimer(i, kTimer1Stop);
    m.SetCellROM(i, true);
    // Must come after Store, which would set the cell readable again.
    m.SetCellReadable(i, false);
  }
  m.Clear();
  for (uint32_t i : {0u, 0x100000u, kDiscardCell}) ExpectCleared(m, i);
  // The image is usable again after clearing.
  m.Store(0x100000, 2, true, 0, true, 0, 1);
  EXPECT_EQ(m.CellValue(0x100000), 2);
  // A second clear, after the cell has been cleared once and reused, must work just like the
  // first.
  m.Clear();
  ExpectCleared(m, 0x100000);
  // A ROM mark made after clearing is kept by a store as before it.
  m.SetCellROM(0x100001, true);
  m.Store(0x100001, 3, true, 0, true, 0, 1);
  EXPECT_TRUE(m.CellROM(0x100001));
  // The neighbouring cell was never marked since the clear, so a store must not give it a ROM mark
  // of its own.
  m.Store(0x100002, 3, true, 0, true, 0, 1);
  EXPECT_FALSE(m.CellROM(0x100002));
}

}  // namespace
}  // namespace tevo
