// Address mapping of every machine model, the page and bank tables, the byte
// emitter with its segment bounds, and the memory reads of the expression
// functions.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "asm/image/Machine.h"
#include "harness/Context.h"
#include "harness/Runner.h"

namespace tevo {
namespace {

class MachineTest : public ::testing::Test {
 protected:
  // Starts a pass for a model; a final pass clears the image and sets up the tables.
  void StartPass(int32_t model, bool final = true) {
    ctx.MachineModel = model;
    ctx.Pass.bFinalPass = final;
    m.BeginPass();
  }
  // A new statement line, so that the next error is counted.
  void NextLine() { ++ctx.Pass.StatementLine; }
  TSegment& Seg() { return m.Segments.Current(); }

  std::ostringstream out, err;
  TAssembler ctx{out, err, "/tmp"};
  TMachine m{ctx.Msg, ctx.Pass, ctx.Files, ctx.MachineModel, ctx.RecorderDoor()};
};

struct TMapCase {
  int32_t Model;
  int32_t Logical;
  uint32_t Physical;
};

TEST_F(MachineTest, MapAddressByModel) {
  const TMapCase cases[] = {
      // 48K: modulo 64K, the bottom 16K in the ROM area, the rest the identity.
      {0, 0x0000, 0x1E0000}, {0, 0x3FFF, 0x1E3FFF}, {0, 0x4000, 0x4000}, {0, 0xFFFF, 0xFFFF},
      {0, 0x10005, 0x1E0005}, {0, 0x18000, 0x8000}, {0, -1, 0xFFFF}, {1, 0x10005, 0x1E0005},
      // 128K, +2, +3: modulo 256K, bottom 16K dropped, banks 5, 2, 0, then bank n.
      {2, 0x0000, kDiscardCell}, {2, 0x3FFF, kDiscardCell}, {2, 0x4000, 0x4000}, {2, 0x8000, 0x8000},
      {2, 0xFFFF, 0xFFFF}, {2, 0x10000, 0xC000}, {2, 0x1C000, 0x10000}, {2, 0x2FFFF, 0x17FFF},
      {2, 0x30000, kDiscardCell}, {2, 0x3FFFF, kDiscardCell}, {2, 0x44000, 0x4000}, {2, -1, kDiscardCell},
      {3, 0x1C000, 0x10000}, {4, 0x14000, 0x0000}, {6, 0x28000, 0x1C000}, {7, 0x4000, 0x4000},
      // Next, map off: the 128K view of pages 10, 11, 4, 5, 0, 1 and the 2 MB identity.
      {17, 0x0000, kDiscardCell}, {17, 0x4000, 0x54000}, {17, 0x8000, 0x48000}, {17, 0xC000, 0x40000},
      {17, 0xFFFF, 0x43FFF}, {17, 0x10000, kDiscardCell}, {17, 0x3FFFF, kDiscardCell},
      {17, 0x40000, 0x40000}, {17, 0x1FFFFF, 0x1FFFFF}, {17, 0x200000, kDiscardCell},
      {17, -1, kDiscardCell},
      // Every other model: the identity below the discard cell.
      {8, 0, 0}, {9, 0x10000, 0x10000}, {10, 0x1234, 0x1234}, {11, 0x238FFF, 0x238FFF},
      {12, 0x239000, kDiscardCell}, {13, 0x23CFFF, kDiscardCell}, {14, -1, kDiscardCell},
      {15, INT_MAX, kDiscardCell}, {16, INT_MIN, kDiscardCell}, {18, 0x1E0000, 0x1E0000},
      {99, 0x8000, 0x8000},
  };
  for (const TMapCase& c : cases) {
    StartPass(c.Model);
    EXPECT_EQ(m.MapAddress(c.Logical), c.Physical) << "model " << c.Model << " address " << std::hex << c.Logical;
  }
}

TEST_F(MachineTest, Banks128LieWhereTheBankPlacementSays) {
  // Bank n's place in the image, as documented for the 128K models.
  const uint32_t bankAt[8] = {0xC000, 0x0000, 0x8000, 0x10000, 0x18000, 0x4000, 0x1C000, 0x14000};
  StartPass(mmSpectrum128);
  for (int n = 0; n < 8; ++n) {
    EXPECT_EQ(m.TevoPage(n), 0x10000 + n * 0x4000);
    for (int32_t off : {0, 1, 0x1FFF, 0x2000, 0x3FFF})
      EXPECT_EQ(m.MapAddress(m.TevoPage(n) + off), bankAt[n] + off) << "bank " << n << " offset " << off;
  }
}

TEST_F(MachineTest, PageAndBankTablesPerModel) {
  StartPass(mmSpectrum48);
  EXPECT_EQ(m.PageBase(15), 0x1E000u);
  EXPECT_EQ(m.PageBase(16), kDiscardCell);
  EXPECT_EQ(m.TevoPage(7), 0x10000 + 7 * 0x4000);
  StartPass(mmCPC128);
  EXPECT_EQ(m.PageBase(7), 0xE000u);
  EXPECT_EQ(m.PageBase(8), kDiscardCell);
  StartPass(mmNext);
  EXPECT_EQ(m.PageBase(0), 0x40000u);
  EXPECT_EQ(m.PageBase(223), 0x40000u + 223 * 0x2000);
  EXPECT_EQ(m.PageBase(224), kDiscardCell);
  EXPECT_EQ(m.TevoPage(1), 0x44000);
  EXPECT_EQ(m.TevoPage(8), 0);
  EXPECT_EQ(m.TevoPage(-1), 0);
  // A pass that is not final leaves the tables as the last final pass set
  // them; TEVOPAGE follows the model in force.
  StartPass(mmSpectrum48, false);
  EXPECT_EQ(m.PageBase(0), 0x40000u);
  EXPECT_EQ(m.TevoPage(1), 0x14000);
}

TEST_F(MachineTest, NextMemoryMap) {
  StartPass(mmNext);
  const uint32_t defaults[8] = {kDiscardCell, kDiscardCell, 0x54000, 0x56000, 0x48000, 0x4A000, 0x40000, 0x42000};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(m.NextSlot(k), defaults[k]) << k;
  EXPECT_EQ(m.MapAddress(0x0000), kDiscardCell);

  m.ZxNextMap({20, 21, -1, -1, -1, -1, -1, 224});
  EXPECT_TRUE(m.NextMapOn());
  EXPECT_EQ(m.MapAddress(0x0000), 0x68000u);
  EXPECT_EQ(m.MapAddress(0x3FFF), 0x6BFFFu);
  EXPECT_EQ(m.MapAddress(0x4000), 0x54000u);  // slot left unchanged
  EXPECT_EQ(m.MapAddress(0xE000), kDiscardCell);
  EXPECT_EQ(m.MapAddress(0x40000), 0x40000u);  // paged addresses unaffected
  EXPECT_EQ(ctx.Pass.ErrorCount, 0);

  // The map is off again at the next pass start, slots at their defaults.
  StartPass(mmNext, false);
  EXPECT_FALSE(m.NextMapOn());
  EXPECT_EQ(m.NextSlot(0), kDiscardCell);
  EXPECT_EQ(m.MapAddress(0x0000), kDiscardCell);
}

TEST_F(MachineTest, NextMapRefusedOnOtherModels) {
  StartPass(mmSpectrum128);
  m.ZxNextMap({20, 21, -1, -1, -1, -1, -1, -1});
  EXPECT_EQ(ctx.Pass.ErrorCount, 1);
  EXPECT_FALSE(m.NextMapOn());
}

TEST_F(MachineTest, EmitStoresOnlyInTheFinalPassAndAlwaysMovesThePC) {
  StartPass(mmSpectrum48, false);
  m.Org(0x8000);
  m.EmitOpcode(0x3E);
  EXPECT_EQ(Seg().SegPC, 0x8001);
  EXPECT_FALSE(m.UsedAt(0x8000));

  StartPass(mmSpectrum48);
  ctx.Pass.StatementLine = 42;
  ctx.Files.cSourceListPos = 2;
  m.ProfileFlag = 1;
  m.Org(0x8000);
  m.EmitCodeWord(0x1234, true);
  m.EmitWordBE(0xABCD, false);
  m.EmitDataByte(0x99);
  EXPECT_EQ(Seg().SegPC, 0x8005);
  const uint8_t bytes[] = {0x34, 0x12, 0xAB, 0xCD, 0x99};
  for (int i = 0; i < 5; ++i) {
    const uint32_t cell = m.MapAddress(0x8000 + i);
    EXPECT_EQ(m.Image.CellValue(cell), bytes[i]);
    EXPECT_EQ(m.Image.CellCode(cell), i < 2);
    EXPECT_EQ(m.Image.CellWritable(cell), i < 2);
    EXPECT_TRUE(m.Image.CellUsed(cell));
    EXPECT_EQ(m.Image.CellProfile(cell), 1);
    EXPECT_EQ(m.Image.CellSource(cell), 2);
    EXPECT_EQ(m.Image.CellLine(cell), 42);
  }
  EXPECT_FALSE(m.UsedAt(0x8005));

  // Inside a macro expansion the cells name the invocation.
  m.SetStoreOrigin(0, 7);
  m.EmitDataByte(1);
  EXPECT_EQ(m.Image.CellLine(m.MapAddress(0x8005)), 7);
  EXPECT_EQ(m.Image.CellSource(m.MapAddress(0x8005)), 0);
  m.ClearStoreOrigin();
  m.EmitDataByte(1);
  EXPECT_EQ(m.Image.CellLine(m.MapAddress(0x8006)), 42);
}

// A run of bytes lands where the same bytes emitted one at a time do: across
// the ROM/RAM edge, 8K pages that lie apart, the 64K wrap, unmapped pages and
// the cells at the end of the flat memory.
TEST_F(MachineTest, RunsStoreEachByteWhereSingleBytesDo) {
  const struct {
    int32_t Model;
    int32_t Start;
  } cases[] = {{mmSpectrum48, 0x3FFE}, {mmSpectrum48, 0xFFFE}, {mmSpectrum48, 0x8001},
               {mmSpectrum128, 0xBFFE}, {mmSpectrum128, 0x3FFE}, {mmSpectrum128, 0x1FFE},
               {mmNext, 0xDFFE},        {mmNext, 0x3FFFE},      {mmCPM, 0x238FFD},
               {mmCPM, 0x238FFE},       {mmCPM, 0x23CFFC}};
  const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44};
  for (const auto& c : cases) {
    TMachine single{ctx.Msg, ctx.Pass, ctx.Files, ctx.MachineModel, ctx.RecorderDoor()};
    ctx.MachineModel = c.Model;
    ctx.Pass.bFinalPass = true;
    single.BeginPass();
    single.Org(c.Start);
    for (uint8_t b : bytes) single.EmitDataByte(b);
    StartPass(c.Model);
    m.Org(c.Start);
    m.EmitData(bytes, 4, false);  // as EmitDataByte stores them
    EXPECT_EQ(Seg().SegPC, c.Start + 4);
    for (int32_t a = c.Start - 1; a <= c.Start + 4; ++a) {
      const uint32_t cell = m.MapAddress(a);
      EXPECT_EQ(single.Image.CellValue(cell), m.Image.CellValue(cell))
          << "model " << c.Model << " address " << std::hex << a;
      EXPECT_EQ(single.Image.CellUsed(cell), m.Image.CellUsed(cell)) << "model " << c.Model << std::hex << a;
      EXPECT_EQ(single.Image.CellCode(cell), m.Image.CellCode(cell)) << "model " << c.Model << std::hex << a;
      EXPECT_EQ(single.Image.CellWritable(cell), m.Image.CellWritable(cell)) << "model " << c.Model << std::hex << a;
      EXPECT_EQ(single.Image.CellSource(cell), m.Image.CellSource(cell)) << "model " << c.Model << std::hex << a;
      EXPECT_EQ(single.Image.CellLine(cell), m.Image.CellLine(cell)) << "model " << c.Model << std::hex << a;
    }
    EXPECT_EQ(single.Image.CellValue(kDiscardCell), m.Image.CellValue(kDiscardCell)) << "model " << c.Model;
  }
}

TEST_F(MachineTest, FinalPassClearsTheLastImage) {
  StartPass(mmSpectrum48);
  m.Org(0x8000);
  m.EmitDataByte(0x55);
  StartPass(mmSpectrum48, false);  // not final: the image stays
  EXPECT_EQ(m.ReadByte(0x8000), 0x55);
  StartPass(mmSpectrum48);
  EXPECT_EQ(m.ReadByte(0x8000), 0);
  EXPECT_FALSE(m.UsedAt(0x8000));
  EXPECT_EQ(m.Image.CellSource(0x8000), -1);
}

TEST_F(MachineTest, UnmappedBytesFallSilentlyIntoTheDiscardCell) {
  StartPass(mmSpectrum128);
  m.Org(0x0000);
  m.EmitDataByte(0x42);
  EXPECT_EQ(ctx.Pass.ErrorCount, 0);
  EXPECT_EQ(m.Image.CellValue(kDiscardCell), 0x42);
  EXPECT_EQ(m.Image.CellValue(0x0000), 0);  // bank 1's place is untouched
  // A byte in bank 3 goes to its place.
  m.Org(0x10000 + 3 * 0x4000);
  m.EmitDataByte(0x43);
  EXPECT_EQ(m.Image.CellValue(0x10000), 0x43);
}

TEST_F(MachineTest, AddressErrorKeepsTheCounterMoving) {
  StartPass(mmCPM);
  m.Org(0x23CFFF);
  m.EmitDataByte(1);  // the last address of segment 0
  EXPECT_EQ(ctx.Pass.ErrorCount, 0);
  m.EmitDataByte(2);
  EXPECT_EQ(ctx.Pass.ErrorCount, 1);
  EXPECT_EQ(Seg().SegPC, 0x23D001);
  EXPECT_EQ(m.Image.CellValue(kDiscardCell), 1);  // 0x23CFFF is unmapped; 0x23D000 stored nothing

  NextLine();
  m.Org(-1);  // ORG itself checks the new counter
  EXPECT_EQ(ctx.Pass.ErrorCount, 2);
  NextLine();
  m.EmitDataByte(3);  // a negative address is always outside
  EXPECT_EQ(ctx.Pass.ErrorCount, 3);
  EXPECT_EQ(Seg().SegPC, 0);
}

TEST_F(MachineTest, StoreAddressIsCheckedWithTheDisplacement) {
  StartPass(mmCPM);
  m.Org(0x100, 0x23D000 - 0x100);  // stored at 0x23D000: outside
  m.EmitDataByte(1);
  EXPECT_EQ(ctx.Pass.ErrorCount, 1);
  EXPECT_EQ(Seg().SegPC, 0x101);
}

TEST_F(MachineTest, DefinedSegmentBoundsTheCounter) {
  StartPass(mmSpectrum48);
  const int32_t n = m.Segments.NextNumber();
  ASSERT_EQ(n, 1);
  m.Segments[n].Define(0xC000, 0x4000);
  m.Segments.Select(n);
  EXPECT_EQ(Seg().SegPC, 0xC000);
  m.Org(0xFFFF);
  m.EmitOpcode(0);
  EXPECT_EQ(ctx.Pass.ErrorCount, 0);
  m.EmitOpcode(0);  // 0x10000 passes the segment's end
  EXPECT_EQ(ctx.Pass.ErrorCount, 1);
  NextLine();
  m.Org(0xBFFF);
  EXPECT_EQ(ctx.Pass.ErrorCount, 2);
  // The pass start resets and selects segment 0; defined segments stay.
  StartPass(mmSpectrum48, false);
  EXPECT_EQ(m.Segments.CurrSegment, 0);
  EXPECT_EQ(Seg().SegSize, kDefaultSegSize);
  EXPECT_EQ(m.Segments[1].SegBase, 0xC000u);
}

TEST_F(MachineTest, SegmentTableRefusesMoreThanItHolds) {
  for (int i = 1; i < kSegmentCount; ++i) ASSERT_EQ(m.Segments.NextNumber(), i);
  EXPECT_EQ(m.Segments.NextNumber(), -1);
  m.BeginRun();
  EXPECT_EQ(m.Segments.NextNumber(), 1);
}

TEST_F(MachineTest, NoBytesInsideAStructure) {
  StartPass(mmSpectrum48);
  m.Org(0x8000);
  m.Segments.bInStruct = true;
  m.EmitDataByte(1);
  EXPECT_EQ(ctx.Pass.ErrorCount, 1);
  EXPECT_EQ(Seg().SegPC, 0x8000);
  EXPECT_FALSE(m.UsedAt(0x8000));
}

TEST_F(MachineTest, StoreCellIgnoresAddressesPastTheLogicalSpace) {
  StartPass(mmCPM);
  m.StoreCell(0x23D000, 9, false, 0, false);
  EXPECT_FALSE(m.Image.CellUsed(kDiscardCell));
  m.StoreCell(0x23CFFF, 9, false, 0, false);
  EXPECT_EQ(m.Image.CellValue(kDiscardCell), 9);
  m.StoreCell(0x200, 8, true, 1, true);
  EXPECT_EQ(Seg().SegPC, 0);
  EXPECT_EQ(m.ReadByte(0x200), 8);
}

// Sum and XOR of bytes read one address at a time: the oracle for the
// shortcuts SumMem and XorMem take over repeating and unmapped ranges.
std::pair<uint32_t, uint8_t> NaiveSumXor(const TMachine& m, int32_t a, int32_t n) {
  uint32_t sum = 0;
  uint8_t x = 0;
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t v = m.ReadByte(static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(i)));
    sum += v;
    x ^= v;
  }
  return {sum, x};
}

TEST_F(MachineTest, MemorySumsMatchByteByByteReading) {
  struct TCase {
    int32_t Model, A, N;
  };
  const TCase cases[] = {
      {0, 0x7FF0, 0x20},   {0, 0xF000, 0x25000}, {0, -5, 0x10000}, {0, 0, 0x20000},
      {2, 0x3FFF0, 0x50000}, {17, 0xF000, 0x50000}, {8, -0x10000, 0x300000}, {8, 0x238FF0, 0x20},
  };
  for (const TCase& c : cases) {
    StartPass(c.Model);
    m.Org(0x7FFE);
    for (int i = 0; i < 40; ++i) m.EmitDataByte(static_cast<uint8_t>(i * 37 + 1));
    m.StoreCell(0xFFFF, 0x80, false, 0, false);
    m.Image.SetCellValue(kDiscardCell, 3);
    m.Image.SetCellValue(0x1E0000, 0x11);
    const auto [sum, x] = NaiveSumXor(m, c.A, c.N);
    EXPECT_EQ(static_cast<uint32_t>(m.SumMem(c.A, c.N)), sum) << c.Model << " " << std::hex << c.A << " " << c.N;
    EXPECT_EQ(m.XorMem(c.A, c.N), x) << c.Model << " " << std::hex << c.A << " " << c.N;
  }
}

TEST_F(MachineTest, MemorySumsOfEmptyOrWrappingRanges) {
  StartPass(mmCPM);
  m.Image.SetCellValue(kDiscardCell, 3);
  for (auto [a, n] : {std::pair{0, 0}, {0, -1}, {INT_MIN, -1}, {INT_MAX, 2}, {INT_MAX - 10, INT_MAX}}) {
    EXPECT_EQ(m.SumMem(a, n), 0) << a << " " << n;
    EXPECT_EQ(m.XorMem(a, n), 0) << a << " " << n;
  }
  EXPECT_EQ(m.SumMem(INT_MAX, 1), 3);  // one unmapped address reads the discard cell
  // The largest ranges finish at once.
  EXPECT_EQ(static_cast<uint32_t>(m.SumMem(-1, INT_MAX)), 3u * (INT_MAX - 0x239000u));  // -1 and 0x239000 .. INT_MAX-2
}

TEST_F(MachineTest, TevoMmuAndTevoRom) {
  StartPass(mmNext);
  EXPECT_EQ(m.TevoMmu(0), 0x40000);
  EXPECT_EQ(m.TevoMmu(223), 0x40000 + 223 * 0x2000);
  EXPECT_EQ(m.TevoMmu(224), 0x239000);
  EXPECT_EQ(ctx.Pass.ErrorCount, 0);
  StartPass(mmSpectrum48);
  EXPECT_EQ(m.TevoMmu(1), 0x42000);  // still yields the value
  EXPECT_EQ(ctx.Pass.ErrorCount, 1);

  const std::pair<int32_t, int32_t> rom[] = {{0, 0x1E0000}, {4, 0x1F0000}, {5, 0x238000}, {-2, 0x238000},
                                             {6, 0x238800}, {-1, 0x238800}, {7, 0}, {-3, 0}};
  for (auto [n, v] : rom) EXPECT_EQ(m.TevoRom(n), v) << n;
}

// TEVOPAGE gives the bank's address in every pass, so code placed with
// ORG TEVOPAGE(n) settles like code placed at a number.
TEST(TevoPage, OrgAtABankSettles) {
  for (const char* model : {"128K", "NEXT"}) {
    SCOPED_TRACE(model);
    const std::string source = std::string(" EMULATE_SPECTRUM \"") + model +
                               "\"\n ORG TEVOPAGE(3)\nl3: DB 1\n TEVOASSERT l3 = TEVOPAGE(3)\n"
                               " TEVOASSERT TEVOPAGE(3) = " +
                               (std::string(model) == "NEXT" ? "$4C000" : "$1C000") + "\n";
    const test::TRunResult r = test::RunSource(source);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
  }
}

}  // namespace
}  // namespace tevo
