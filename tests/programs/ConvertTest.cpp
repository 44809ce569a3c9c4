// tevo-convert: a program of each other assembler (tests/programs/convert/)
// is built by that assembler and, converted, by tevo; the bytes must be the
// same. Then the constructs the converter refuses, each with its report.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "convert/Convert.h"
#include "harness/GnuAs.h"
#include "harness/Oracle.h"
#include "harness/Host.h"
#include "harness/Runner.h"
#include "lexer/Tokens.h"

namespace tevo {
namespace {

using test::TFiles;

// Checks the converter by its results. The byte tests write sources into a temporary folder, let
// PeerBytes run the real assembler there, call Convert on the same folder with out as its output,
// and hand the converted tree to RunTevo with an added build.asm that saves memory from $8000 as
// prog.bin. Sources of those tests must start at $8000, since both sides are taken from that
// address. The remaining tests run no other assembler and compare the report, the refusals, the
// renamed names, the command-line messages and the README's word list with fixed expectations.
struct TDialectCase {
  const char* Folder;  // under tests/programs/convert/, and the --from value
  const char* Main;
  std::vector<std::string> Defines;  // given to both assemblers
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TDialectCase. Without it a failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const TDialectCase& c, std::ostream* os) { *os << c.Folder; }

// The path is built once, on the first call, and ends in a slash, so callers append a folder name
// directly. The tests only read from it and work on copies in a TTempDir.
const std::string& ProgramsDir() {
  static const std::string dir = std::string(TEVO_SOURCE_DIR) + "/tests/programs/convert/";
  return dir;
}

// The other assembler's bytes of the program from $8000 on; fails the test
// when the assembler is missing (naming its package) or refuses the program.
::testing::AssertionResult PeerBytes(const TDialectCase& c, const std::string& dir, std::string& bytes) {
  // The folder name picks the command line. Anything but pasmo and z80asm is taken as GNU as, so a
  // new dialect needs a branch of its own here. The parameter bytes is set only when the tool
  // succeeds.
  const std::string from = c.Folder;
  test::TToolRun r;
  if (from == "pasmo") {
    if (auto ok = test::RequireTool("pasmo", "pasmo"); !ok) return ok;
    std::vector<std::string> argv = {"pasmo"};
    // Each define becomes its own --equ NAME=VALUE pair. The other two branches pass no defines
    // on, and the cases that reach them list none.
    for (const auto& d : c.Defines) argv.insert(argv.end(), {"--equ", d});
    argv.insert(argv.end(), {c.Main, "peer.bin"});
    r = test::RunTool(argv, dir);
  } else if (from == "z80asm") {
    if (auto ok = test::RequireTool("z80asm", "z80asm"); !ok) return ok;
    r = test::RunTool({"z80asm", "-o", "peer.bin", c.Main}, dir);
  } else {
    if (auto ok = test::RequireGnuAs(); !ok) return ok;
    // GNU as leaves an object file, so objcopy has to turn it into plain bytes in a second step.
    // If either step fails, the blocks below are skipped and the shared exit-code check reports
    // the output of the step that failed.
    r = test::RunTool({test::kGnuAs, "-march=z80", "-o", "peer.o", c.Main}, dir);
    if (r.ExitCode == 0) r = test::RunTool({test::kGnuObjcopy, "-O", "binary", "peer.o", "peer.full"}, dir);
    if (r.ExitCode == 0) {
      const std::string full = test::ReadFile(dir + "/peer.full");
      // A source that sets .org 0x8000 in a section starting at 0 gives a flat file with 0x8000
      // filler bytes in front, which are cut here. A file of 0x8003 bytes leaves 3; one of 0x8000
      // bytes or fewer leaves an empty string, which the callers catch by checking the size.
      bytes = full.size() > 0x8000 ? full.substr(0x8000) : "";
      return ::testing::AssertionSuccess();
    }
  }
  if (r.ExitCode != 0) return ::testing::AssertionFailure() << from << " failed:\n" << r.Output;
  // The flat files of pasmo and z80asm begin at the program's origin, so unlike the GNU as file
  // they need no cut.
  bytes = test::ReadFile(dir + "/peer.bin");
  return ::testing::AssertionSuccess();
}

// Runs the converter inside the test process, with dir as its working folder. Both out and err are
// replaced on each call, and the result is the exit code the tests check.
int Convert(const std::vector<std::string>& args, const std::string& dir, std::string& out, std::string& err) {
  std::ostringstream o, e;
  const int code = convert::ConvertEntry(args, dir, o, e);
  out = o.str();
  err = e.str();
  return code;
}

class Dialect : public ::testing::TestWithParam<TDialectCase> {};

TEST_P(Dialect, ConvertedProgramGivesThePeersBytes) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("the peer assemblers pasmo, z80asm and GNU as");
#else
  const TDialectCase& c = GetParam();
  test::TTempDir work;
  const TFiles fixture = test::ReadTree(ProgramsDir() + c.Folder);
  ASSERT_FALSE(fixture.empty());
  // The peer and the converter read the same copy. The peer's own outputs land beside it, which
  // does no harm because the checks below walk through fixture and not through the folder.
  for (const auto& [name, bytes] : fixture) work.Write(name, bytes);
  std::string peer;
  ASSERT_TRUE(PeerBytes(c, work.Path(), peer));
  ASSERT_FALSE(peer.empty());

  std::vector<std::string> args = {"--from", c.Folder};
  // These are the same NAME=VALUE strings that PeerBytes gives to pasmo. If the two sides got
  // different values, conditional parts of the program could differ and the byte comparison would
  // mean nothing.
  for (const auto& d : c.Defines) args.insert(args.end(), {"-D", d});
  args.insert(args.end(), {"-o", "out", c.Main});
  std::string out, err;
  EXPECT_EQ(Convert(args, work.Path(), out, err), 0) << out << err;
  EXPECT_EQ(err, "");
  // Refusals are part of the report in out, not of err, so an empty err alone does not show that
  // every line was converted.
  EXPECT_EQ(out.find("cannot convert"), std::string::npos) << out;

  TFiles converted = test::ReadTree(work.Path() + "/out");
  for (const auto& [name, bytes] : fixture)
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0) {
      // This has to stop the test before converted[name] is used: the index operator would add an
      // empty file under the missing name, and that file would then go into the runs below.
      ASSERT_TRUE(converted.count(name)) << name;
      EXPECT_TRUE(test::BytesEq(bytes, converted[name])) << name << " is copied as it is";
    }
  // The main file assembles cleanly where it was written...
  test::TRunOptions o;
  o.Args = {c.Main};
  const auto plain = test::RunTevo(converted, o);
  EXPECT_EQ(plain.ExitCode, 0) << plain.Out << plain.Err;
  EXPECT_EQ(test::ErrorLines(plain), "");
  // ...and gives the peer's bytes.
  converted["build.asm"] = std::string(" INCLUDE \"") + c.Main + "\"\n OUTPUT_BIN \"prog.bin\", $8000, $ - $8000\n";
  // The added build.asm includes the main file and then saves from $8000 with the length $ -
  // $8000. The length is taken after the include, so a program that ends at $8123 saves $123
  // bytes.
  o.Args = {"build.asm"};
  const auto built = test::RunTevo(converted, o);
  ASSERT_EQ(built.ExitCode, 0) << built.Out << built.Err;
  // An assertion, not an expectation, because Written.at throws when the file was not produced.
  ASSERT_TRUE(built.Written.count("prog.bin"));
  EXPECT_TRUE(test::BytesEq(peer, built.Written.at("prog.bin")));
#endif
}

// The last argument names each case after its folder, so a failure reads as pasmo, z80asm or gas
// instead of an index. GoogleTest accepts only letters, digits and underscores in such names,
// which limits what a new folder can be called.
INSTANTIATE_TEST_SUITE_P(Convert, Dialect,
                         ::testing::Values(TDialectCase{"pasmo", "main.asm", {"FLAG=3"}},
                                           TDialectCase{"z80asm", "main.asm", {}},
                                           TDialectCase{"gas", "main.s", {}}),
                         [](const ::testing::TestParamInfo<TDialectCase>& i) { return std::string(i.param.Folder); });

// One generated source: Head, then a line of Word and expression for each entry. Head must produce
// no bytes and each expression exactly one 16-bit item, because the test looks for expression i at
// byte 2 * i and counts source lines back from the end.
struct TExpressionTable {
  const char* From;
  const char* Head;  // origin, lab = 3, minus = -2, in the dialect's words
  const char* Word;  // the directive of a 16-bit item
  std::vector<const char*> Expressions;
};

// Expressions of each dialect, each one item of a 16-bit data list, keep
// their values: precedence, unary operators, truth values, 16-bit pasmo.
TEST(Convert, ExpressionsKeepTheirValues) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("the peer assemblers pasmo, z80asm and GNU as");
#else
  // Many entries give another value when operators are ranked or sized differently. In GNU as |
  // binds tighter than +, so 2*3|1+1 is (6|1)+1 = 8, while C's order gives 6|2 = 6. In pasmo's 16
  // bits minus is 0FFFEh, so minus/2 is 7FFFh, where a wider signed division would give -1, stored
  // as 0FFFFh.
  const TExpressionTable tables[] = {
      {"pasmo", " ORG 8000h\nlab EQU 3\nminus EQU -2\n", " DW ",
       {"1+2*3", "(1+2)*3", "10-4-3", "100/7/2", "2+3 AND 1", "1 OR 2 XOR 3", "6 AND 3 = 2", "1 SHL 2+1",
        "256 SHR 4 SHL 1", "-1+2", "-2*3", "NOT 0", "~5 AND 0FFh", "!0", "!5", "1 && 0", "2 || 0", "3 < 4",
        "4 <= 4", "5 > 6", "5 >= 5", "1 = 1", "1 != 1", "1 NE 2", "2 LT 3", "HIGH 1234h", "LOW 1234h+1",
        "1 ? 2 : 3", "0 ? 2 : 3", "(0-4)/2", "(0-1) MOD 10", "(0-2) SHR 1", "minus/2", "minus < 1",
        "minus = 0FFFEh", "7 % 4", "10 MOD 3", "'A'+1", "$-8000h", "lab*lab+1", "3 & 5 | 8", "1 OR 2 AND 3",
        "#10+&H10+%11+11b+17q+10o+0x10", "HIGH lab+256", "-lab*2", "1 && 0 || 1", "NOT lab = 3"}},
      {"z80asm", " org 0x8000\nlab: equ 3\nminus: equ -2\n", " dw ",
       {"1+2*3", "(1+2)*3", "10-4-3", "100/7/2", "2+3 & 1", "1 | 2 ^ 3", "6 & 3 == 2", "1 << 2+1",
        "256 >> 4 << 1", "-1+2", "-2*3", "~5 & 0xFF", "3 < 4", "4 <= 4", "5 > 6", "5 >= 5", "1 == 1", "1 = 1",
        "1 != 1", "1 ? 2 : 3", "0 ? 2 : 3", "(0-4)/2", "-7/2", "minus*3", "'A'+1", "$-0x8000", "3 & 5 | 8",
        "1 | 2 & 3", "010+0x10+&h10+%11+11b+17q+&o10", "-lab*2", "~lab"}},
      {"gas", " .org 0x8000\n .equ lab, 3\n .equ minus, -2\n", " .dw ",
       {"1+2*3", "(1+2)*3", "10-4-3", "100/7/2", "2+3 & 1", "1 | 2 ^ 3", "6 & 3 == 2", "1 << 2+1",
        "256 >> 4 << 1", "-1+2", "-2*3", "~5 & 0xFF", "!0", "!5", "1 && 0", "2 || 0", "3 < 4", "4 <= 4", "5 > 6",
        "5 >= 5", "1 == 1", "1 != 1", "1 <> 2", "(0-4)/2", "-7/2", "-7 % 2", "2*3&1", "2*3|1+1", "minus*3",
        "'A'+1", ".-0x8000", "3 & 5 | 8", "1 | 2 & 3", "010+0x10+0b11+0FFh+$10", "-lab*2", "1 < 2 + 3",
        "(1 < 2) + 3", "3 - 1 == 2", "4 < 5 & 1", "1 && 2 || 0 && 1", "6 & 3 << 1"}},
  };
  for (const TExpressionTable& t : tables) {
    test::TTempDir work;
    const std::string main = std::string(t.From) == "gas" ? "main.s" : "main.asm";
    std::string source = t.Head;
    for (const char* e : t.Expressions) source += std::string(t.Word) + e + "\n";
    work.Write(main, source);
    std::string peer;
    ASSERT_TRUE(PeerBytes(TDialectCase{t.From, main.c_str(), {}}, work.Path(), peer));
    // Two bytes per expression is what ties a result to its source line. An expression the peer
    // read as several items, or as none, would shift those after it, so the test stops here
    // instead of comparing the wrong pairs.
    ASSERT_EQ(peer.size(), 2 * t.Expressions.size()) << t.From;
    std::string out, err;
    ASSERT_EQ(Convert({"--from", t.From, "-o", "out", main}, work.Path(), out, err), 0) << out << err;
    TFiles converted = test::ReadTree(work.Path() + "/out");
    converted["build.asm"] = " INCLUDE \"" + main + "\"\n OUTPUT_BIN \"prog.bin\", $8000, $ - $8000\n";
    test::TRunOptions o;
    o.Args = {"build.asm"};
    const auto built = test::RunTevo(converted, o);
    ASSERT_EQ(built.ExitCode, 0) << t.From << "\n" << converted[main] << built.Err;
    const std::string bytes = built.Written.at("prog.bin");
    ASSERT_EQ(bytes.size(), peer.size()) << t.From;
    // The converted lines are collected only for the failure message. The converter may add lines
    // at the top, so the line of an expression is counted from the end: with 40 expressions in 44
    // lines, expression 0 is at index 4.
    std::istringstream lines(converted[main]);
    std::vector<std::string> written;
    for (std::string l; std::getline(lines, l);) written.push_back(l);
    for (size_t i = 0; i < t.Expressions.size(); ++i)
      EXPECT_EQ(bytes.substr(2 * i, 2), peer.substr(2 * i, 2))
          << t.From << ": " << t.Expressions[i] << " written as" << written[written.size() - t.Expressions.size() + i];
  }
#endif
}

// One line per kind of change, with its count; renamed keywords by name.
TEST(Convert, ReportsEachKindOfChange) {
  // The counts in the expected report belong to the files in the pasmo folder, and the one define
  // to the -D below. A change to that program usually means new numbers here too.
  test::TTempDir work;
  for (const auto& [name, bytes] : test::ReadTree(ProgramsDir() + "pasmo")) work.Write(name, bytes);
  std::string out, err;
  ASSERT_EQ(Convert({"--from", "pasmo", "-D", "FLAG=3", "-o", "out", "main.asm"}, work.Path(), out, err), 0);
  // The whole report is compared, so the wording and the order of its lines are fixed as well as
  // the counts.
  EXPECT_TRUE(test::TextEq(
      "tevo-convert: main.asm from pasmo to \"out\": 2 source files, 1 binary file\n"
      "  7 names that tevo reserves renamed: cos -> cos_, ent -> ent_, exp -> exp_, int -> int_, loop -> loop__, "
      "sin -> sin_, step -> step_ (a macro parameter)\n"
      "  3 && and || written with tevo's ! and bitwise operators\n"
      "  2 '..' texts in data written in double quotes\n"
      "  1 INCBIN written as IMPORT_BIN\n"
      "  1 LOCAL in macros dropped (tevo's macro labels are local to each expansion)\n"
      "  2 REPT blocks written as LOOP ... LEND\n"
      "  2 complements (NOT, ~) written as INV\n"
      "  1 defines given with -D written as EQU\n"
      "  2 dotted and other names tevo reads otherwise, renamed\n"
      "  4 labels without a colon (zoAllowFloatingLabels = 1 at the top)\n"
      "  4 macro definitions written as name MACRO (parameters)\n"
      "  6 macro invocations written as name(arguments)\n"
      "  6 operands of /, MOD, >> and comparisons cut to 16 bits, as pasmo computes\n"
      "  6 parentheses added for tevo's order of operators\n"
      "  9 truth values used as numbers negated (true is -1 there, 1 in tevo)\n",
      out));
  const std::string main = test::ReadFile(work.Path() + "/out/main.asm");
  // Searching backwards from position 0 can match only at the start, so this says that the setting
  // is the very first text of the main file. The report counts labels without a colon, which
  // depend on it.
  EXPECT_EQ(main.rfind("zoAllowFloatingLabels = 1", 0), 0u) << main;
  // The leading newline makes the define begin a line of its own, after the setting at the top.
  EXPECT_NE(main.find("\nFLAG EQU 3"), std::string::npos) << main;
  EXPECT_NE(test::ReadFile(work.Path() + "/out/inc/sub.asm").find("DW ent_, sub_x, sin_"), std::string::npos);
}

// Expected holds the refusal lines in the order of the report, each ending in a newline. The
// numbers in them count from 1 and are used again to look up the line in Source.
struct TRefusal {
  const char* From;
  const char* Source;    // main.asm
  const char* Expected;  // the report's refusal lines
};

// What cannot be written with the same meaning is reported, line by line,
// left as it was, and the exit code is 1.
TEST(Convert, RefusesWhatItCannotConvertSafely) {
  // 300 nested parentheses go past the depth the converter accepts, so it must answer with a
  // refusal. The string has to outlive the table below, which keeps only a pointer to its
  // characters.
  const std::string deep = " DB " + std::string(300, '(') + "1" + std::string(300, ')') + "\n";
  const TRefusal cases[] = {
      {"pasmo", "opt MACRO x\n IF NUL x\n DB x\n ENDIF\n ENDM\n opt\n",
       "main.asm:2: cannot convert: pasmo's NUL (tevo has no test of a macro argument or of a name)\n"
       "main.asm:6: cannot convert: the macro opt given 0 of its 1 arguments\n"},
      {"pasmo", "two MACRO a, b\n DB a, b\n ENDM\n two 1,,\n two 1, 2, 3\n",
       "main.asm:4: cannot convert: an empty argument of the macro two\n"
       "main.asm:5: cannot convert: the macro two given 3 of its 2 arguments\n"},
      {"pasmo", "mask MACRO v\n DB v AND 1\n ENDM\n mask 1+2\n mask 3\n",
       "main.asm:4: cannot convert: an argument with operators, given to the macro mask whose body combines it "
       "with operators tevo ranks otherwise\n"},
      {"pasmo", " IRP x, 1, 2\n DB x\n ENDM\n LD A,'abc'\n LOCAL here\n",
       "main.asm:1: cannot convert: the pasmo directive IRP\n"
       "main.asm:4: cannot convert: a text of 3 characters inside an expression: 'abc'\n"
       "main.asm:5: cannot convert: LOCAL outside a macro (tevo has no labels local to a block)\n"},
      {"pasmo", " INCLUDE \"nothere.asm\"\n REPT 2, i, 1\n ENDM\n INCLUDE \"part.asm\"\n DB 1\n",
       "main.asm:1: cannot convert: the file \"nothere.asm\" is not found\n"
       "main.asm:2: cannot convert: REPT with a start or a step for its variable\n"
       "part.asm:2: cannot convert: END in an included file (pasmo ends the whole program there, tevo only that "
       "file)\n"},
      {"z80asm", " db ?here\n seek 4\n",
       "main.asm:1: cannot convert: z80asm's ?label (tevo has no test of a name)\n"
       "main.asm:2: cannot convert: the z80asm directive seek\n"},
      {"pasmo", deep.c_str(),
       "main.asm:1: cannot convert: an expression nested too deeply\n"},
      {"gas", " .incbin \"part.asm\", 2\n", "main.asm:1: cannot convert: .incbin with more than the file's name\n"},
      {"gas", " .fill 3, 1, 0\n .macro m2 a=1\n .endm\n1: nop\n jr 1b\n",
       "main.asm:1: cannot convert: the GNU as directive .fill\n"
       "main.asm:2: cannot convert: a macro parameter with a default value or of another form\n"
       "main.asm:4: cannot convert: GNU as's numbered local label 1: (and its references 1b, 1f)\n"
       "main.asm:5: cannot convert: a reference to GNU as's numbered local label: 1b\n"},
  };
  for (const TRefusal& c : cases) {
    test::TTempDir work;
    work.Write("main.asm", c.Source);
    // Written for every case, though only some name it. Its END on the second line is what the
    // expected refusal at part.asm:2 points to.
    work.Write("part.asm", " DB 2\n END\n");
    std::string out, err;
    EXPECT_EQ(Convert({"--from", c.From, "-o", "out", "main.asm"}, work.Path(), out, err), 1) << c.Source;
    std::string refusals;
    // Only the refusal lines are picked out of the report, so a case need not list the other
    // changes made to its source.
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);)
      if (l.find(": cannot convert: ") != std::string::npos) refusals += l + "\n";
    EXPECT_TRUE(test::TextEq(c.Expected, refusals)) << c.Source;
    EXPECT_NE(out.find(" not converted; the lines are left as they were\n"), std::string::npos) << out;
    // The refused lines stay as they were.
    std::istringstream expected(c.Expected);
    std::string converted = test::ReadFile(work.Path() + "/out/main.asm");
    // With a newline in front, the first line can also be found as newline, text, newline.
    // Searching for whole lines keeps a line that was changed only at its start or end from
    // passing as untouched.
    converted.insert(converted.begin(), '\n');
    std::istringstream source(c.Source);
    std::vector<std::string> src;
    for (std::string l; std::getline(source, l);) src.push_back(l);
    for (std::string l; std::getline(expected, l);) {
      // Refusals in part.asm are skipped, since only the converted main.asm is loaded here.
      if (l.rfind("main.asm:", 0) != 0) continue;
      // For "main.asm:4: cannot convert..." the text after the first colon starts with 4,
      // std::stoul stops at the next colon, and subtracting 1 gives index 3 in src.
      const size_t n = std::stoul(l.substr(l.find(':') + 1)) - 1;
      EXPECT_NE(converted.find("\n" + src[n] + "\n"), std::string::npos) << src[n];
    }
  }
}

// Files are found from the folder the other assembler runs in (not next to
// the file naming them) and placed relative to the main file, a ".." step
// as "_up"; each is written once however often it is named.
TEST(Convert, FilesAreFoundAsTheOtherAssemblerFindsThem) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("the peer assembler pasmo");
#else
  test::TTempDir work;
  work.Write("src/game.asm", " ORG 8000h\n INCLUDE \"lib/util.asm\"\n INCBIN gfx/s.bin\n INCLUDE lib/util.asm\n");
  work.Write("lib/util.asm", " DB 1\n INCLUDE 'lib/more.asm'\n");
  work.Write("lib/more.asm", " DB 2\n");
  work.Write("src/lib/more.asm", " DB 3\n");  // next to the file naming it: not this one
  // The length is given explicitly because the first byte is zero; built from the bare literal,
  // the string would be empty.
  work.Write("gfx/s.bin", std::string("\x00\xFF\x7F", 3));
  std::string peer;
  ASSERT_TRUE(PeerBytes(TDialectCase{"pasmo", "src/game.asm", {}}, work.Path(), peer));
  std::string out, err;
  ASSERT_EQ(Convert({"--from", "pasmo", "-o", "out", "src/game.asm"}, work.Path(), out, err), 0) << out << err;
  TFiles converted = test::ReadTree(work.Path() + "/out");
  std::vector<std::string> names;
  for (const auto& [name, bytes] : converted) names.push_back(name);
  // The main file lies in src, so lib and gfx are one step up from it. The decoy src/lib/more.asm
  // would appear as lib/more.asm, and this exact list rules that out.
  EXPECT_EQ(names, (std::vector<std::string>{"_up/gfx/s.bin", "_up/lib/more.asm", "_up/lib/util.asm", "game.asm"}));
  converted["build.asm"] = " INCLUDE \"game.asm\"\n OUTPUT_BIN \"prog.bin\", $8000, $ - $8000\n";
  test::TRunOptions o;
  o.Args = {"build.asm"};
  const auto built = test::RunTevo(converted, o);
  ASSERT_TRUE(built.Written.count("prog.bin")) << built.Err;
  // The peer's bytes are 01 02, then 00 FF 7F, then 01 02 again: util.asm is written once but
  // still included twice.
  EXPECT_TRUE(test::BytesEq(peer, built.Written.at("prog.bin")));
#endif
}

// A name tevo reserves gets a new one that is no keyword, none of tevo's own
// names and no other name of the program, the same wherever it is used.
TEST(Convert, RenamesNamesTevoReserves) {
  test::TTempDir work;
  // The label loop cannot become loop_, because the next line already declares that name, so it
  // gets a second underscore. The converter therefore has to know names that come later than the
  // one it renames.
  work.Write("main.asm",
             "sin: DB 1\nloop: DB 2\nloop_: DB 3\nTevo_PC: DB 4\na.b: DB 5\n?x: DB 6\nzoStrict: DB 7\n"
             " INCLUDE \"part.asm\"\n");
  // Uses each label from a second file, so a renaming kept per file instead of for the whole
  // program would show up here.
  work.Write("part.asm", " DW sin, loop, loop_, Tevo_PC, a.b, ?x, zoStrict\n");
  std::string out, err;
  ASSERT_EQ(Convert({"--from", "pasmo", "-o", "out", "main.asm"}, work.Path(), out, err), 0) << out;
  EXPECT_TRUE(test::TextEq("sin_: DB 1\nloop__: DB 2\nloop_: DB 3\n_Tevo_PC: DB 4\na_b: DB 5\n_x: DB 6\n_zoStrict: DB 7\n"
                           " INCLUDE \"part.asm\"\n",
                           test::ReadFile(work.Path() + "/out/main.asm")));
  EXPECT_TRUE(test::TextEq(" DW sin_, loop__, loop_, _Tevo_PC, a_b, _x, _zoStrict\n",
                           test::ReadFile(work.Path() + "/out/part.asm")));
}

TEST(Convert, CommandLine) {
  // Err is the complete text expected in err. The mark <dir> in it stands for the temporary
  // folder, whose path is known only once the case runs.
  struct TCase {
    std::vector<std::string> Args;
    int Code;
    const char* Err;
  };
  const char* usage = "Usage: tevo-convert --from pasmo|z80asm|gas [-D NAME[=VALUE]]... [-I DIR]... -o OUTDIR MAIN\n";
  const TCase cases[] = {
      {{}, 1, usage},
      {{"--from", "pasmo", "main.asm"}, 1, usage},
      {{"--from", "sjasm", "-o", "out", "main.asm"}, 1, "tevo-convert: unknown assembler \"sjasm\" (pasmo, z80asm or gas)\n"},
      {{"--from", "pasmo", "-o", "out", "missing.asm"}, 1, "tevo-convert: cannot read \"missing.asm\"\n"},
      {{"--from", "pasmo", "-o", "."
        , "main.asm"}, 1, "tevo-convert: the output folder would overwrite \"<dir>/main.asm\"\n"},
  };
  for (const TCase& c : cases) {
    test::TTempDir work;
    work.Write("main.asm", " NOP\n");
    std::string out, err;
    EXPECT_EQ(Convert(c.Args, work.Path(), out, err), c.Code);
    std::string expected = test::HostPathsAfter(c.Err, "<dir>");
    const size_t at = expected.find("<dir>");
    // Only the first mark is replaced; the 5 is the length of "<dir>". Cases without the mark are
    // compared as written.
    if (at != std::string::npos) expected.replace(at, 5, work.Path());
    EXPECT_TRUE(test::TextEq(expected, err));
  }
  std::string out, err;
  // Asking for help is a success and prints to out, while the same usage text after wrong
  // arguments goes to err with code 1. No file is read, so the current folder will do.
  EXPECT_EQ(Convert({"--help"}, ".", out, err), 0);
  EXPECT_EQ(out, usage);
}

// The README's list of reserved words is the keyword table, word for word.
TEST(Convert, ReadmeListsEveryReservedWord) {
  const std::string readme = test::ReadFile(std::string(TEVO_SOURCE_DIR) + "/README.md");
  const size_t head = readme.find("### Reserved words");
  ASSERT_NE(head, std::string::npos);
  // The 8 skips the opening fence with its newline, so open is the first character of the list
  // itself.
  const size_t open = readme.find("```text\n", head) + 8;
  const size_t close = readme.find("```", open);
  std::set<std::string> listed, functionOnly, table, tableFunctionOnly;
  std::istringstream words(readme.substr(open, close - open));
  for (std::string w; words >> w;)
    if (w.back() != ':') listed.insert(w);
  const size_t fline = readme.find("Reserved only inside", close);
  const std::string fn = readme.substr(fline, readme.find('\n', fline) - fline);
  // Steps from one opening backtick to the next, past the closing one, so the line must keep its
  // backticks in pairs. With the opening one at 0 and the closing one at 4, the name is the 3
  // characters between them.
  for (size_t a = fn.find('`'); a != std::string::npos; a = fn.find('`', fn.find('`', a + 1) + 1))
    functionOnly.insert(fn.substr(a + 1, fn.find('`', a + 1) - a - 1));
  // This is quoted on the same line of the README but is not the name of a keyword, so it must not
  // take part in the comparison.
  functionOnly.erase("[[ ]]");
  TKeywordTable keywords;
  keywords.Build();
  for (size_t i = 0; i < keywords.EntryCount(); ++i) {
    const TTokenEntry& e = keywords.Entry(i);
    // Entries whose name changes when put in upper case are left out of both sets, so the README
    // is not expected to list them. The mask then decides whether a word belongs to the main list
    // or to the function-only line.
    if (e.Name != convert::Upper(e.Name)) continue;
    (e.TokenMask & kMaskAssembler ? table : tableFunctionOnly).insert(e.Name);
  }
  // Comparing sets fails both for a keyword the README lacks and for a listed word that is no
  // keyword; order and repetition do not matter.
  EXPECT_EQ(listed, table);
  EXPECT_EQ(functionOnly, tableFunctionOnly);
}

}  // namespace
}  // namespace tevo
