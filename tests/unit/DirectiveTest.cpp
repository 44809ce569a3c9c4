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

// Reads an exported symbol file into a map from name to value text, so the tests can compare
// values exactly as they were printed. Lines without EQU are skipped, and if a name occurs twice
// the later line wins.
std::map<std::string, std::string> ParseSym(const std::string& text) {
  std::map<std::string, std::string> sym;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline removes just the line feed, so with CRLF line ends the carriage return would
    // otherwise become part of the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t sp = line.find(' ');
    const size_t equ = line.find(" EQU ");
    // The name ends at the first space; the 5 skips the length of " EQU " to reach the value.
    if (sp != std::string::npos && equ != std::string::npos) sym[line.substr(0, sp)] = line.substr(equ + 5);
  }
  return sym;
}

// Keeps the error lines and drops the rest, such as the closing count line, so the expected texts
// hold only what the directive itself reports.
std::string Errors(const TRunResult& r) {
  std::istringstream in(r.Err);
  std::string line, out;
  while (std::getline(in, line))
    if (line.find(" : error: ") != std::string::npos) out += line + "\n";
  return out;
}

// The source stores results in symbols as it goes along, because the directives change state for
// the lines after them. The option directives give their label the last operand, so choice is 40 =
// $0028. 010 reads as octal 8 at first and as 16 once SETRADIX 16 is in force.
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
  // Has to stop the test on failure: at() in the next line throws if the run wrote no symbol file.
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const auto sym = ParseSym(r.Written.at("s.sym"));
  EXPECT_EQ(sym.at("choice"), "$0028");
  EXPECT_EQ(sym.at("flag"), "$0001");
  EXPECT_EQ(sym.at("ratio"), "0.25");
  EXPECT_EQ(sym.at("beforeStrict"), "$0000");
  // The sum of both flags, taken between STRICT and EXTENDED; the next check shows that EXTENDED
  // puts them back to zero.
  EXPECT_EQ(sym.at("strictVal"), "$0002");
  EXPECT_EQ(sym.at("extendedVal"), "$0000");
  EXPECT_EQ(sym.at("octal"), "$0008");
  EXPECT_EQ(sym.at("hex"), "$0010");
  EXPECT_EQ(sym.at("seven"), "$0007");
  EXPECT_EQ(sym.at("viaAlias"), "$0008");
}

// Each source is a run of its own, and the whole list of error lines is compared, so a second
// error caused by the first would fail the case. ZXNEXTMAP is refused without the NEXT machine
// even with eight operands, and with NEXT when given only three.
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
    // Names the source in any failure below, since the cases share the same checks.
    SCOPED_TRACE(c.Source);
    const TRunResult r = RunSource(c.Source);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(TextEq(c.Errors, Errors(r)));
  }
}

// A check of operand syntax alone: the run has to succeed, and the effects of the directives are
// not looked at. The NEXT machine is selected first because ZXNEXTMAP depends on it.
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
  // Searching on from p + 1 counts each occurrence once. A successful run prints this word one
  // time, so two of them mean that the source was assembled twice.
  for (size_t p = r.Out.find("Assembled: "); p != std::string::npos; p = r.Out.find("Assembled: ", p + 1)) ++count;
  EXPECT_EQ(count, 2u) << r.Out;
}

// The output directives record their requests; the dispatcher writes them
// from the image after the run. Without emitted bytes the range is zeros.
TEST(Directives, OutputRequestsAreWritten) {
  // No code is emitted between the two labels, so finish - start = 4 yields four zero bytes. In
  // the text output the number 67 becomes the character C, and the second request for the same
  // file adds a line instead of replacing the first.
  const TRunResult r = RunSource(
      "  ORG $8000\nstart:\n  ORG $8004\nfinish:\n"
      "  OUTPUT_BIN \"out.bin\", start, finish-start\n"
      "  OUTPUT_TEXT \"out.txt\", \"ab\", 67\n"
      "  OUTPUT_TEXT \"out.txt\", \"second\"\n"
      "  EXPORT_SYM \"dir/s.sym\", $80\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(BytesEq(std::string(4, '\0'), r.Written.at("out.bin")));
  EXPECT_TRUE(TextEq("abC\r\nsecond\r\n", r.Written.at("out.txt")));
  // The path has a folder in it that the source files do not provide, so the writer has to cope
  // with that as well.
  EXPECT_NE(r.Written.at("dir/s.sym").find("finish"), std::string::npos);
}

}  // namespace
}  // namespace tevo::test
