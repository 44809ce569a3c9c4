// The miscellaneous directives: the printed and reported texts, assertions
// and overrides, prefixes, the value stack and the generator, TEVOSLEEP
// through a recording sleeper, TEVODATAFOLLOWS against the data-flow
// warning, the image marks, and the emulator directives' operand checks.
#include <gtest/gtest.h>

#include <vector>

#include "expr/TextFunctions.h"
#include "harness/PassFixture.h"
#include "harness/Runner.h"

namespace tevo::test {
namespace {

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". An empty text to look for would give the length of s plus one.
size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// The cases mark the limits of the format. At most 15 significant digits are kept and trailing
// zeros dropped; 0.00001 is still written plainly while 0.0000099 turns to 9.9E-6, and at the
// upper end 123456789012345 stays plain while 1e15 becomes 1E15.
TEST(GeneralFloat, Format) {
  const struct {
    long double Value;
    const char* Text;
  } cases[] = {
      {0.0L, "0"},         {2.5L, "2.5"},         {-2.5L, "-2.5"},      {100.0L, "100"},
      {1.0L / 3.0L, "0.333333333333333"},         {2.0L / 3.0L, "0.666666666666667"},
      {0.00001L, "0.00001"}, {0.0000099L, "9.9E-6"}, {1.5e-7L, "1.5E-7"},
      {123456789012345.0L, "123456789012345"},    {1e15L, "1E15"},      {1.25e20L, "1.25E20"},
      {-1e-10L, "-1E-10"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Text, GeneralFloat(c.Value)) << static_cast<double>(c.Value);
}

// TEVOPRINT writes its line to standard error in the output pass, once.
TEST(MiscDirectives, PrintTexts) {
  // A number is followed by one blank, a text is not, which is why most expected lines end in a
  // blank. Hexadecimal output has eight digits, so -1 shows as FFFFFFFF. A trailing comma adds
  // nothing, and a colon ends the list and starts the next statement.
  const struct {
    const char* Statement;
    const char* Line;
  } cases[] = {
      {" TEVOPRINT \"A=\", 10", "A=10 "},
      {" TEVOPRINTHEX 255", "000000FF "},
      {" TEVOPRINTHEX -1, \"h\"", "FFFFFFFF h"},
      {" TEVOPRINTROMAN 1994, 0", "MCMXCIV nihil "},
      {" TEVOPRINT 2.5, 1.0 / 3.0, -1", "2.5 0.333333333333333 -1 "},
      {" TEVOPRINT", ""},
      {" TEVOPRINT \"a\",", ""},
      {" TEVOPRINT \"pc \", $ : nop", "pc 0 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Statement);
    const TRunResult r = RunSource(std::string(c.Statement) + "\n");
    EXPECT_EQ(0, r.ExitCode) << r.Err;
    // The whole of standard error is compared, closing summary included, so a line printed in a
    // second pass would fail here.
    EXPECT_TRUE(TextEq(std::string(c.Line) + "\nnErrors = 0 nRedef = 0 nUndef = 0\n", r.Err));
  }
}

// An item of error type ends the list; what was built so far is written and
// whatever follows is read as further statements.
TEST(MiscDirectives, PrintStopsAtAnErrorValue) {
  // The function has an empty body, so its call yields no value. It stands last in the list here,
  // so nothing is left over to be misread and the run succeeds.
  const TRunResult r = RunSource("[[\nFUNCTION none() { }\n]]\n TEVOPRINT \"x\", 1, none()\n");
  EXPECT_EQ(0, r.ExitCode) << r.Err;
  EXPECT_EQ(1u, Count(r.Err, "x1 \n")) << r.Err;
  const TRunResult more = RunSource("[[\nFUNCTION none() { }\n]]\n TEVOPRINT \"x\", none(), 2\n");
  EXPECT_EQ("main.asm:    4  : error: Syntax Error", FirstErrorLine(more));
}

TEST(MiscDirectives, ReportedTexts) {
  // The rows cover default texts, operands of the wrong kind and indexes just outside their range.
  // Breakpoint index 15 and option 16 are refused here, while 14 and 15 are taken in
  // AcceptedEmulatorDirectives, so the two tests together fix both limits.
  const struct {
    const char* Source;
    const char* Error;
  } cases[] = {
      {" TEVOASSERT 0, \"bad\"\n", "main.asm:    1  : error: bad"},
      {" TEVOASSERT 1 = 2\n", "main.asm:    1  : error: Assertion failed!"},
      {" TEVOERROR \"oops \", 42\n", "main.asm:    1  : error: oops 42 "},
      {" TEVOERRORHEX \"v=\", 42\n", "main.asm:    1  : error: v=0000002A "},
      {" TEVOASSERT 1, 5\n", "main.asm:    1  : error: Syntax Error"},
      {" SETPREFIX 5\n", "main.asm:    1  : error: Syntax Error"},
      {" TEVOFONT\n", "main.asm:    1  : error: Not Yet Implemented"},
      {" TEVODATABREAKPOINT 15, 1\n", "main.asm:    1  : error: Range Error"},
      {" TEVODATABREAKPOINT -1, 1\n", "main.asm:    1  : error: Range Error"},
      {" TEVODATABREAKPOINT 0, \"text\"\n", "main.asm:    1  : error: Range Error"},
      {" TEVODATABREAKPOINT 1, 2.5\n", "main.asm:    1  : error: Syntax Error"},
      {" TEVOEMUOPT 16, 1\n", "main.asm:    1  : error: Range Error"},
      {" TEVOEMUOPT 3\n", "main.asm:    1  : error: Syntax Error"},
      {" TEVOMEM 1, 2\n", "main.asm:    1  : error: Syntax Error"},
      {" TEVOSPRITES 1\n", "main.asm:    1  : error: Syntax Error"},
      {" PROFILE 5\n", "main.asm:    1  : error: Syntax Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    const TRunResult r = RunSource(c.Source);
    EXPECT_EQ(1, r.ExitCode);
    // The comparison stops at the first error line, so further errors from the same source would
    // go unnoticed.
    EXPECT_EQ(c.Error, FirstErrorLine(r)) << r.Err;
  }
}

TEST(MiscDirectives, AcceptedEmulatorDirectives) {
  // One run takes all the lines, with indexes at their upper limits and optional operands both
  // given and left out. Success is judged by the exit code alone.
  const TRunResult r = RunSource(
      " TEVODATABREAKPOINT 1, \"watch\", 0x8000, 2\n"
      " TEVODATABREAKPOINT 14, 0x4000, 16\n"
      " TEVODATABREAKPOINT 0, 5\n"
      " TEVOEMUOPT 15, \"anything\"\n"
      " TEVOMEM 1, \"view\", 2, 3, 4, 5\n"
      " TEVOMEM 2\n"
      " TEVOSYNTAXHIGHLIGHT 1, 2, 3, 4, 5\n"
      " TEVOSPRITES \"a\", \"b\", 1, 2, 3, 4\n"
      " TEVOPALETTE \"Default\"\n"
      " TEVOPALETTE \"p\", \"RRRGGGBB\", 1, \"q\"\n"
      " TEVOASSERT 1, \"never shown\"\n");
  EXPECT_EQ(0, r.ExitCode) << r.Err;
}

TEST(MiscDirectives, BreakpointListHolds256) {
  TPassFixture f;
  std::string text;
  // The loop writes 257 statements with addresses 0 to 256, one more than the list holds, so the
  // last must be refused with an error and leave the 256 before it in place.
  for (int i = 0; i < 257; ++i) text += " TEVODATABREAKPOINT 1, " + std::to_string(i) + "\n";
  f.AssemblePass(text);
  EXPECT_EQ(256u, f.ctx.Misc.Breakpoints().size());
  EXPECT_EQ("Ran out of resources - endless loop?", f.ErrText());
  // Entries keep the order of the statements, so entry 5 comes from the line with address 5. Its
  // second operand is a number, which makes it an address and not a text.
  const TBreakpointDefn& b = f.ctx.Misc.Breakpoints()[5];
  EXPECT_TRUE(b.bHasAddr);
  EXPECT_FALSE(b.bHasText);
  EXPECT_EQ(5, b.Addr);
}

TEST(MiscDirectives, ErrorsFailTheRunAndOverrideClearsThem) {
  EXPECT_EQ(1, RunSource(" TEVOERROR \"stop\"\n").ExitCode);
  // The override stands after the error. The same TEVOERROR without it gives exit code 1 just
  // above, so the 0 expected here is the override's doing.
  const TRunResult r = RunSource(" TEVOERROR \"stop\"\n TEVOOVERRIDE 0, 0, 0\n");
  EXPECT_EQ(0, r.ExitCode) << r.Err;
  // Undefined symbols counted, then overridden.
  EXPECT_EQ(0, RunSource(" DW nowhere\n TEVOOVERRIDE 0, 0\n").ExitCode);
}

TEST(MiscDirectives, SetPrefix) {
  // The label port is defined under the prefix and is reachable as io.port, at address 0. The
  // empty prefix ends this, so plain keeps its bare name at address 1, after the first nop. The
  // last assertion checks that port alone was not defined as well.
  const TRunResult r = RunSource(
      " SETPREFIX \"io\"\nport: nop\n SETPREFIX \"\"\nplain: nop\n"
      " TEVOASSERT io.port = 0\n TEVOASSERT plain = 1\n TEVOASSERT DEF port = 0\n");
  EXPECT_EQ(0, r.ExitCode) << r.Err;
}

TEST(MiscDirectives, ValueStackAndGenerator) {
  // Both ways of pushing feed one stack, and the values come back in reverse: 3.5, "two", 1. Each
  // pass pops as much as it pushed, so nothing carries over. Giving the generator 5 a second time
  // must repeat the first number, r1.
  const TRunResult r = RunSource(
      " ZPUSH 1, \"two\"\n ZPUSH := 3.5\n"
      " TEVOASSERT ZPOP = 3.5\n TEVOASSERT ZPOP = \"two\"\n TEVOASSERT ZPOP = 1\n"
      " TEVORAND 5\nr1 = TEVORAND\n TEVORAND 5\n TEVOASSERT TEVORAND = r1\n");
  EXPECT_EQ(0, r.ExitCode) << r.Err;
  // The list runs from 0 to 256, which makes 257 values, and that many must not fit on the stack.
  std::string full = " ZPUSH 0";
  for (int i = 1; i < 257; ++i) full += ", " + std::to_string(i);
  EXPECT_EQ("main.asm:    1  : error: Out of stack resource", FirstErrorLine(RunSource(full + "\n")));
}

TEST(MiscDirectives, TevoRandGivesTheSameNumbersWhateverTheRunSeed) {
  // The number leaves the run through the exported symbol file, where the two runs can be
  // compared.
  const std::string src = " TEVORAND 77\nvalue = TEVORAND\n EXPORT_SYM \"s.sym\",$bc\n";
  TRunOptions a, b;
  a.Seed = 1;
  b.Seed = 2;
  const TRunResult ra = RunSource(src, a), rb = RunSource(src, b);
  ASSERT_EQ(0, ra.ExitCode) << ra.Err;
  EXPECT_EQ(ParseSymbolFile(ra.Written.at("s.sym")).at("value"), ParseSymbolFile(rb.Written.at("s.sym")).at("value"));
}

TEST(MiscDirectives, SleepIsCappedAndRunsInEveryPass) {
  std::vector<int32_t> waits;
  TRunOptions options;
  // The replacement sleeper records the wait instead of waiting, so the test takes no real time.
  // It holds a reference to waits, which must therefore outlive the run.
  options.Setup = [&waits](TAssembler& ctx) { ctx.Misc.Sleep = [&waits](int32_t ms) { waits.push_back(ms); }; };
  // 20000 is cut to 10000 and 3 goes through unchanged. Neither 0 nor -5 may reach the sleeper, so
  // each pass leaves exactly the pair 10000, 3.
  const TRunResult r = RunSource(" TEVOSLEEP 20000\n TEVOSLEEP 0\n TEVOSLEEP -5\n TEVOSLEEP 3\n", options);
  ASSERT_EQ(0, r.ExitCode) << r.Err;
  ASSERT_GE(waits.size(), 4u);  // two waits in each of at least two passes
  EXPECT_EQ(0u, waits.size() % 2);
  for (size_t i = 0; i < waits.size(); i += 2) {
    EXPECT_EQ(10000, waits[i]);
    EXPECT_EQ(3, waits[i + 1]);
  }
}

// A CALL to a listed address lets data follow without the flow warning,
// from the pass after the one that listed it.
TEST(MiscDirectives, DataFollowsSilencesTheFlowWarning) {
  const std::string body =
      " ORG 0x8000\n CALL show\n DB \"hi\", 0\n RET\nshow: RET\n";
  const TRunResult warned = RunSource(body);
  EXPECT_NE(std::string::npos, warned.Out.find("main.asm:    3  : warning:")) << warned.Out;
  // The directive is the last line, after the CALL it concerns. It lists show twice, among
  // addresses nothing calls, to check that neither repeats nor strangers disturb the match.
  const TRunResult quiet = RunSource(body + " TEVODATAFOLLOWS 0x1234, show, show, 0x4321\n");
  EXPECT_EQ(0, quiet.ExitCode) << quiet.Err;
  EXPECT_EQ(std::string::npos, quiet.Out.find("warning")) << quiet.Out;
}

TEST(MiscDirectives, DataFollowsListHolds255) {
  std::string full = " TEVODATAFOLLOWS 0";
  // The addresses 0 to 254 fill all 255 places. A further 7 is already listed and needs no place,
  // while 255 would be the 256th address and is refused.
  for (int i = 1; i < 255; ++i) full += ", " + std::to_string(i);
  EXPECT_EQ(0, RunSource(full + ", 7\n").ExitCode);  // 255 addresses, one repeated
  EXPECT_EQ("main.asm:    1  : error: Ran out of resources - endless loop?",
            FirstErrorLine(RunSource(full + ", 255\n")));
}

TEST(MiscDirectives, ProfileAndTimerMarks) {
  TPassFixture f;
  // The three nops lie at 0x8000 to 0x8002 and the flag is on for the middle one alone. The form
  // with two operands marks a range, 0x9000 to 0x9002, although no code is assembled there.
  f.AssemblePass(
      " ORG 0x8000\n nop\n PROFILE = 1\n nop\n PROFILE := 0\n nop\n PROFILE 0x9000, 3\n"
      " ORG 0xA000\n TEVOTIMERSTART 1\n TEVOTIMERSTOP 1\n TEVOTIMERSTART 2\n TEVOTIMERSTART 3\n"
      " nop\n TEVOTIMERSTOP 2\n");
  EXPECT_EQ("", f.err.str());
  const TMachine& m = f.ctx.Machine;
  auto profile = [&m](int32_t a) { return m.Image.CellProfile(m.MapAddress(a)); };
  auto timer = [&m](int32_t a) { return m.Image.CellTimer(m.MapAddress(a)); };
  EXPECT_EQ(0, profile(0x8000));
  EXPECT_EQ(1, profile(0x8001));
  EXPECT_EQ(0, profile(0x8002));
  EXPECT_EQ(1, profile(0x9000));
  EXPECT_EQ(1, profile(0x9002));
  EXPECT_EQ(0, profile(0x9003));
  // Marks made at one address add up: three bits, 112 in all, gather on the cell of the nop. The
  // stop after it falls on the next cell, 0xA001, with 128.
  EXPECT_EQ(16 + 32 + 64, timer(0xA000));
  EXPECT_EQ(128, timer(0xA001));
}

TEST(MiscDirectives, ImageMarksOnlyInTheFinalPass) {
  TPassFixture f;
  // These are the kinds of directive that leave marks in the test above; here the cells and the
  // profile flag must all stay 0.
  f.AssemblePass(" ORG 0x8000\n PROFILE 0x8000, 1\n TEVOTIMERSTART 1\n PROFILE = 1\n", 2, {}, false);
  const TMachine& m = f.ctx.Machine;
  EXPECT_EQ(0, m.Image.CellProfile(m.MapAddress(0x8000)));
  EXPECT_EQ(0, m.Image.CellTimer(m.MapAddress(0x8000)));
  EXPECT_EQ(0, m.ProfileFlag);
}

}  // namespace
}  // namespace tevo::test
