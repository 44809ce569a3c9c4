// Statement processing end to end: assignments, block comments, END, the
// include return, multi-pass convergence, the keywords rejected at statement
// start, and the statements that only consume their keyword.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "harness/Context.h"
#include "harness/GnuAs.h"
#include "harness/Runner.h"

namespace tevo::test {
namespace {


constexpr const char* kSymLine = "  EXPORT_SYM \"s.sym\",$bc\n";


TEST(Statements, Assignments) {
  const TRunResult r = RunSource(std::string(kSymLine) +
                                 "fwd EQU base+1\n"        // forward reference settles in a later pass
                                 "base EQU 5\n"
                                 "var = 1\nvar = 2\n"      // a variable may be assigned again
                                 "dv DEFL 3\ndv DEFL 4\n"
                                 "ce := 7\n"
                                 "text EQU \"abc\"\n"
                                 "text EQU \"abc\"\n"      // the same fixed value again is fine
                                 "real = 2.5\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const auto sym = ParseSymbolFile(r.Written.at("s.sym"));
  EXPECT_EQ(sym.at("fwd"), "$0006");
  EXPECT_EQ(sym.at("base"), "$0005");
  EXPECT_EQ(sym.at("var"), "$0002");
  EXPECT_EQ(sym.at("dv"), "$0004");
  EXPECT_EQ(sym.at("ce"), "$0007");
  EXPECT_EQ(sym.at("text"), "\"abc\"");
  EXPECT_EQ(sym.at("real"), "2.5");
}

TEST(Statements, AssignmentErrors) {
  const struct {
    const char* Source;
    const char* Error;
  } cases[] = {
      {"  EQU 5\n", "main.asm:    1  : error: Syntax Error\n"},
      {"= 5\n", "main.asm:    1  : error: Syntax Error\n"},
      {"  DEFL 5\n", "main.asm:    1  : error: Syntax Error\n"},
      {"txt EQU \"a\"\ntxt EQU \"b\"\n", "main.asm:    2  : error: Syntax Error\n"},
      {"[1+2]\n[3\n", "main.asm:    2  : error: Syntax Error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    const TRunResult r = RunSource(c.Source);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(TextEq(c.Error, ErrorLines(r)));
  }
}

// Two different values for one label in a pass are "Label Redefined", and
// the final pass reports it at the second definition.
TEST(Statements, LabelGivenTwoValuesIsLabelRedefined) {
  struct Case {
    const char* Source;
    const char* Err;
  } cases[] = {
      {"lab EQU 5\nlab EQU 6\n",
       "main.asm:    2  : error: Label Redefined\nmain.asm:    2  : note: \"lab\" is defined twice\n"
       "nErrors = 1 nRedef = 0 nUndef = 0\n"},
      {"ok:\n  ORG 1\nok:\n",
       "main.asm:    3  : error: Label Redefined\nmain.asm:    3  : note: \"ok\" is defined twice\n"
       "nErrors = 1 nRedef = 0 nUndef = 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    const TRunResult r = RunSource(c.Source);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(TextEq(c.Err, r.Err));
  }
}

TEST(Statements, ApostropheInSkippedTextIsNoError) {
  const TRunResult r = RunSource(std::string(kSymLine) + "/* don't\n it's fine */ after = 1\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(ParseSymbolFile(r.Written.at("s.sym")).at("after"), "$0001");
}

TEST(Statements, BlockCommentsNest) {
  const TRunResult r = RunSource(std::string(kSymLine) +
                                 "/* one\n bogus bogus /* two\n still two */ still one\n*/ after = 1\n"
                                 "  /* on one line */ same = 2\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const auto sym = ParseSymbolFile(r.Written.at("s.sym"));
  EXPECT_EQ(sym.at("after"), "$0001");
  EXPECT_EQ(sym.at("same"), "$0002");
}

TEST(Statements, UnclosedBlockComment) {
  const TRunResult r = RunSource("ok = 1\n/* /* */\n bogus\n");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(TextEq("main.asm:    2  : error: Missing Block Comment\n", ErrorLines(r)));
}

TEST(Statements, EndStopsTheSourceAndSetsThePC) {
  std::ostringstream out, err;
  TTempDir dir;
  dir.Write("main.asm", "  INCLUDE \"inc.asm\"\nafter = 1\n  END $12345\nbogus bogus\n");
  dir.Write("inc.asm", "inside = 1\n  END\nbogus bogus\n");
  TAssembler ctx(out, err, dir.Path());
  ctx.TimeSource = [] { return std::string("09:41 am Tue 3/Dec/2024"); };
  ctx.SeedSource = [] { return 1u; };
  EXPECT_EQ(ProgramEntry(ctx, {"main.asm"}), 0) << err.str();
  EXPECT_EQ(ctx.Snap.PC, 0x2345);  // the low 16 bits
}

TEST(Statements, IncludeNextToTheFirstSource) {
  TRunOptions options;
  options.Args = {"src/main.asm"};
  const TRunResult r = RunTevo({{"src/main.asm", std::string(kSymLine) + "  INCLUDE \"inc.asm\"\n"
                                                                         "back = 3\n"},
                                {"src/inc.asm", "which = 1\n"},
                                {"inc.asm", "which = 2\n"}},
                               options);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const auto sym = ParseSymbolFile(r.Written.at("s.sym"));
  EXPECT_EQ(sym.at("which"), "$0001");
  EXPECT_EQ(sym.at("back"), "$0003");
}

TEST(Statements, IncludeErrors) {
  // A recursive include, an include of the first source, and an error inside
  // an included file, reported with that file's name and line.
  const TRunResult r = RunTevo({{"main.asm", "  INCLUDE \"a.asm\"\n  INCLUDE \"main.asm\"\n  INCLUDE 5\n"},
                                {"a.asm", "fine = 1\n  INCLUDE \"a.asm\"\n  bogus bogus\n"}});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(TextEq("a.asm:    2  : error: Syntax Error\n"
                     "a.asm:    3  : error: Syntax Error\n"
                     "main.asm:    2  : error: Syntax Error\n"
                     "main.asm:    3  : error: Syntax Error\n",
                     ErrorLines(r)));
}

// A chain of forward references and a program counter set from a later
// constant settle over several passes.
TEST(Statements, MultiPassConvergence) {
  const TRunResult r = RunSource(std::string(kSymLine) +
                                 "  ORG origin\n"
                                 "first: ENT\n"
                                 "@loc:\n"
                                 "c1 EQU c2+1\n"
                                 "c2 EQU c3+1\n"
                                 "c3 EQU last-first\n"
                                 "  ORG origin+$10\n"
                                 "last:\n"
                                 "origin EQU $8000\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const auto sym = ParseSymbolFile(r.Written.at("s.sym"));
  EXPECT_EQ(sym.at("first"), "$8000");
  EXPECT_EQ(sym.at("first.loc"), "$8000");
  EXPECT_EQ(sym.at("last"), "$8010");
  EXPECT_EQ(sym.at("c1"), "$0012");
}

// A label defined on one line in some passes and on another line in others
// settles to the value of the line the last passes read; the uses before and
// after the definitions see it, whether lines are replayed or scanned afresh.
TEST(Statements, LabelDefinedOnOtherLinesInOtherPasses) {
  for (const char* cond : {"TEVOPASS == 2", "TEVOPASS == 1"}) {
    SCOPED_TRACE(cond);
    const TRunResult r = RunSource(std::string(" ORG $8000\n DB xx\n IF ") + cond +
                                   "\nxx EQU 1\n ELSE\nxx EQU 2\n ENDIF\n DB xx\n LD A,xx\n"
                                   " OUTPUT_BIN \"o.bin\",$8000,$-$8000\n");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(BytesEq("\x02\x02\x3E\x02", r.Written.at("o.bin")));
  }
}

TEST(Statements, RejectedAtStatementStart) {
  for (const char* line : {"  CCR", "  OPT", "  WORD", "  OUTPUT_CON_BLOCK", "  TEVOPASS", "  SUM_MEM",
                           "  HL", "  NZ", "  ABS", "  5", "  \"text\"", "  ==", "  ?",
                           "  OUTPUT_NEX_DATA 1"}) {
    SCOPED_TRACE(line);
    const TRunResult r = RunSource(std::string(line) + "\n");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(TextEq("main.asm:    1  : error: Syntax Error\n", ErrorLines(r)));
  }
}

// ENT does nothing; OUTPUT_CON and its kin consume only the keyword, so what
// follows on the line is read as further statements.
TEST(Statements, KeywordOnlyStatements) {
  const TRunResult r = RunSource(std::string(kSymLine) +
                                 "  ENT\n  OUTPUT_CON one = 1\n  OUTPUT_CON_DATA two = 2\n"
                                 "  OUTPUT_CON_PALETTE\n  OUTPUT_CON_SCREEN\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const auto sym = ParseSymbolFile(r.Written.at("s.sym"));
  EXPECT_EQ(sym.at("one"), "$0001");
  EXPECT_EQ(sym.at("two"), "$0002");
}

// A program split over an include, with forward jumps and calls, written out
// by OUTPUT_BIN: the bytes GNU as makes of the same text with the include
// spliced in.
TEST(Statements, OutputBinOfAWholeProgram) {
  TEVO_REQUIRE_GNU_AS();
  const std::string body =
      "start:  ld hl,table\n"
      "        call routine\n"
      "        jr done\n"
      "table:  ld a,(ix+5)\n"
      "        jp nz,start\n";
  const std::string inc =
      "routine: ld b,8\n"
      "again:  djnz again\n"
      "        ret\n"
      "done:   halt\n";
  const TRunResult r = RunTevo({{"main.asm", "        org 0x8000\n" + body +
                                                 "        include \"sub.asm\"\n"
                                                 "finish:\n"
                                                 "        output_bin \"out.bin\",start,finish-start\n"},
                                {"sub.asm", inc}});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const TGnuAsProgram gnu = AssembleWithGnuAs("        org 0x8000\n" + body + inc, 0x8000);
  ASSERT_TRUE(gnu.Ok) << gnu.Messages;
  EXPECT_TRUE(BytesEq(gnu.Bytes, r.Written.at("out.bin")));
}

// The bundled example writes its program as hello.bin.
TEST(Statements, ExampleWritesItsBinary) {
  const std::string source = ReadFile(std::string(TEVO_SOURCE_DIR) + "/examples/hello.asm");
  const TRunResult r = RunTevo({{"hello.asm", source}}, [] {
    TRunOptions o;
    o.Args = {"hello.asm"};
    return o;
  }());
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(BytesEq(std::string("\x21\x00\x58\x11\x01\x58\x01\xFF\x02\x36\x38\xED\xB0\xC9", 14),
                      r.Written.at("hello.bin")));
}

}  // namespace
}  // namespace tevo::test
