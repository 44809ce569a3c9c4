// User-defined functions in whole runs: definitions, calls from expressions
// and from statement level, parameter passing, the statement language and
// its failures. Results are checked by TEVOASSERT inside the program, so a
// wrong value fails the run and names the case.
#include <gtest/gtest.h>

#include "expr/UserFunctions.h"
#include "harness/Runner.h"

namespace tevo::test {
namespace {

// A small library the value cases call.
constexpr const char* kLibrary =
    "[[\n"
    "FUNCTION plus(a, b) { result = a + b }\n"
    "FUNCTION plus2(a, b) { RETURN a + b }\n"
    "FUNCTION fact(n) {\n"
    "  IF n <= 1 RETURN 1\n"
    "  RETURN n * fact(n - 1)\n"
    "}\n"
    "FUNCTION swap(VAR p, VAR q) { tmp = p  p = q  q = tmp  RETURN 0 }\n"
    "FUNCTION incr(VAR v) { v = v + 1  RETURN v }\n"
    "FUNCTION twice() { k = 5  incr(k)  incr(k)  RETURN k }\n"
    "FUNCTION twice2() { k = 5  dummy = incr(k)  dummy = incr(k)  RETURN k }\n"
    "FUNCTION sumto(n) BEGIN\n"
    "  i = 0  s = 0\n"
    "  WHILE i < n BEGIN\n"
    "    i = i + 1\n"
    "    s = s + i\n"
    "  END\n"
    "  RETURN s\n"
    "END\n"
    "FUNCTION down(n) { s = 0  REPEAT s = s * 10 + n  n = n - 1 UNTIL n = 0  RETURN s }\n"
    "FUNCTION sign(n) {\n"
    "  IF n < 0 RETURN -1\n"
    "  ELSE IF n = 0 RETURN 0\n"
    "  ELSE RETURN 1\n"
    "}\n"
    "FUNCTION seven() { WHILE 1 { RETURN 7 } }\n"
    "FUNCTION firstbig(n) { REPEAT n = n + 1  IF n > 20 RETURN n UNTIL 0 }\n"
    "FUNCTION typed(a integer, VAR b: word) { RETURN a }\n"
    "FUNCTION text(n) { RETURN \"n=\" + TOSTR(n) }\n"
    "FUNCTION half(n) { RETURN n / 2.0 }\n"
    "FUNCTION keep(n) { result = n  n = 99 }\n"
    "FUNCTION nested(n) { RETURN plus(fact(n), plus2(n, 1)) }\n"
    "FUNCTION bump() { STATIC counter  counter = counter + 1  RETURN counter }\n"
    "]]\n";

std::string Program(const std::string& body) { return std::string(kLibrary) + body; }

struct TValueCase {
  const char* Name;
  const char* Check;  // statements ending with the TEVOASSERT that must hold
};

TEST(UserFunctions, ValuesAndParameterPassing) {
  const TValueCase cases[] = {
      {"result node", " TEVOASSERT plus(2, 3) = 5"},
      {"RETURN", " TEVOASSERT plus2(2, 3) = 5"},
      {"recursion", " TEVOASSERT fact(10) = 3628800"},
      {"calls in arguments", " TEVOASSERT nested(4) = 29"},
      {"by reference to variables", "x1 = 1\ny1 = 2\nzz = swap(x1, y1)\n TEVOASSERT x1 = 2\n TEVOASSERT y1 = 1"},
      {"by reference to a local of the caller", " TEVOASSERT twice2() = 7"},
      {"value parameters are copies", "v1 = 3\nzz = keep(v1)\n TEVOASSERT v1 = 3\n TEVOASSERT keep(4) = 4"},
      {"WHILE", " TEVOASSERT sumto(10) = 55"},
      {"WHILE zero times", " TEVOASSERT sumto(0) = 0"},
      {"REPEAT", " TEVOASSERT down(3) = 321"},
      {"IF ELSE chains", " TEVOASSERT sign(-5) = -1\n TEVOASSERT sign(0) = 0\n TEVOASSERT sign(8) = 1"},
      {"RETURN ends WHILE", " TEVOASSERT seven() = 7"},
      {"RETURN ends REPEAT", " TEVOASSERT firstbig(3) = 21"},
      {"types after parameters are ignored", "w1 = 0\n TEVOASSERT typed(4, w1) = 4"},
      {"strings", " TEVOASSERT text(12) = \"n=12\""},
      {"floats", " TEVOASSERT half(5) = 2.5"},
      {"STATIC refers to the symbol", "counter = 0\nzz = bump()\nzz = bump()\n TEVOASSERT counter = 2"},
      {"call in a data list", " ORG 0x8000\n DB plus(1, 2), fact(3)\n TEVOASSERT $ = 0x8002"},
  };
  for (const TValueCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRunResult r = RunSource(Program(std::string(c.Check) + ", \"wrong\"\n"));
    EXPECT_EQ(0, r.ExitCode) << r.Err;
  }
  // The assertions can fail: a wrong expectation is reported.
  const TRunResult r = RunSource(Program(" TEVOASSERT plus(2, 3) = 6, \"wrong\"\n"));
  EXPECT_EQ(1, r.ExitCode);
  EXPECT_NE(std::string::npos, r.Err.find("error: wrong")) << r.Err;
}

TEST(UserFunctions, CallsPlantBytes) {
  const TRunResult r = RunSource(Program(
      " ORG 0x8000\n DB plus(2, 3), plus2(2, 3), fact(5)\n DW fact(7)\n OUTPUT_BIN \"out.bin\", 0x8000, 5\n"));
  ASSERT_EQ(0, r.ExitCode) << r.Err;
  EXPECT_TRUE(BytesEq(std::string("\x05\x05\x78\xB0\x13", 5), r.Written.at("out.bin")));
}

// In the function language a bare call is not a statement.
TEST(UserFunctions, BareCallInABodyIsASyntaxError) {
  const TRunResult r = RunSource(Program(" TEVOASSERT twice() = 7\n"));
  EXPECT_EQ(1, r.ExitCode);
  EXPECT_NE(std::string::npos, r.Err.find("main.asm:   10  : error: Syntax Error")) << r.Err;
}

TEST(UserFunctions, StatementLevelCallRunsTheBodyAndDropsTheResult) {
  const TRunResult r = RunSource(
      "[[\nFUNCTION hello(n) { PRINT \"hello \", n  RETURN 0 }\n]]\n"
      "  hello(3)\n"
      "lbl: hello(4)\n"
      " TEVOASSERT lbl = 0\n");
  EXPECT_EQ(0, r.ExitCode) << r.Err;
  EXPECT_TRUE(TextEq("Assembling: main.asm\nhello 3 \nhello 4 \nAssembled: main.asm\nNote: no file written: no output directive was assembled\n", r.Out));
}

// PRINT writes to standard output in the output pass only, once.
TEST(UserFunctions, PrintTexts) {
  const struct {
    const char* Statement;
    const char* Line;
  } cases[] = {
      {"PRINT 1, \"a\", 2.5", "1 a2.5 "},
      {"PRINTHEX 255", "000000FF "},
      {"PRINTHEX -1, \"x\"", "FFFFFFFF x"},
      {"TEVOPRINT \"n=\", 10", "n=10 "},
      {"TEVOPRINTHEX 16", "00000010 "},
      {"PRINT 1.0 / 3.0, 1.0e20", "0.333333333333333 1E20 "},
      {"STATIC never  PRINT \"a\", 1, never, 2", "[error]2 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Statement);
    const TRunResult r = RunSource(std::string("[[\nFUNCTION show() { ") + c.Statement +
                                   "  RETURN 0 }\n]]\nzz = show()\n");
    EXPECT_EQ(0, r.ExitCode) << r.Err;
    EXPECT_TRUE(TextEq(std::string("Assembling: main.asm\n") + c.Line + "\nAssembled: main.asm\nNote: no file written: no output directive was assembled\n", r.Out));
  }
}

// A statement passed over runs nothing: calls in it yield 0 without their body.
TEST(UserFunctions, PassedOverStatementsRunNothing) {
  const TRunResult r = RunSource(
      "[[\n"
      "FUNCTION noisy(n) { PRINT \"ran \", n  RETURN 1 }\n"
      "FUNCTION quiet() {\n"
      "  IF 0 { PRINT noisy(1) }\n"
      "  IF 1 x = 1 ELSE x = noisy(2)\n"
      "  WHILE noisy(3) = 5 { y = noisy(4) }\n"
      "  RETURN 2\n"
      "}\n"
      "]]\n"
      " TEVOASSERT quiet() = 2\n");
  EXPECT_EQ(0, r.ExitCode) << r.Err;
  EXPECT_TRUE(TextEq("Assembling: main.asm\nran 3 \nAssembled: main.asm\nNote: no file written: no output directive was assembled\n", r.Out));
}

struct TErrorCase {
  const char* Name;
  std::string Source;
  const char* Error;  // the first error line
};

TEST(UserFunctions, Failures) {
  const TErrorCase cases[] = {
      {"101 frames", "[[\nFUNCTION deep(n) { RETURN deep(n + 1) }\n]]\n DB deep(1)\n",
       "main.asm:    2  : error: Ran out of resources - endless loop?"},
      {"no parentheses", "[[\nFUNCTION one() { RETURN 1 }\n]]\n DB one\n",
       "main.asm:    4  : error: Ran out of resources - endless loop?"},
      {"empty body", "[[\nFUNCTION nothing() { }\n]]\n DB nothing()\n",
       "main.asm:    4  : error: Integer Expected"},
      {"THEN", "[[\nFUNCTION th(x) { IF x THEN y = 1  RETURN 1 }\n]]\n DB th(1)\n",
       "main.asm:    2  : error: Syntax Error"},
      {"repeated parameter", "[[\nFUNCTION rp(a, a) { RETURN 1 }\n]]\n",
       "main.asm:    2  : error: Parameter Duplicated"},
      {"parameter not a name", "[[\nFUNCTION np(1) { RETURN 1 }\n]]\n",
       "main.asm:    2  : error: I haven't implemented this yet, sorry :("},
      {"no name", "[[\nFUNCTION (a) { RETURN 1 }\n]]\n", "main.asm:    2  : error: Syntax Error"},
      {"no parameter list", "[[\nFUNCTION nl { RETURN 1 }\n]]\n", "main.asm:    2  : error: Syntax Error"},
      {"no body", "[[\nFUNCTION nb(a) RETURN 1\n]]\n", "main.asm:    2  : error: Syntax Error"},
      {"by reference to a constant", "[[\nFUNCTION rf(VAR a) { RETURN 1 }\n]]\n DB rf(5)\n",
       "main.asm:    4  : error: Syntax Error"},
      {"missing comma", "[[\nFUNCTION two(a, b) { RETURN 1 }\n]]\n DB two(1 2)\n",
       "main.asm:    4  : error: Syntax Error"},
      {"too many arguments", "[[\nFUNCTION two(a, b) { RETURN 1 }\n]]\n DB two(1, 2, 3)\n",
       "main.asm:    4  : error: Syntax Error"},
      {"condition not an integer", "[[\nFUNCTION ci() { IF \"s\" RETURN 1  RETURN 2 }\n]]\n DB ci()\n",
       "main.asm:    2  : error: Integer Expected"},
      {"assignment without =", "[[\nFUNCTION na() { x 5  RETURN 1 }\n]]\n DB na()\n",
       "main.asm:    2  : error: Syntax Error"},
      {"UNTIL out of place", "[[\nFUNCTION uo() { UNTIL 1 }\n]]\n DB uo()\n",
       "main.asm:    2  : error: Syntax Error"},
      {"STATIC still holding an error", "[[\nFUNCTION st() { STATIC fresh  fresh = fresh + 1  RETURN 1 }\n]]\n"
                                        " DB st()\n",
       "main.asm:    2  : error: Syntax Error"},
      {"endless WHILE", "[[\nFUNCTION spin() { n = 0  WHILE 1 { n = n + 1 } }\n]]\n DB spin()\n",
       "main.asm:    2  : error: Ran out of resources - endless loop?"},
      {"endless REPEAT", "[[\nFUNCTION spin() {\n REPEAT n = 1\n UNTIL 0 }\n]]\n DB spin()\n",
       "main.asm:    4  : error: Ran out of resources - endless loop?"},
      {"blocks nested too deep", "[[\nFUNCTION dp() {" + std::string(600, '{') + std::string(601, '}') +
                                     "\n]]\n DB dp()\n",
       "main.asm:    2  : error: Ran out of resources - endless loop?"},
  };
  for (const TErrorCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRunOptions options;
    options.Setup = [](TAssembler& ctx) { ctx.Functions.LoopLimit = 1000; };
    const TRunResult r = RunTevo({{"main.asm", c.Source}}, options);
    EXPECT_EQ(1, r.ExitCode);
    const std::string first = ErrorLines(r).substr(0, ErrorLines(r).find('\n'));
    EXPECT_EQ(c.Error, first) << r.Err;
  }
}

// The loop limit counts a loop's returns to its start within one call: a
// WHILE goes back after every round, a REPEAT after every round but its last.
// 99,999 returns finish; the 100,000th is taken for an endless loop.
TEST(UserFunctions, LoopLimitAtExactlyItsRounds) {
  ASSERT_EQ(100000, TUserFunctions::kMaxLoopIterations);
  const struct {
    const char* Name;
    const char* Loop;  // counts n up from 0
    int Result;        // 0: the endless-loop error
  } cases[] = {
      {"WHILE of 99,999 rounds", "WHILE n < 99999 { n = n + 1 }", 99999},
      {"WHILE of 100,000 rounds", "WHILE n < 100000 { n = n + 1 }", 0},
      {"REPEAT of 100,000 rounds", "REPEAT n = n + 1 UNTIL n = 100000", 100000},
      {"REPEAT of 100,001 rounds", "REPEAT n = n + 1 UNTIL n = 100001", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRunResult r = RunSource(std::string("[[\nFUNCTION count() { n = 0  ") + c.Loop +
                                   "  RETURN n }\n]]\ngot = count()\n TEVOASSERT got = " +
                                   std::to_string(c.Result) + "\n");
    if (c.Result != 0) {
      EXPECT_EQ(0, r.ExitCode) << r.Err;
    } else {
      EXPECT_EQ(1, r.ExitCode);
      EXPECT_EQ(0u, ErrorLines(r).find("main.asm:    2  : error: Ran out of resources - endless loop?\n")) << r.Err;
    }
  }
}

// An error stops the call: nothing after it in the body runs.
TEST(UserFunctions, AnErrorStopsTheCall) {
  const TRunResult r = RunSource(
      "[[\nFUNCTION half() {\n PRINT \"before\"\n x = 1 / 0\n PRINT \"after\"\n RETURN 1 }\n]]\n"
      " DB half()\n");
  EXPECT_EQ(1, r.ExitCode);
  EXPECT_EQ(std::string::npos, r.Out.find("after")) << r.Out;
  EXPECT_NE(std::string::npos, r.Err.find("main.asm:    4  : error: Divide By Zero")) << r.Err;
}

TEST(UserFunctions, UnclosedBodyIsFatal) {
  const TRunResult r = RunSource("[[\nFUNCTION open(a) {\n RETURN a\n");
  EXPECT_EQ(1, r.ExitCode);
  EXPECT_NE(std::string::npos, r.Err.find("main.asm:    2  : error: Missing a closing ENDIF,UNTIL")) << r.Err;
  EXPECT_NE(std::string::npos, r.Err.find("ABORTED!")) << r.Err;
}

// A hundred open calls work; the frames are free again after every call.
TEST(UserFunctions, HundredFramesAndTheirRelease) {
  const TRunResult r = RunSource(
      "[[\nFUNCTION depth(n) { IF n = 1 RETURN 1  RETURN 1 + depth(n - 1) }\n]]\n"
      " TEVOASSERT depth(100) = 100\n TEVOASSERT depth(100) + depth(100) = 200\n");
  EXPECT_EQ(0, r.ExitCode) << r.Err;
}

// A call inside an alias text: the body's line ends do not end the alias,
// which goes on after the call.
TEST(UserFunctions, CallInsideAnAlias) {
  const TRunResult r = RunSource(
      "[[\nFUNCTION one() {\n RETURN 1\n }\n]]\nval ALIAS one() + 1\n ORG 0x8000\n DB val, 3\n"
      " OUTPUT_BIN \"out.bin\", 0x8000, 2\n");
  ASSERT_EQ(0, r.ExitCode) << r.Err;
  EXPECT_TRUE(BytesEq("\x02\x03", r.Written.at("out.bin")));
}

}  // namespace
}  // namespace tevo::test
