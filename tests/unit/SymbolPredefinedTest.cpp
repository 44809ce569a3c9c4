// The predefined symbols: their order, kinds and values, the folder strings,
// and their behaviour when re-created at every pass start.
#include <gtest/gtest.h>

#include <sstream>

#include "harness/Context.h"
#include "harness/Runner.h"
#include "platform/Paths.h"
#include "symbols/Predefined.h"

namespace tevo {
namespace {

// Holds a symbol table of its own beside the context, and pre writes into that one. The table must
// be declared after ctx and before pre, since each is constructed from the ones above it.
class PredefinedTest : public ::testing::Test {
 protected:
  PredefinedTest() : ctx(out, err, dir.Path()), table(ctx.Msg, ctx.Pass, ctx.Files), pre(ctx.Msg, ctx.Pass, ctx.Files, ctx.WorkDir, table) {
    table.Initialise();
    // A fixed time text lets the tests compare TIMESTR exactly.
    ctx.Pass.TimeStr = "09:41 am Tue 3/Dec/2024";
  }
  // Does by hand what a test needs from the start of a pass: it sets the number, clears the
  // counters so that a later check sees this pass alone, and then creates the symbols again.
  // Sources must be loaded before the call if the folder strings are to reflect them.
  void StartPass(int n) {
    ctx.Pass.PassNumber = n;
    ctx.Pass.RedefCount = 0;
    ctx.Pass.ErrorCount = 0;
    ctx.Pass.LastErrorLine = -1;
    pre.DefinePredefinedSymbols();
  }
  test::TTempDir dir;
  std::ostringstream out, err;
  TAssembler ctx;
  TSymbolTable table;
  TPredefinedSymbols pre;
};

TEST_F(PredefinedTest, CreationOrderKindsAndMarks) {
  StartPass(1);
  const char* const expected[] = {
      "true", "TRUE", "false", "FALSE", "tevoz80", "TEVOZ80", "tevover", "TEVOVER", "tevomaxdatabreakpoint",
      "TEVOMAXDATABREAKPOINT", "tevoide", "TEVOIDE", "timestr", "TIMESTR", "TEVOEXECDIR", "tevoexecdir",
      "TEVOSRCDIR", "tevosrcdir", "TEVO_EXEC_DIR", "tevo_exec_dir", "Tevo_exec_dir", "TEVO_SRC_DIR",
      "tevo_src_dir", "Tevo_src_dir", "Tevo_cpm_sec_per_track", "Tevo_cpm_sec_per_block",
      "Tevo_cpm_blocks_per_disk", "Tevo_cpm_dir_cnt", "Tevo_cpm_res_tracks_0", "Tevo_cpm_res_tracks_x",
      "Tevo_cpm_disk_cnt", "Tevo_cpm_user", "Tevo_quellix_baud", "zoStrict", "zoStrictSyntax", "zoCheckORG",
      "zoAllowFloatingLabels", "zoWarnLeadingZero", "zoWarnFlow", "zoStringIndexFromZero",
      "zoLogicOperatorsHighPri", "zoSupportStringEscapes", "zoSupportNext", "zoQuellixNotEmulate",
      "zoSimpleDisplacementCalc", "zoConstData", "zoDebug", "zoSpectrumFloats", "zoSpinnish",
      "bTevoRunningInHeaven", "bTevoRunningInHell"};
  size_t i = 0;
  for (pTRec p = table.FirstSymbol(); p; p = p->AllSymbolsNext, ++i) {
    // Stops the test at the first surplus symbol, before the array is read past its end. The
    // comparison after the loop catches the opposite case, a table with too few symbols.
    ASSERT_LT(i, std::size(expected));
    EXPECT_EQ(p->Name, expected[i]);
    EXPECT_TRUE(p->bInternal) << p->Name;
    // The kinds lie in blocks of the creation order: 0 to 11 are addresses, 12 to 23 string
    // constants, 24 to 48 integer variables, and the last two, 49 and 50, addresses again. Adding
    // a predefined symbol shifts these limits as well as the list.
    const VarType kind = i < 12 || i >= 49 ? T_Addr : i < 24 ? T_FixedVal : T_VarVal;
    EXPECT_EQ(p->Mode, kind) << p->Name;
    EXPECT_EQ(p->Val.Sort, kind == T_FixedVal ? erString : erInteger) << p->Name;
  }
  EXPECT_EQ(i, std::size(expected));
  EXPECT_EQ(ctx.Pass.ErrorCount, 0);
}

TEST_F(PredefinedTest, Values) {
  StartPass(1);
  struct TCase {
    const char* Name;
    int32_t Value;
  } cases[] = {
      {"true", 1},  {"FALSE", 0}, {"TEVOZ80", 1}, {"tevover", 87}, {"TEVOVER", 87},
      {"tevomaxdatabreakpoint", 14}, {"TEVOIDE", 0}, {"bTevoRunningInHell", 0},
      {"Tevo_cpm_sec_per_track", 128}, {"Tevo_cpm_sec_per_block", 32}, {"Tevo_cpm_blocks_per_disk", 2048},
      {"Tevo_cpm_dir_cnt", 512}, {"Tevo_cpm_res_tracks_0", 1}, {"Tevo_cpm_res_tracks_x", 0},
      {"Tevo_cpm_disk_cnt", 8}, {"Tevo_cpm_user", 0}, {"Tevo_quellix_baud", 0},
  };
  // The fallback of -1 is not among the expected values, so a missing symbol cannot pass for one
  // that is 0.
  for (const auto& c : cases) EXPECT_EQ(table.ValueOrDefault(c.Name, -1), c.Value) << c.Name;
  for (int i = 0; i < kOptionCount; ++i)
    EXPECT_EQ(table.ValueOrDefault(kOptionInfo[i].Name, -1), kOptionInfo[i].Default) << kOptionInfo[i].Name;
  EXPECT_EQ(table.Find("TIMESTR", false)->Val.Str, "09:41 am Tue 3/Dec/2024");
  EXPECT_EQ(table.Find("timestr", false)->Val.Str, "09:41 am Tue 3/Dec/2024");
}

// Changes a CP/M variable and an option in pass 1, then starts three more passes. Each start must
// bring back the defaults, 8 and 0, without the return from the changed value being counted as a
// redefinition or an error.
TEST_F(PredefinedTest, LaterPassesRestoreDefaultsAndCountNoRedefinition) {
  StartPass(1);
  // The source changes a variable and an option during pass 1.
  table.AssignValue(table.Find("Tevo_cpm_disk_cnt", false), TExpRes::Integer(2), false);
  table.AssignValue(table.Find("zoStrict", false), TExpRes::Integer(1), false);
  for (int pass = 2; pass <= 4; ++pass) {
    StartPass(pass);
    EXPECT_EQ(ctx.Pass.RedefCount, 0);
    EXPECT_EQ(ctx.Pass.ErrorCount, 0);
    EXPECT_EQ(table.ValueOrDefault("Tevo_cpm_disk_cnt", -1), 8);
    EXPECT_EQ(table.ValueOrDefault("zoStrict", -1), 0);
    EXPECT_EQ(table.Find("TIMESTR", false)->Val.Str, "09:41 am Tue 3/Dec/2024");
  }
  // Equals the length of the list in the creation order test, so both change together when a
  // symbol is added.
  EXPECT_EQ(table.SymbolCount(), 51);  // re-created, never duplicated
}

TEST_F(PredefinedTest, SourceFolderString) {
  dir.Write("sub/main.asm", "nop\n");
  dir.Write("top.asm", "nop\n");
  struct TCase {
    const char* First;
    std::string Expected;
  } cases[] = {
      {"top.asm", dir.Path()},                 // a bare name: the folder it was found in
      {"sub/main.asm", test::HostPath(dir.Path() + "/sub")},   // relative with a folder part
      {"sub\\main.asm", test::HostPath(dir.Path() + "/sub")},  // either separator
      {"missing.asm", ""},                     // the first source does not exist
  };
  for (const auto& c : cases) {
    // The folder is taken from the first source, so the list is emptied before each case;
    // otherwise the file of the first case would decide them all.
    ctx.Files.Clear();
    ctx.Files.LoadSource(c.First);
    EXPECT_EQ(pre.SrcDirString(), c.Expected) << c.First;
  }
  ctx.Files.Clear();
  ctx.Files.LoadSource(dir.Path() + "/sub/main.asm");  // absolute
  // The pass starts after the source is loaded, because the strings are stored in the symbols at
  // that moment. All five spellings must hold the same folder.
  StartPass(1);
  for (const char* n : {"TEVOSRCDIR", "tevosrcdir", "TEVO_SRC_DIR", "tevo_src_dir", "Tevo_src_dir"})
    EXPECT_EQ(table.Find(n, false)->Val.Str, test::HostPath(dir.Path() + "/sub")) << n;
}

TEST_F(PredefinedTest, ExecutableFolderString) {
  StartPass(1);
  const std::string d = pre.ExecDirString();
  // An assertion that ends the test, because front() and back() below are undefined on an empty
  // string.
  ASSERT_FALSE(d.empty());
#ifdef _WIN32
  EXPECT_TRUE(platform::IsAbsolute(d)) << d;
  EXPECT_TRUE(d.back() != '\\' || (d.size() == 3 && d[1] == ':')) << d;
#else
  EXPECT_EQ(d.front(), '/');
  // The root folder is the one path that may end in a slash.
  EXPECT_TRUE(d == "/" || d.back() != '/');
#endif
  EXPECT_TRUE(platform::DirectoryExists(d));
  for (const char* n : {"TEVOEXECDIR", "tevoexecdir", "TEVO_EXEC_DIR", "tevo_exec_dir", "Tevo_exec_dir"})
    EXPECT_EQ(table.Find(n, false)->Val.Str, d) << n;
}

}  // namespace
}  // namespace tevo
