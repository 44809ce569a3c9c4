// Bad input: sources a careless or hostile user might hand over, each with the
// messages and exit code it must give. Every input found by fuzzing or by hand
// that once hung, crashed or misbehaved is kept here as a regression case.
//
// A case lists its files (main.asm is the one assembled), the exact standard
// error (with the run's folder written as {dir}) and the exit code, and the
// files the run may write; any other file written is a failure.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "harness/Runner.h"

namespace tevo::test {
namespace {

struct TBadInput {
  const char* Name;
  TFiles Files;
  std::string Err;  // standard error, {dir} for the run's folder
  int Exit = 1;
  std::set<std::string> Written = {};  // files the run writes
};

std::string Bytes(const char* p, size_t n) { return std::string(p, n); }

// "main.asm:    n  : error: text" for each (line, text).
std::string Errors(std::initializer_list<std::pair<int, const char*>> lines, int errors) {
  std::string r;
  for (const auto& [line, text] : lines) {
    char num[16];
    std::snprintf(num, sizeof num, "%5d", line);
    r += std::string("main.asm:") + num + "  : error: " + text + "\n";
  }
  return r + "nErrors = " + std::to_string(errors) + " nRedef = 0 nUndef = 0\n";
}
std::string Errors(std::initializer_list<std::pair<int, const char*>> lines) {
  return Errors(lines, static_cast<int>(lines.size()));
}
// One error of the same text on every line from first to last (and of a
// second text from first2 to last2).
std::string ErrorRange(int first, int last, const char* text, int first2 = 0, int last2 = -1,
                       const char* text2 = "") {
  std::string r;
  int n = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int line = pass ? first2 : first; line <= (pass ? last2 : last); ++line, ++n) {
      char num[16];
      std::snprintf(num, sizeof num, "%5d", line);
      r.append("main.asm:").append(num).append("  : error: ").append(pass ? text2 : text).append("\n");
    }
  }
  return r.append("nErrors = ").append(std::to_string(n)).append(" nRedef = 0 nUndef = 0\n");
}
const std::string kClean = "nErrors = 0 nRedef = 0 nUndef = 0\n";
constexpr const char* kSyntax = "Syntax Error";
constexpr const char* kAddress = "Address Error";
constexpr const char* kRange = "Range Error";
constexpr const char* kResources = "Ran out of resources - endless loop?";

// Lines "s1 = s0 + s0" to "s<n> = s<n-1> + s<n-1>" after s0, sixty-four "a".
std::string Doubling(int n) {
  std::string src = "s0 = \"";
  src.append(64, 'a');
  src += "\"\n";
  for (int i = 1; i <= n; ++i) {
    const std::string a = std::to_string(i), b = std::to_string(i - 1);
    src.append("s").append(a).append(" = s").append(b).append(" + s").append(b).append("\n");
  }
  return src;
}

// s19 would be 32 MB.
std::string DoublingStrings() {
  return Doubling(24).append(" DL LENGTH(s24), LENGTH(s18)\n OUTPUT_BIN \"len.bin\",0,8\n");
}

// 260 aliases, each standing for the one before: 251 expansions deep.
std::string AliasChain() {
  std::string src = "a0 alias 1\n";
  for (int i = 1; i < 260; ++i)
    src.append("a").append(std::to_string(i)).append(" alias a").append(std::to_string(i - 1)).append("\n");
  return src.append(" DB a259\n");
}

const std::vector<TBadInput>& Cases() {
  static const std::vector<TBadInput> cases = {
      // ---- Found by fuzzing: an operand form tried from a "(" in alias text
      // used to rewind into the text after the alias had ended, and loop.
      {"DefineWithFaultyIndirect", {{"main.asm", "#define T ld(,\n T\n"}}, Errors({{1, kSyntax}})},
      {"DefineWithControlCharacter", {{"main.asm", "#define T ld(\x01\n T\n"}}, Errors({{1, kSyntax}})},
      {"AliasWithIndirectAtItsEnd", {{"main.asm", "Q ALIAS LD (1)\n Q\n"}}, Errors({{2, kSyntax}})},
      {"AliasWithFaultyLoad", {{"main.asm", "Q alias LD A,(,\n Q\n"}}, Errors({{1, kSyntax}})},
      {"AliasWithFaultyOut", {{"main.asm", "Q alias OUT (,\n Q\n"}}, Errors({{1, kSyntax}})},
      {"AliasWithFaultyIn", {{"main.asm", "Q alias IN A,(,\n Q\n"}}, Errors({{1, kSyntax}})},
      {"AliasWithFaultyEx", {{"main.asm", "Q alias EX (,\n Q\n"}}, Errors({{1, kSyntax}})},
      {"AliasWithFaultyAdd", {{"main.asm", "Q alias ADD A,(,\n Q\n"}}, Errors({{1, kSyntax}})},
      {"AliasWithFaultyJump", {{"main.asm", "Q alias JP (,\n Q\n"}}, Errors({{1, kSyntax}})},
      // Once millions of error lines alternating between the two lines.
      {"AliasWithDataThenFaultyLoad", {{"main.asm", "Q alias DB 1 LD(,\n Q\n"}}, Errors({{1, kSyntax}})},
      {"AliasWithDataThenStray", {{"main.asm", "Q alias DB 1 LD,\n Q\n"}}, Errors({{1, kSyntax}})},
      // The immediate form after the "(" form failed, with the "(" in alias
      // text and the rest on the invoking line: as if written out.
      {"ParenthesisOpenedInAliasText",
       {{"main.asm",
         "Q alias (1\n LD A,Q+2)+1\n LD A,(1+2)+1\n LD A,Q+2)\n#define WW (2\n LD HL,WW*3)*2\n"
         " OUTPUT_BIN \"o.bin\",0,$\n"}},
       kClean,
       0,
       {"o.bin"}},

      // ---- Found by fuzzing: space before the segment with a large count
      // passed the end-only range test and emitted two billion bytes.
      {"SpaceFromNegativeAddress", {{"main.asm", " ORG -2000000000\n DS 2000000000\n"}},
       Errors({{1, kAddress}, {2, kAddress}})},
      {"DefsFromNegativeAddress", {{"main.asm", " ORG -2000000000\n DEFS 2000000000,$FF\n"}},
       Errors({{1, kAddress}, {2, kAddress}})},
      {"DefvFromNegativeAddress", {{"main.asm", " ORG -2000000000\n DEFV 2000000000\n"}},
       Errors({{1, kAddress}, {2, kAddress}})},
      {"SpaceItemFromNegativeAddress", {{"main.asm", " ORG -2000000000\n DB DEFV 2000000000\n"}},
       Errors({{1, kAddress}, {2, kAddress}})},
      {"SpaceAfterTheTopBit", {{"main.asm", " ORG $80000000\n DB 1\n DS $7FFFFFFF\n"}},
       Errors({{1, kAddress}, {2, kAddress}, {3, kAddress}})},

      // ---- Found by hand: limits on size.
      // A 443-byte source once built a 1 GB string (4.2 GB peak).
      {"StringsDoubledBeyondTheLimit", {{"main.asm", DoublingStrings()}}, Errors({{20, kResources}})},
      {"MorseOfAHugeString", {{"main.asm", Doubling(16).append(" DB LENGTH(MORSE(s16))\n")}},
       Errors({{18, kResources}})},
      // Too large a float literal is infinity, which the range checks report;
      // too small a one is 0.
      {"FloatLiteralTooLarge", {{"main.asm", " DF 1.0E5000\n DF 1.0E4932\n"}}, Errors({{1, kRange}, {2, kRange}})},
      {"FloatLiteralsBeyondTheRangeCompare",
       {{"main.asm", " DB 1.0E99999 > 1.0, 1.0E-99999 < 1.0E-4000, 0.0001E-99999 = 0\n OUTPUT_BIN \"f.bin\",0,3\n"}},
       kClean,
       0,
       {"f.bin"}},

      // ---- Found by hand: a NUL byte cut the name the host saw.
      {"NulInOutputName", {{"main.asm", " NOP\n OUTPUT_BIN \"abc\"+CHR(0)+\"def\",0,1\n"}}, Errors({{2, kSyntax}})},
      {"NulInOutputNameOverTheSource",
       {{"main.asm", " NOP\n OUTPUT_BIN \"main.asm\"+CHR(0)+\".bin\",0,1\n"}},
       Errors({{2, kSyntax}})},
      {"NulInSymbolFileName", {{"main.asm", " NOP\n EXPORT_SYM \"s\"+CHR(0),0\n"}}, Errors({{2, kSyntax}})},
      {"NulInFileOperations",
       {{"main.asm", " NOP\n TEVODELETEFILE \"main.asm\"+CHR(0)+\"x\"\n TEVOCOPYFILE \"main.asm\", \"b\"+CHR(0)\n"}},
       Errors({{2, kSyntax}, {3, kSyntax}})},
      {"NulInCpmDriveName",
       {{"main.asm", "Tevo_cpm_drives = \"main.asm\"+CHR(0)+\"x\"\nTevo_cpm_create = 1\n ORG $100\n NOP\n"
                     " OUTPUT_CPM \"A:X.COM\",$100,1\n"}},
       kClean + "Can't write a CP/M file without a virtual CP/M drive file\n",
       0},
      {"NulInIncludeName", {{"main.asm", " INCLUDE \"inc.asm\"+CHR(0)+\"x\"\n NOP\n"}, {"inc.asm", " DB 1\n"}},
       "main.asm:    1  : error: File Not Found\n"
       "main.asm:    1  : note: no file \"inc.asm\\x00x\": looked for \"{dir}/inc.asm\\x00x\" (a bare name is looked "
       "for next to the first source)\n"
       "nErrors = 1 nRedef = 0 nUndef = 0\n"},

      // ---- Truncated, binary and oddly ended sources.
      {"EmptySource", {{"main.asm", ""}}, kClean, 0},
      {"OnlyLineEnds", {{"main.asm", "\n\r\n\r\r\n"}}, kClean, 0},
      {"TruncatedOperand", {{"main.asm", " LD A,("}}, Errors({{1, kSyntax}})},
      {"TruncatedString", {{"main.asm", " DB \"abc"}}, Errors({{1, "Illegal String"}})},
      {"TruncatedExpression", {{"main.asm", " DW 1+"}}, Errors({{1, kSyntax}})},
      {"TruncatedDefine", {{"main.asm", "#define"}}, Errors({{1, kSyntax}})},
      {"NulInsideALine", {{"main.asm", Bytes(" NOP\0 NOP\n NOP\n", 15)}}, Errors({{1, kSyntax}})},
      {"NulOnly", {{"main.asm", Bytes("\0\0\0\0", 4)}}, Errors({{1, kSyntax}})},
      {"LoneCarriageReturns", {{"main.asm", " NOP\r NOP\r DB 1 ORG\r OUTPUT_BIN \"cr.bin\",0,$\r"}},
       Errors({{3, kSyntax}}), 1},
      {"BinarySource", {{"main.asm", [] {
                           std::string s;
                           for (int i = 0; i < 256; ++i) s += static_cast<char>((i * 37 + 11) & 255);
                           return s;
                         }()}},
       Errors({{1, kSyntax}, {2, kSyntax}, {3, kSyntax}})},
      {"HalfAUtf16Character", {{"main.asm", Bytes("\xFF\xFE \0N\0O\0P\0\n\0 ", 13)}}, kClean, 0},
      {"ByteOrderMarkOnly", {{"main.asm", "\xEF\xBB\xBF"}}, kClean, 0},

      // ---- Directives with missing or wrong-typed operands.
      {"DataWithoutOperands", {{"main.asm", " DB\n DW\n DL\n DF\n DS\n DH\n DG\n DBX\n DBXO\n DBL\n"}},
       Errors({{1, kSyntax}, {2, kSyntax}, {3, kSyntax}, {4, kSyntax}, {5, kSyntax}, {6, kSyntax}, {7, kSyntax},
               {8, kSyntax}, {9, kSyntax}, {10, kSyntax}})},
      {"OrgWithoutOrWithAString", {{"main.asm", " ORG\n ORG \"abc\"\n"}}, Errors({{1, kSyntax}, {2, kSyntax}})},
      {"IncludeWithoutOrWithANumber", {{"main.asm", " INCLUDE\n INCLUDE 5\n"}}, Errors({{1, kSyntax}, {2, kSyntax}})},
      {"AliasWithoutLabel", {{"main.asm", " ALIAS ld a,1\n"}}, Errors({{1, kSyntax}})},
      {"OutputsMissingOperands",
       {{"main.asm", " OUTPUT_BIN\n OUTPUT_BIN \"a\"\n OUTPUT_BIN \"a\",1\n OUTPUT_BIN 1,2,3\n EXPORT_SYM \"s\"\n"
                     " OUTPUT_INTEL \"h\",0\n OUTPUT_TEXT \"t\"\n OUTPUT_TEXT \"t\",1.5\n"}},
       Errors({{1, kSyntax}, {2, kSyntax}, {3, kSyntax}, {4, kSyntax}, {5, kSyntax}, {6, kSyntax}, {7, kSyntax},
               {8, kSyntax}})},
      {"InstructionsMissingOperands", {{"main.asm", " LD\n LD A\n LD A,\n JP\n EX\n IM\n RST\n OUT (\n"}},
       Errors({{1, kSyntax}, {2, kSyntax}, {3, kSyntax}, {4, kSyntax}, {5, kSyntax}, {6, kSyntax}, {7, kSyntax},
               {8, kSyntax}})},

      // ---- Extreme numbers.
      {"NumbersWiderThan32Bits",
       {{"main.asm", " DL $FFFFFFFFFF, 99999999999, %1111111111111111111111111111111111111111\n"
                     " DL -2147483648/-1, -2147483648 % -1, 2147483647+1\n OUTPUT_BIN \"n.bin\",0,24\n"}},
       kClean,
       0,
       {"n.bin"}},
      {"DivisionByZero", {{"main.asm", " DL 1/0\n DL 1 MOD 0\n DF 1.0/0.0\n"}},
       Errors({{1, "Divide By Zero"}, {2, "Divide By Zero"}, {3, "Divide By Zero"}})},
      {"AddressesAtTheTopOfTheImage", {{"main.asm", " ORG $23D000\n DB 1\n ORG $7FFFFFFF\n DB 1,2\n"}},
       Errors({{1, kAddress}, {2, kAddress}, {3, kAddress}, {4, kAddress}})},

      // ---- Deep nesting.
      {"DeepParentheses", {{"main.asm", " DB " + std::string(600, '(') + "1" + std::string(600, ')') + "\n"}},
       Errors({{1, kResources}})},
      {"DeepUnaryOperators", {{"main.asm", " DB " + std::string(600, '-') + "1\n"}}, Errors({{1, kResources}})},
      {"DeepAliases", {{"main.asm", AliasChain()}},
       "main.asm:  261  : error: Ran out of resources - endless loop?\nABORTED!\n"},
      // The block stacks hold 255 entries (256 with the one for the source).
      {"DeepConditionals", {{"main.asm", Repeat(" IF 1\n", 300) + " NOP\n" + Repeat(" ENDIF\n", 300)}},
       ErrorRange(257, 300, kResources)},
      {"DeepLoops", {{"main.asm", Repeat(" LOOP 1\n", 300) + " NOP\n" + Repeat(" LEND\n", 300)}},
       ErrorRange(256, 300, kResources, 557, 601, "Missing Loop")},
      {"MacroInvokingItself", {{"main.asm", "rec MACRO (pp)\n rec(pp)\n MEND\n rec(1)\n"}},
       "main.asm:    2  : error: Ran out of resources - endless loop?\nABORTED!\n"},
      {"IncludeOfItself", {{"main.asm", " INCLUDE \"main.asm\"\n NOP\n"}}, Errors({{1, kSyntax}})},
      {"IncludesOfEachOther",
       {{"main.asm", " INCLUDE \"a.asm\"\n"}, {"a.asm", " INCLUDE \"b.asm\"\n"}, {"b.asm", " INCLUDE \"a.asm\"\n"}},
       "b.asm:    1  : error: Syntax Error\nnErrors = 1 nRedef = 0 nUndef = 0\n"},

      // ---- Huge and empty files.
      {"EmptyInclude", {{"main.asm", " INCLUDE \"e.asm\"\n NOP\n"}, {"e.asm", ""}}, kClean, 0},
      {"IncludeOfAFolder", {{"main.asm", " INCLUDE \"sub\"\n NOP\n"}, {"sub/keep", "x"}},
       "main.asm:    1  : error: File Not Found\n"
       "main.asm:    1  : note: no file \"sub\": looked for \"{dir}/sub\" (a bare name is looked for next to the "
       "first source)\n"
       "nErrors = 1 nRedef = 0 nUndef = 0\n"},
      {"EmptyImport", {{"main.asm", " IMPORT_BIN \"e.bin\"\n"}, {"e.bin", ""}}, Errors({{1, kSyntax}})},
      {"ImportOfAFolderOrAMissingFile",
       {{"main.asm", " IMPORT_BIN \"sub\"\n IMPORT_BIN \"x.bin\"+CHR(0)\n"}, {"sub/keep", "x"}},
       "main.asm:    1  : error: File Not Found\n"
       "main.asm:    1  : note: no file \"sub\": looked for \"{dir}/sub\"\n"
       "main.asm:    2  : error: File Not Found - zoSupportStringEscapes is enabled, have you used \\ where you "
       "should have used \\\\?\n"
       "main.asm:    2  : note: no file \"x.bin\\x00\": looked for \"{dir}/x.bin\\x00\"\n"
       "nErrors = 2 nRedef = 0 nUndef = 0\n"},
      {"ImportLargerThanTheImage", {{"main.asm", " IMPORT_BIN \"b.bin\"\n"}, {"b.bin", std::string(3000000, '\0')}},
       Errors({{1, kRange}})},
      {"LongLine", {{"main.asm", " DB \"" + std::string(1 << 20, 'x') + "\"\n OUTPUT_BIN \"l.bin\",0,$\n"}},
       kClean,
       0,
       {"l.bin"}},
      {"ManyLinesInAnInclude",
       {{"main.asm", " INCLUDE \"big.asm\"\n OUTPUT_BIN \"b.bin\",0,$\n"}, {"big.asm", Repeat(" NOP\n", 50000)}},
       kClean,
       0,
       {"b.bin"}},

      // ---- Outputs the host refuses.
      {"OutputOntoAFolder", {{"main.asm", " NOP\n OUTPUT_BIN \"sub\",0,1\n"}, {"sub/keep", "x"}},
       kClean + "sub: Is a directory\n"},
      {"OutputBelowAFile", {{"main.asm", " NOP\n OUTPUT_BIN \"f/x.bin\",0,1\n"}, {"f", "x"}},
       kClean + "{dir}/f/x.bin: Not a directory\n"},
      {"OutputBelowTheSource", {{"main.asm", " NOP\n OUTPUT_BIN \"main.asm/x.bin\",0,1\n"}},
       kClean + "{dir}/main.asm/x.bin: Not a directory\n"},
      {"OutputWithAnEmptyName", {{"main.asm", " NOP\n OUTPUT_BIN \"\",0,1\n"}}, kClean + ": Is a directory\n"},
  };
  return cases;
}

void PrintTo(const TBadInput& c, std::ostream* os) { *os << c.Name; }

class BadInputTest : public ::testing::TestWithParam<TBadInput> {};

TEST_P(BadInputTest, GivesItsMessagesAndExitCode) {
  const TBadInput& c = GetParam();
  const TRunResult r = RunTevo(c.Files);
  EXPECT_TRUE(TextEq(test::HostPathsAfter(c.Err, "{dir}"), ReplaceAll(r.Err, r.Dir, "{dir}")));
  EXPECT_EQ(c.Exit, r.ExitCode);
  std::set<std::string> written;
  for (const auto& f : r.Written) written.insert(f.first);
  EXPECT_EQ(c.Written, written);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TBadInput>& i) { return std::string(i.param.Name); });

}  // namespace
}  // namespace tevo::test
