// The directives whose operands statement processing reads for other
// modules: option declarations, STRICT/EXTENDED, SETRADIX, MULTIPASS, ALIAS
// and #define, the machine-model directives and the output directives.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "harness/Runner.h"

namespace tevo::test {
namespace {



// One program exercises every directive, and the symbol file it exports carries the results out.
// Order matters because STRICT, EXTENDED and SETRADIX act on the lines after them: the same
// expression or literal is assigned before and after the switch, so the two values show its
// effect.
TEST(Directives, OptionsRadixAndTexts) {
  const TRunResult r = RunSource(
      "  EXPORT_SYM \"s.sym\",$bc\n"
      "choice OPTIONINT 1, 2, \"caption\", 40\n"
      "flag OPTIONBOOL 0, 0, \"on\", 1\n"
      "ratio OPTIONFLOAT 0, 0, \"r\", 0.25\n"
      "  OPTIONSIZE 3\n"
      "beforeStrict = zoStrict\n"
      "  STRICT\n"
      "strictVal = zoStrict + zoStrictSyntax\n"
      "  EXTENDED\n"
      "extendedVal = zoStrict + zoStrictSyntax\n"
      "octal = 010\n"
      "  SETRADIX 16\n"
      "hex = 010\n"
      "#define SEVEN 7\n"
      "seven = SEVEN\n"
      "eight ALIAS 8\n"
      "viaAlias = eight\n");
  // Stops the test here if assembly failed, since the lookups below need s.sym to have been
  // written.
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const auto sym = ParseSymbolFile(r.Written.at("s.sym"));
  // An option symbol takes the last operand as its value, not the ones before the caption: 40 is
  // $28. The same holds for flag (1) and ratio (0.25).
  EXPECT_EQ(sym.at("choice"), "$0028");
  EXPECT_EQ(sym.at("flag"), "$0001");
  EXPECT_EQ(sym.at("ratio"), "0.25");
  EXPECT_EQ(sym.at("beforeStrict"), "$0000");
  // With both flags on, the sum is 2; EXTENDED turns both off again, so the same sum is 0.
  EXPECT_EQ(sym.at("strictVal"), "$0002");
  EXPECT_EQ(sym.at("extendedVal"), "$0000");
  // Under the default radix a leading zero makes 010 octal, 8. After SETRADIX 16 the same digits
  // read as hex, $10.
  EXPECT_EQ(sym.at("octal"), "$0008");
  EXPECT_EQ(sym.at("hex"), "$0010");
  EXPECT_EQ(sym.at("seven"), "$0007");
  EXPECT_EQ(sym.at("viaAlias"), "$0008");
}

// Each source is expected to give exactly one error line. ZXNEXTMAP appears twice because it has
// two conditions: eight operands are refused when no EMULATE_SPECTRUM "NEXT" came first, and three
// are refused even after it.
TEST(Directives, OperandErrors) {
  const struct {
    const char* Source;
    const char* Errors;
  } cases[] = {
      {"  OPTIONINT 1,2,\"c\",3\n", "main.asm:    1  : error: Syntax Error\n"},  // no label
      {"lab OPTIONINT 1,2\n", "main.asm:    1  : error: Syntax Error\n"},       // missing operands
      {"  ZXNEXTMAP 1,2,3,4,5,6,7,8\n", "main.asm:    1  : error: Syntax Error\n"},
      {"  EMULATE_SPECTRUM \"NEXT\"\n  ZXNEXTMAP 1,2,3\n", "main.asm:    2  : error: Syntax Error\n"},
      {"  MEM_CODE 1\n", "main.asm:    1  : error: Syntax Error\n"},
      {"  OUTPUT_BIN 5,0,1\n", "main.asm:    1  : error: Syntax Error\n"},
      {"  OUTPUT_BIN \"x\",0\n", "main.asm:    1  : error: Syntax Error\n"},
      {"  OUTPUT_TEXT \"x\", 1.5\n", "main.asm:    1  : error: Syntax Error\n"},
      // A negative operand is reported and the directive goes on reading.
      {"  OUTPUT_BIN \"x\",0,1,-5 : bogus bogus\n",
       "main.asm:    1  : error: Range Error: Offset must be positive (was -5 or $FFFFFFFFFFFFFFFB)\n"},
      {"  OUTPUT_TAP \"t\",\"n\",\"c\",0,$23D001\n", "main.asm:    1  : error: Range Error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    const TRunResult r = RunSource(c.Source);
    EXPECT_EQ(r.ExitCode, 1);
    // Compares all the error lines, not a substring, so an extra message from the rest of the line
    // fails the case too. In the negative offset case the -5 is also shown as its 64-bit two's
    // complement.
    EXPECT_TRUE(TextEq(c.Errors, ErrorLines(r)));
  }
}

// Checks acceptance only: no bytes or symbols are compared. EMULATE_SPECTRUM "NEXT" has to stay
// ahead of ZXNEXTMAP, which is a syntax error without it.
TEST(Directives, MachineDirectivesAccepted) {
  const TRunResult r = RunSource(
      "  EMULATE_SPECTRUM \"NEXT\"\n"
      "  ZXNEXTMAP 20,21,-1,-1,-1,-1,-1,-1\n"
      "  ORG $8000, 2\n  DISP 0\n  DISPTO $9000\n  NOFLOW\n"
      "  MEM_CODE $8000,2\n  MEM_RO 1,1\n  MEM_ROM 1,1\n  MEM_SMC 1,1\n  MEM_VAR 1,1\n"
      "  MEM_VOID 1,1\n  MEM_WO 1,1\n  TEVOMARKUSED 1,1\n  TEVOMARKUNUSED 1,1\n"
      "  TEVOEMULATE \"48K\"\n  EMULATE_SPECTRUM\n");
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
}

TEST(Directives, MultipassRunsTheSourceAgain) {
  const TRunResult r = RunSource("  MULTIPASS 2\n");
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  size_t count = 0;
  // Counts the "Assembled: " lines on standard output, one for each run over the source. Searching
  // on from p + 1 keeps a match from being found again.
  for (size_t p = r.Out.find("Assembled: "); p != std::string::npos; p = r.Out.find("Assembled: ", p + 1)) ++count;
  EXPECT_EQ(count, 2u) << r.Out;
}

// Every form of every output directive reads all of its operands: the rest
// of the line after ":" is still assembled.
TEST(Directives, OutputDirectiveFormsReadAllOperands) {
  // Each entry is assembled as a program of its own, so a form cannot lean on state left by
  // another. A new form can be added as one more string without the leading blanks.
  const char* const lines[] = {
      "OUTPUT_SZX \"a.szx\"",
      "OUTPUT_Z80 \"a.z80\", $FF00, $8000",
      "OUTPUT_SNA \"a.sna\", 1, 2",
      "OUTPUT_TAP \"a.tap\", \"name\", \"c\", $8000, 16",
      "OUTPUT_TZX \"a.tzx\", \"name\", \"c\", $8000, 16, 3, $8000, 1, $9000, 4, $A000, 2",
      "OUTPUT_TZX \"b.tzx\", \"name\", \"c\", $8000, 16, 4, $8000, 1, 2, 50, $9000, 4",
      "OUTPUT_TAP \"c.tap\", \"n\", \"c\", 0, 1, 3 : OUTPUT_TAP_BLOCK \"c.tap\", $B000, 1, $C000, 2",
      "OUTPUT_TAP_AUTO \"d.tap\", \"n\", \"c\"",
      "OUTPUT_TZX_AUTO \"d.tzx\", \"n\", \"c\", 2, $8000, 3",
      "OUTPUT_BIN \"a.bin\", $8000, 4",
      "OUTPUT_INTEL \"a.hex\", $8000, 4",
      "OUTPUT_SREC \"a.s\", $8000, 4",
      "OUTPUT_MOTOROLA \"b.s\", 0, 1",
      "OUTPUT_DB \"a.db\", 0, 4",
      "OUTPUT_DH \"a.dh\", 0, 4, 8",
      "OUTPUT_HEX \"a.txt\", 0, 4, 6, 8",
      "OUTPUT_UNIT \"a.pas\", \"u\", \"v\", \"c\", 0, 4",
      "OUTPUT_C \"a.h\", \"u\", \"char x\", \"c\", 0, 4, 2",
      "OUTPUT_CPM \"a.com\", 0, 1",
      "OUTPUT_LIST \"a.lst\"",
      "OUTPUT_LIST \"b.lst\", 1",
      "EXPORT_SYM \"\", 0",
      "OUTPUT_MAP \"a.map\", 8",
      "OUTPUT_QUELLIX 0, 1, 2",
      "OUTPUT_NEX \"a.nex\", $FF00, $C000, \"1.2.3\", 1, 2, 3, 4, 5",
      "TEVOINVOKE \"true\", \".\", 1",
      "TEVOCOPYFILE \"x\", \"y\"",
      "TEVOMOVEFILE \"x\", \"y\"",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    // The tail is the probe: the symbol after is defined only if the directive stopped exactly at
    // the colon, and s.sym makes that visible.
    const TRunResult r = RunSource(std::string("  ") + line + " : EXPORT_SYM \"s.sym\", $bc : after = 1\n");
    // Looks at the assembler's error count instead of the exit code, so this case judges only how
    // the line was read.
    EXPECT_NE(r.Err.find("nErrors = 0 "), std::string::npos) << r.Err;
    const auto sym = r.Written.find("s.sym");
    ASSERT_NE(sym, r.Written.end());
    EXPECT_NE(sym->second.find("after"), std::string::npos);
  }
}

// The output directives record their requests; the dispatcher writes them
// from the image after the run. Without emitted bytes the range is zeros.
TEST(Directives, OutputRequestsAreWritten) {
  // The two ORGs place start and finish 4 bytes apart without storing anything, so out.bin is four
  // zeros. The symbol file goes to a subfolder.
  const TRunResult r = RunSource(
      "  ORG $8000\nstart:\n  ORG $8004\nfinish:\n"
      "  OUTPUT_BIN \"out.bin\", start, finish-start\n"
      "  OUTPUT_TEXT \"out.txt\", \"ab\", 67\n"
      "  OUTPUT_TEXT \"out.txt\", \"second\"\n"
      "  EXPORT_SYM \"dir/s.sym\", $80\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(BytesEq(std::string(4, '\0'), r.Written.at("out.bin")));
  // The number 67 is written as the character C. Each OUTPUT_TEXT ends its line with CR LF, and
  // the second one for the same file appends instead of replacing.
  EXPECT_TRUE(TextEq("abC\r\nsecond\r\n", r.Written.at("out.txt")));
  EXPECT_NE(r.Written.at("dir/s.sym").find("finish"), std::string::npos);
}

// DISPTO moves where bytes are stored, not the labels; ORG's second operand
// sets the displacement likewise.
TEST(Directives, DisplacementOperands) {
  // DISPTO names the storage address itself, while ORG's second operand is a distance added to the
  // counter: lab is $6000 but stored at $8000, and second is $7000 but stored at $7000 + $2000 =
  // $9000.
  const TRunResult r = RunSource(
      "  EXPORT_SYM \"s.sym\", $bc\n"
      "  ORG $6000\n  DISPTO $8000\nlab: nop\n"
      "  ORG $7000, $2000\nsecond: scf\n"
      "  OUTPUT_BIN \"o.bin\", $8000, 1\n  OUTPUT_BIN \"p.bin\", $8000, $1001\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const auto sym = ParseSymbolFile(r.Written.at("s.sym"));
  EXPECT_EQ(sym.at("lab"), "$6000");
  EXPECT_EQ(sym.at("second"), "$7000");
  EXPECT_TRUE(BytesEq(std::string(1, '\0'), r.Written.at("o.bin")));
  const std::string p = r.Written.at("p.bin");
  // The range $8000 to $9000 inclusive is $1001 bytes, which makes the last one the SCF. The size
  // must be confirmed first, as back() on an empty string is undefined.
  ASSERT_EQ(p.size(), 0x1001u);
  EXPECT_EQ(p.back(), '\x37');  // SCF at $7000 + $2000
}

}  // namespace
}  // namespace tevo::test
