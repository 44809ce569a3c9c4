// The output table's reuse rules and limit, and what the output directives
// check and record: operand messages, defaults, accumulation, tape blocks,
// the final-pass rule and the NEX checks.
#include <gtest/gtest.h>

#include <sstream>

#include "harness/Context.h"
#include "harness/Runner.h"
#include "output/Common.h"
#include "output/OutputDirectives.h"
#include "platform/Paths.h"

namespace tevo {
namespace {

class OutputDirectives : public ::testing::Test {
 protected:
  OutputDirectives() {
    dir.Write("main.asm", "");
    ctx.Files.LoadSource("main.asm");
    out.str("");
    Final();
  }
  // The final pass after the loop: errors and warnings are printed.
  void Final() {
    ctx.Pass.PassNumber = 2;
    ctx.Pass.bPostLoop = true;
    ctx.Pass.bFinalPass = true;
  }
  void NextLine() { ++ctx.Pass.StatementLine; }
  std::string Error(const std::string& text) {
    return ctx.Msg.Prefix(ctx.Pass.StatementLine) + " : error: " + text + "\n";
  }
  std::string Warning(const std::string& text) {
    return ctx.Msg.Prefix(ctx.Pass.StatementLine) + " : warning: " + text + "\n";
  }
  std::string TakeErr() {
    std::string s = err.str();
    err.str("");
    return s;
  }
  std::string TakeOut() {
    std::string s = out.str();
    out.str("");
    return s;
  }
  std::string In(const std::string& name) { return test::HostPath(dir.Path() + "/" + name); }

  test::TTempDir dir;
  std::ostringstream out, err;
  TAssembler ctx{out, err, dir.Path()};
  TOutputTable table;
  TOutputDirectives d{ctx.OutputDirectivesEnv, table};
};

// Being handed an entry does not mark it as taken. The test sets Sort and FileName itself, as a
// directive would, and until then the slot counts as free. A lookup that finds nothing gives -1.
TEST(OutputTable, FindOrNewReusesByExactNameOrFreeSlot) {
  TOutputTable t;
  EXPECT_EQ(t.FindOutputEntry("a"), -1);
  EXPECT_EQ(t.FindOrNewOutputEntry("a", false), 1);
  t[1].Sort = ftBinary;
  t[1].FileName = "a";
  EXPECT_EQ(t.FindOrNewOutputEntry("A", false), 2);  // names compare case-sensitively
  t[2].Sort = ftBinary;
  t[2].FileName = "A";
  EXPECT_EQ(t.FindOrNewOutputEntry("a", false), 1);
  EXPECT_EQ(t.FindOutputEntry("A"), 2);
  EXPECT_EQ(t.FindOrNewOutputEntry("a", true), 3);  // forced: a new one
  // An entry handed out but left free is found by any name.
  EXPECT_EQ(t.FindOrNewOutputEntry("z", false), 3);
  EXPECT_EQ(t.FindOutputEntry("q"), 3);
  // Clear has to wipe the entries as well as the counter, because a directive that takes slot 1
  // next may leave some of its fields unset.
  t.Clear();
  EXPECT_EQ(t.NextFree(), 1);
  EXPECT_EQ(t[1].Sort, ftNull);
  EXPECT_TRUE(t[1].FileName.empty());
}

// Numbers run from 1 to 511, so NextFree rests at 512 once the table is full. The refused request
// returns -1 and does not move it.
TEST(OutputTable, HandsOutAtMost511Entries) {
  TOutputTable t;
  for (int i = 1; i <= 511; ++i) ASSERT_EQ(t.NewOutputEntry(), i);
  EXPECT_EQ(t.NewOutputEntry(), -1);
  EXPECT_EQ(t.NextFree(), 512);
}

// Only the sort, the extra data, one block and the file handle are changed first; the other checks
// cover values that must also hold in a free entry. The handle and the command line length go back
// to -1, which OutputNex also leaves there when no symbol supplies them, while the loading colour
// and PC are 0.
TEST(OutputTable, FreeEntryDefaults) {
  TFILE_Def e;
  e.Sort = ftNex;
  e.ExtraData.push_back(1);
  e.NEXpu8FileHandle = 7;
  e.BlockList[5] = {1, 2};
  e.MakeFree();
  EXPECT_EQ(e.Sort, ftNull);
  EXPECT_TRUE(e.ExtraData.empty());
  EXPECT_EQ(e.BlockList[5].Length, 0u);
  EXPECT_EQ(e.NEXHI_RES_COLOUR, -1);
  EXPECT_EQ(e.NEXpu8FileHandle, -1);
  EXPECT_EQ(e.NEXu16CmdLineLength, -1);
  EXPECT_EQ(e.NEXpu8CmdLineBase, -1);
  EXPECT_EQ(e.NEXLOADING_COLOUR, 0);
  EXPECT_EQ(e.PC, 0);
}

// A core version is three decimal parts of 0 to 255 that fill the whole string. Leading zeros are
// accepted, so "3.01.10" gives 3, 1 and 10.
TEST(OutputTable, NexCoreText) {
  uint8_t v[3];
  EXPECT_TRUE(ParseNexCore("0.0.0", v));
  EXPECT_TRUE(ParseNexCore("3.01.10", v));
  EXPECT_EQ(v[0], 3);
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[2], 10);
  // These break the rules by a missing, empty or extra part, a value that does not fit a byte, or
  // a character that is neither digit nor dot.
  for (const char* bad : {"1.2", "1.2.", "1..2.3", "256.0.0", "1.2.3.4", " 1.2.3", "1.2.3x", "a.b.c", "1.2"})
    EXPECT_FALSE(ParseNexCore(bad, v)) << bad;
}

// A negative value is reported and replaced by 0, so the caller can carry on; 0 itself passes. The
// hex form is the value sign-extended to 64 bits, which is why -5 shows sixteen digits ending in
// FB.
TEST_F(OutputDirectives, EvalNonNegativeMessage) {
  EXPECT_EQ(d.EvalNonNegative(5, nn::kStartAddress), 5);
  EXPECT_EQ(d.EvalNonNegative(0, nn::kStartAddress), 0);
  EXPECT_EQ(TakeErr(), "");
  EXPECT_EQ(d.EvalNonNegative(-5, nn::kStartAddress), 0);
  EXPECT_EQ(TakeErr(), Error("Range Error: Start Address must be positive (was -5 or $FFFFFFFFFFFFFFFB)"));
  NextLine();
  d.EvalNonNegative(INT32_MIN, nn::kDelay);
  EXPECT_EQ(TakeErr(),
            Error("Range Error: Delay must be positive (was -2147483648 or $FFFFFFFF80000000)"));
  EXPECT_EQ(ctx.Pass.ErrorCount, 2);
}

TEST_F(OutputDirectives, ResolveOutputName) {
  EXPECT_EQ(d.ResolveOutputName("out.bin"), "out.bin");
  EXPECT_EQ(d.ResolveOutputName("sub/out.bin"), In("sub/out.bin"));
  EXPECT_EQ(d.ResolveOutputName("sub\\deep\\out.bin"), In("sub/deep/out.bin"));
  EXPECT_EQ(d.ResolveOutputName("/abs/out.bin"), test::HostPath("/abs/out.bin"));
  EXPECT_EQ(d.ResolveOutputName("\\abs\\out.bin"), test::HostPath("/abs/out.bin"));
  ctx.Files.Clear();  // no first source: the executable's folder
  EXPECT_EQ(d.ResolveOutputName("sub/out.bin"), platform::ExecutableFolder() + test::HostPath("/sub/out.bin"));
}

// NextFree starts at 1, so finding it still there shows that none of the three calls took an
// entry.
TEST_F(OutputDirectives, RecordsOnlyInTheFinalPass) {
  ctx.Pass.bFinalPass = false;
  d.OutputBin("a.bin", 0, 1, std::nullopt);
  d.OutputText("t.txt", "x");
  d.TevoInvoke("echo", std::nullopt, std::nullopt);
  EXPECT_EQ(table.NextFree(), 1);
  ctx.Pass.bFinalPass = true;
  d.OutputBin("a.bin", 0, 1, std::nullopt);
  EXPECT_EQ(table.NextFree(), 2);
}

// The last operand is an insert offset. Without it, a repeated name overwrites its entry, so the
// second call leaves 0x9000 and 20 in entry 1. With it, each call takes a new entry, here 2 and 3,
// so several inserts into one file can stand side by side.
TEST_F(OutputDirectives, BinaryEntriesReuseOrStack) {
  d.OutputBin("a.bin", 0x8000, 10, std::nullopt);
  d.OutputBin("a.bin", 0x9000, 20, std::nullopt);
  ASSERT_EQ(table.NextFree(), 2);
  EXPECT_EQ(table[1].Sort, ftBinary);
  EXPECT_EQ(table[1].Start, 0x9000u);
  EXPECT_EQ(table[1].Length, 20u);
  d.OutputBin("a.bin", 1, 2, 100);
  d.OutputBin("a.bin", 3, 4, 200);
  ASSERT_EQ(table.NextFree(), 4);
  EXPECT_EQ(table[2].Sort, ftBinaryInsert);
  EXPECT_EQ(table[2].Param1, 100u);
  EXPECT_EQ(table[3].Param1, 200u);
  EXPECT_EQ(table[3].Start, 3u);
}

// The entry is found by name whatever its sort, and OutputRange does not touch Param1, so the 6
// stored by OutputHex is still there after the entry has become Intel hex.
TEST_F(OutputDirectives, ReusedEntryKeepsFieldsTheDirectiveDoesNotSet) {
  d.OutputHex("x.txt", 0, 8, 6, 8);
  d.OutputRange(ftIntelHex, "x.txt", 0x100, 4);
  ASSERT_EQ(table.NextFree(), 2);
  EXPECT_EQ(table[1].Sort, ftIntelHex);
  EXPECT_EQ(table[1].Param1, 6u);
  EXPECT_EQ(table[1].Start, 0x100u);
}

// Each call here takes a new entry, so table[n] belongs to the nth call.
TEST_F(OutputDirectives, Defaults) {
  d.OutputHex("h.txt", 0, 1, std::nullopt, std::nullopt);
  d.OutputDH("dh.asm", 0, 1, std::nullopt);
  d.OutputC("c.h", "U", "char x", "", 0, 1, std::nullopt);
  d.OutputMap("m1.map", std::nullopt);
  d.OutputMap("m1.map", -3);  // always new; below 4 becomes 4
  d.OutputList("", std::nullopt);
  // Repeating a command does not reuse its entry, so both calls are kept, as 7 and 8. Start is 1
  // when the last operand is omitted, but an explicit 0 is stored; the folder is resolved only
  // when one is given.
  d.TevoInvoke("make", std::nullopt, std::nullopt);
  d.TevoInvoke("make", std::string("sub/dir"), 0);
  d.OutputQuellix(0x8000, 16, std::nullopt);
  EXPECT_EQ(table[1].Param1, 4u);
  EXPECT_EQ(table[1].Param2, 16u);
  EXPECT_EQ(table[2].Param2, 32u);
  EXPECT_EQ(table[3].Param2, 1u);
  EXPECT_EQ(table[4].Param1, 16u);
  EXPECT_EQ(table[5].Param1, 4u);
  EXPECT_EQ(table[6].Sort, ftList);
  EXPECT_EQ(table[6].FileName, "");
  EXPECT_EQ(table[6].Options, 0u);
  EXPECT_EQ(table[7].FileName, "make");
  EXPECT_EQ(table[7].Start, 1u);
  EXPECT_EQ(table[7].Directory, "");
  EXPECT_EQ(table[8].Start, 0u);
  EXPECT_EQ(table[8].Directory, In("sub/dir"));
  EXPECT_EQ(table[9].FileName, "Quellix");
  EXPECT_EQ(table[9].PC, -1);
  EXPECT_EQ(table.NextFree(), 10);
}

// Strings are appended as they are and integers as one character, so 0x10A becomes 0x0A and b ends
// up as "b", CR, LF. A float is refused.
TEST_F(OutputDirectives, TextAccumulatesLines) {
  std::string a, b;
  ASSERT_TRUE(TOutputDirectives::AppendTextValue(TExpRes::String("a"), a));
  ASSERT_TRUE(TOutputDirectives::AppendTextValue(TExpRes::String("b"), b));
  ASSERT_TRUE(TOutputDirectives::AppendTextValue(TExpRes::Integer(13), b));
  ASSERT_TRUE(TOutputDirectives::AppendTextValue(TExpRes::Integer(0x10A), b));  // low 8 bits
  EXPECT_FALSE(TOutputDirectives::AppendTextValue(TExpRes::FloatValue(1.5L), b));
  d.OutputText("t.txt", a);
  d.OutputText("t.txt", b);
  ASSERT_EQ(table.NextFree(), 2);
  // The first text had no line end and was given CR LF; the second already ended in one and got no
  // other.
  EXPECT_EQ(table[1].Comment, "a\r\nb\r\n");
}

// The first name, f0.bin, goes to entry 1, so f510.bin fills entry 511 and f3.bin sits in entry 4.
// The lookup by name comes before the request for a new slot, so a full table can still update
// what it holds.
TEST_F(OutputDirectives, TableFullIsError212) {
  for (int i = 0; i < 511; ++i) {
    std::string name = "f";
    name += std::to_string(i);
    d.OutputBin(name + ".bin", 0, 1, std::nullopt);
  }
  EXPECT_EQ(TakeErr(), "");
  d.OutputBin("one-too-many.bin", 0, 1, std::nullopt);
  EXPECT_EQ(TakeErr(), Error("Ran out of resources - endless loop?"));
  EXPECT_EQ(table.NextFree(), 512);
  EXPECT_EQ(table[511].FileName, "f510.bin");
  d.OutputBin("f3.bin", 5, 6, std::nullopt);  // an existing name is still found
  EXPECT_EQ(table[4].Start, 5u);
}

// In a mode that has blocks, the operands' own range becomes block 0 and further blocks follow it.
// The execute address is also copied to the context's PC.
TEST_F(OutputDirectives, TapeModeBlocksAndAppendedBlocks) {
  TTapeOperands op;
  op.Name = "t.tap";
  op.ZxName = "game";
  op.Comment = "c";
  op.Start = 32768;
  op.Length = 100;
  op.Mode = 3;
  d.OutputTape(ftTAP, op);
  ASSERT_EQ(table.NextFree(), 2);
  const TFILE_Def& e = table[1];
  EXPECT_EQ(e.Sort, ftTAP);
  EXPECT_EQ(e.UnitName, "game");
  EXPECT_EQ(e.Param4, 32768u);  // exec defaults to start
  EXPECT_EQ(e.Param5, 65537u);
  ASSERT_EQ(e.BlockCnt, 1);
  EXPECT_EQ(e.BlockList[0].Base, 32768u);
  EXPECT_EQ(e.BlockList[0].Length, 100u);
  EXPECT_EQ(ctx.Snap.PC, 32768);
  // OutputTapeBlock finds the tape by name and appends to it; e refers to the entry in the table,
  // so it shows the new block.
  d.OutputTapeBlock("t.tap", {{49152, 10}});
  EXPECT_EQ(e.BlockCnt, 2);
  EXPECT_EQ(e.BlockList[1].Base, 49152u);
  EXPECT_EQ(TakeErr(), "");

  // Mode 4 keeps segments and delay; mode 0 keeps no blocks.
  op.Name = "u.tzx";
  op.Mode = 4;
  op.Segments = 3;
  op.Delay = 50;
  // Together with the operands' own range these make three blocks.
  op.Blocks = {{1, 2}, {3, 4}};
  d.OutputTape(ftTZX, op);
  EXPECT_EQ(table[2].Param6, 3u);
  EXPECT_EQ(table[2].Param7, 50u);
  EXPECT_EQ(table[2].BlockCnt, 3);
  op.Name = "v.tap";
  // The operands still carry segments, delay and blocks from the previous call, so the zeros below
  // show that mode 0 drops them.
  op.Mode = 0;
  d.OutputTape(ftTAP, op);
  EXPECT_EQ(table[3].BlockCnt, 0);
  EXPECT_EQ(table[3].Param6, 0u);
  // A tape whose mode has no blocks and a name that was never recorded give the same error.
  d.OutputTapeBlock("v.tap", {{1, 1}});
  EXPECT_EQ(TakeErr(), Error("Syntax Error"));
  NextLine();
  d.OutputTapeBlock("missing.tap", {{1, 1}});
  EXPECT_EQ(TakeErr(), Error("Syntax Error"));
}

// With only a name given, the mode is 3 and the execute address is -1, stored unsigned as
// 0xFFFFFFFF and cut to 65535 in the 16-bit PC. Of the 600 pairs the list keeps what fits, and the
// overflow is reported once, not for each pair left over.
TEST_F(OutputDirectives, TapeBlockListHolds512) {
  TTapeAutoOperands op;
  op.Name = "a.tap";
  d.OutputTapeAuto(ftTAP, op);  // an _AUTO entry in mode 3 takes blocks
  EXPECT_TRUE(table[1].bAuto);
  EXPECT_EQ(table[1].Param3, 3u);
  EXPECT_EQ(table[1].Param4, 0xFFFFFFFFu);
  EXPECT_EQ(ctx.Snap.PC, 65535);
  std::vector<TBLOCK_DEFN> pairs(600, TBLOCK_DEFN{0x8000, 1});
  d.OutputTapeBlock("a.tap", pairs);
  EXPECT_EQ(table[1].BlockCnt, 512);
  EXPECT_EQ(TakeErr(), Error("Range Error"));
}

// Start plus length may reach 0x23D000 exactly, and one byte more is refused. The INT32_MAX pair
// would add up to -2 in 32 bits and slip under the limit, so the sum must not wrap.
TEST_F(OutputDirectives, TapeOperandChecks) {
  EXPECT_TRUE(d.CheckTapeRange(0x23C000, 0x1000));
  EXPECT_EQ(TakeErr(), "");
  EXPECT_FALSE(d.CheckTapeRange(0x23C000, 0x1001));
  EXPECT_EQ(TakeErr(), Error("Range Error"));
  NextLine();
  EXPECT_FALSE(d.CheckTapeRange(INT32_MAX, INT32_MAX));  // no wrap
  TakeErr();
  NextLine();
  d.CheckAutoMode(3);
  EXPECT_EQ(TakeErr(), "");
  d.CheckAutoMode(32768);
  EXPECT_EQ(TakeErr(), Error("Range Error: Mode must be in the range 0..3, have you forgotten the mode "
                             "valueand put the execution address here?"));
  EXPECT_TRUE(TOutputDirectives::TapeModeHasBlocks(3));
  EXPECT_TRUE(TOutputDirectives::TapeModeHasBlocks(4));
  EXPECT_FALSE(TOutputDirectives::TapeModeHasBlocks(2));
  EXPECT_TRUE(TOutputDirectives::TapeModeHasSegments(4));
  EXPECT_FALSE(TOutputDirectives::TapeModeHasSegments(3));
}

TEST_F(OutputDirectives, ExecuteAddressWarningOn128KAndNext) {
  struct TCase {
    int32_t Model;
    int32_t Exec;
    bool bWarns;
  } cases[] = {{2, 0xC000, true}, {3, 0xFFFF, true}, {17, 0xC000, true}, {2, 0xBFFF, false},
               {0, 0xC000, false}, {4, 0xC000, false}, {6, 0xC000, false}, {2, -1, false}};
  // Each case reuses the entry for w.tap. 0xBFFF is the last address below the boundary, and -1
  // means that no execute address was given.
  for (const TCase& c : cases) {
    ctx.MachineModel = c.Model;
    TTapeOperands op;
    op.Name = "w.tap";
    op.Start = 0x8000;
    op.Length = 1;
    op.Exec = c.Exec;
    d.OutputTape(ftTAP, op);
    EXPECT_EQ(TakeOut(), c.bWarns ? Warning(" - this execute address may fail. Try one below $C000") : "")
        << c.Model << " " << c.Exec;
  }
  ctx.MachineModel = 2;
  TTapeAutoOperands op;
  op.Name = "w.tap";
  d.OutputTapeAuto(ftTAP, op);  // no exec: -1, no warning
  EXPECT_EQ(TakeOut(), "");
  op.Exec = 0xC000;
  d.OutputTapeAuto(ftTZX, op);
  EXPECT_NE(TakeOut(), "");
}

// A width that is not allowed is reported and replaced by 1. The hex value has eight digits here,
// not the sixteen that EvalNonNegative prints for a negative number.
TEST_F(OutputDirectives, CWidth) {
  EXPECT_EQ(d.CheckCWidth(2), 2);
  EXPECT_EQ(d.CheckCWidth(4), 4);
  EXPECT_EQ(TakeErr(), "");
  EXPECT_EQ(d.CheckCWidth(3), 1);
  EXPECT_EQ(TakeErr(), Error("Range Error: Data Width must be 1,2 or 4 (was 3 or $00000003)"));
}

// The entry stores the operands as given, with -1 for an omitted one, while the context's
// registers change only for values above zero. So an SP of 0 is recorded in entry 2 but leaves the
// context's SP at 2.
TEST_F(OutputDirectives, SnapshotSetsRegistersWhenPositive) {
  ctx.Snap.PC = 1;
  ctx.Snap.SP = 2;
  d.OutputSnapshot(ftZ80, "a.z80", std::nullopt, std::nullopt);
  EXPECT_EQ(table[1].PC, -1);
  EXPECT_EQ(table[1].SP, -1);
  EXPECT_EQ(ctx.Snap.PC, 1);
  d.OutputSnapshot(ftSNA, "b.sna", 0, 0x8000);
  EXPECT_EQ(ctx.Snap.PC, 0x8000);
  EXPECT_EQ(ctx.Snap.SP, 2);  // sp 0 leaves it
  EXPECT_EQ(table[2].SP, 0);
}

// Unlike OutputBin, this directive records before the final pass too. The border keeps only its
// low bits, so 0x107 becomes 7, and any nonzero KeepRegisters, here 2, counts as true.
TEST_F(OutputDirectives, NexRecordsInEveryPassAndWarns) {
  ctx.Pass.bFinalPass = false;
  TNexOperands op;
  op.Name = "n.nex";
  op.SP = 0xFF00;
  op.PC = 0x8000;
  op.EntryBank = 5;
  op.Border = 0x107;
  op.KeepRegisters = 2;
  op.Core = "1.2";
  d.OutputNex(op);
  ASSERT_EQ(table.NextFree(), 2);
  EXPECT_EQ(TakeOut(), "");  // warnings only print in the final pass
  const TFILE_Def& e = table[1];
  EXPECT_EQ(e.Sort, ftNex);
  EXPECT_EQ(e.NEX_BORDER_COLOUR, 7);
  EXPECT_TRUE(e.bNEX_DONT_RESET_REGS);
  EXPECT_EQ(e.NEXpu8FileHandle, -1);
  // Without this the next call would find n.nex already recorded and add the duplicate warning to
  // the two expected ones.
  table.Clear();
  ctx.Pass.bFinalPass = true;
  d.OutputNex(op);
  EXPECT_EQ(TakeOut(), Warning("PC should be >=$C000") + Warning("Core string format error"));
  op.Core.reset();
  // With entry bank 0 the same PC draws no warning, which leaves only the one about the repeated
  // name.
  op.EntryBank = 0;
  d.OutputNex(op);
  EXPECT_EQ(TakeOut(), Warning("Duplicated NEX file"));
  EXPECT_EQ(table.NextFree(), 2);
  EXPECT_EQ(e.sNEX_CORE_REQUIRED, "0.0.0");
  EXPECT_EQ(ctx.Snap.PC, 0x8000);
  EXPECT_EQ(ctx.Snap.SP, 0xFF00);
}

// Symbols are looked up when the directive runs, so the same OutputCpm call stores 0 before the
// definition and 3 after it, in the same entry. A NEX setting whose symbol is missing stays at -1.
TEST_F(OutputDirectives, SettingsReadFromSymbols) {
  ctx.Symbols.Initialise();
  d.OutputCpm("a.com", 0x100, 4);
  EXPECT_EQ(table[1].Param1, 0u);  // not defined
  ctx.Symbols.AssignValue(ctx.Symbols.Declare("Tevo_cpm_user"), TExpRes::Integer(3), false);
  ctx.Symbols.AssignValue(ctx.Symbols.Declare("pu8NEXFileHandle"), TExpRes::Integer(0x4000), false);
  d.OutputCpm("a.com", 0x100, 4);
  EXPECT_EQ(table[1].Param1, 3u);
  TNexOperands op;
  op.Name = "n.nex";
  d.OutputNex(op);
  EXPECT_EQ(table[2].NEXpu8FileHandle, 0x4000);
  EXPECT_EQ(table[2].NEXu16CmdLineLength, -1);
}

// A copy keeps its source in FileName and its target in Directory, both resolved like output
// names.
TEST_F(OutputDirectives, FileOperationsAndConBlock) {
  d.TevoCopyOrMove(ftFileCopy, "a/x.bin", "b/y.bin");
  d.TevoDeleteFile("z.bin");
  EXPECT_EQ(table[1].FileName, In("a/x.bin"));
  EXPECT_EQ(table[1].Directory, In("b/y.bin"));
  EXPECT_EQ(table[2].Sort, ftFileDelete);
  d.OutputConBlock();
  EXPECT_EQ(TakeErr(), Error("Syntax Error"));
}

}  // namespace
}  // namespace tevo
