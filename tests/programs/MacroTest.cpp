// Macros end to end: definitions, argument reading and substitution, the
// label prefixes of expansions, mexit, the macro stack limit, invocations of
// names not defined yet, and the errors of each statement. Programs end with
// the output lines, so error line numbers are those of the source as written.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "harness/GnuAs.h"
#include "harness/PassFixture.h"
#include "harness/Runner.h"

namespace tevo::test {
namespace {

struct TBuilt {
  TRunResult Run;
  std::string Bin;                         // the bytes from address 0
  std::map<std::string, std::string> Sym;  // name -> value text of the symbol file
};

// Assembles from address 0 and reads back `length` bytes and the symbols.
TBuilt Build(const std::string& source, int length = 16) {
  TBuilt b;
  b.Run = RunSource(source + "\n  EXPORT_SYM \"s.sym\",$bc\n  OUTPUT_BIN \"o.bin\",0," + std::to_string(length) + "\n");
  if (b.Run.Written.count("o.bin")) b.Bin = b.Run.Written.at("o.bin");
  if (b.Run.Written.count("s.sym")) b.Sym = ParseSymbolFile(b.Run.Written.at("s.sym"));
  return b;
}

std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int x : v) s += static_cast<char>(x);
  return s;
}

std::string Padded(std::string s, size_t n = 16) {
  s.resize(n, '\0');
  return s;
}

TEST(Macros, ArgumentsStandInForTheirParameters) {
  const struct {
    const char* Source;
    std::string Expected;
  } cases[] = {
      // The edge case of the language description, and a parameter used twice.
      {"ldv MACRO (val)\n  LD A,val\n  MEND\n  ldv(5)\n", Bytes({0x3E, 5})},
      {"twice MACRO(val)\n  DB val,val+1\n  MEND\n  twice(7)\n", Bytes({7, 8})},
      // Parameters in order; an argument is text, read where it is used.
      {"pair MACRO(first, second)\n  DB second,first\n  MEND\n  pair(1+2, 4*5)\n", Bytes({20, 3})},
      {"put MACRO(reg, val)\n  LD reg,val\n  MEND\n  put(B, 9)\n  put(HL, $1234)\n",
       Bytes({0x06, 9, 0x21, 0x34, 0x12})},
      // Commas inside parentheses or braces belong to the argument.
      {"one MACRO(text)\n  DB text\n  MEND\n  one(TOHEX(255,4))\n", "00FF"},
      {"two MACRO(aa, bb)\n  DB bb\n  MEND\n  two({1,2}, 3)\n  two((4,5), 6)\n", Bytes({3, 6})},
      // A parameter is replaced only where its name stands as an identifier.
      {"sz MACRO(val)\n  DB \"val\",val\n  MEND\n  sz(1)\n", "val\x01"},
      // Keywords given as arguments compare as strings in the body.
      {"ishl MACRO(reg)\n  DB reg = \"hl\"\n  MEND\n  ishl(hl)\n  ishl(de)\n", Bytes({1, 0})},
      // A macro without parameters; code after the invocation on its line.
      {"nothing MACRO()\n  NOP\n  MEND\n  nothing() : DB 2\n", Bytes({0, 2})},
      // Arguments may name parameters of the enclosing invocation.
      {"inner MACRO(xx)\n  DB xx\n  MEND\nouter MACRO(yy)\n  inner(yy+1)\n  inner((yy))\n  MEND\n  outer(10)\n",
       Bytes({11, 10})},
      // An operand tried as "(" address ")" and read again as an expression
      // goes back over the argument text (the encoder rewinds to its mark).
      {"paren MACRO(val)\n  LD A,(val)+1\n  LD A,(val)\n  LD HL,(val*2)\n  MEND\n  paren(4)\n",
       Bytes({0x3E, 5, 0x3A, 4, 0, 0x2A, 8, 0})},
      // The README's notes: an argument is text; a label passed from inside a
      // procedure is found by its plain or its full name.
      {"twice MACRO (val)\n  DB val*2, (val)*2\n  MEND\n  twice(1+2)\n", Bytes({5, 6})},
      {"jump MACRO (dest)\n  JR dest\n  MEND\nmove PROC\nhere: NOP\n  jump(move.here)\n  jump(here)\n  jump(::top)\n"
       "  RET\n  PEND\ntop: NOP\n",
       Bytes({0x00, 0x18, 0xFD, 0x18, 0xFB, 0x18, 0x01, 0xC9, 0x00})},
      // A user function invoked as a statement runs, its result dropped.
      {"[[\nFUNCTION bump(VAR cell) { cell = cell + 1  RETURN 0 }\n]]\ncount = 1\n  bump(count)\n  bump(count)\n"
       "  DB count\n",
       Bytes({3})},
      // A macro used before its definition works from the second pass on.
      {"  early(3)\nearly MACRO(val)\n  DB val\n  MEND\n", Bytes({3})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    const TBuilt b = Build(c.Source);
    ASSERT_EQ(b.Run.ExitCode, 0) << b.Run.Err;
    EXPECT_TRUE(BytesEq(Padded(c.Expected), b.Bin));
  }
}

// A name given as an argument is looked up in the scope of the invocation,
// also when the argument is the name alone: the ")" after it ends the
// argument before the name is looked up.
TEST(Macros, NamePassedAsArgumentIsFoundInTheInvocationScope) {
  const char* kPut = "put MACRO(dest)\n  DW dest\n  MEND\n";
  const struct {
    const char* Source;
    std::string Expected;
  } cases[] = {
      {"top: NOP\n  put(top)\n", Bytes({0, 0, 0})},
      {"main: NOP\n@loc: NOP\n  put(@loc)\n", Bytes({0, 0, 1, 0})},
      // Inside a procedure: the plain name (before a global of the same
      // name), with an operator after it, ::name and ^^name.
      {"move PROC\nhere: NOP\n  put(here)\n  put(here+0)\n  put(::here)\n  put(^^here)\n  RET\n  PEND\nhere: NOP\n",
       Bytes({0, 0, 0, 0, 0, 10, 0, 10, 0, 0xC9, 0})},
      {"move PROC\nhere: NOP\n  put(LABEL(\"here\"))\n  RET\n  PEND\n", Bytes({0, 0, 0, 0xC9})},
      // Two procedures deep, and ^^ for the enclosing one.
      {"move PROC\ninner PROC\nhere: NOP\n  put(here)\n  put(^^here)\n  RET\n  PEND\nhere: RET\n  PEND\n",
       Bytes({0, 0, 0, 6, 0, 0xC9, 0xC9})},
      // Passed on through a second invocation, and through two.
      {"outer MACRO(ww)\n  put(ww)\n  MEND\nmove PROC\nhere: NOP\n  outer(here)\n  RET\n  PEND\n",
       Bytes({0, 0, 0, 0xC9})},
      {"outer MACRO(ww)\n  put(ww)\n  MEND\nfar MACRO(xx)\n  outer(xx)\n  MEND\nmove PROC\n  NOP\nhere: NOP\n"
       "  far(here)\n  RET\n  PEND\n",
       Bytes({0, 0, 1, 0, 0xC9})},
      // A label of the body named like the argument does not hide it.
      {"lbl MACRO(dest)\nhere: DW dest\n  MEND\nmove PROC\n  NOP\nhere: NOP\n  lbl(here)\n  RET\n  PEND\n",
       Bytes({0, 0, 1, 0, 0xC9})},
      // A variable passed by reference to a function, from a macro in a procedure.
      {"[[\nFUNCTION bump(VAR cell) { cell = cell + 1  RETURN 0 }\n]]\nbm MACRO(dest)\n  bump(dest)\n  MEND\n"
       "move PROC\ncount = 1\n  bm(count)\n  DB count\n  RET\n  PEND\n",
       Bytes({2, 0xC9})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    const TBuilt b = Build(std::string(kPut) + c.Source);
    EXPECT_EQ(b.Run.ExitCode, 0) << b.Run.Err;
    EXPECT_TRUE(BytesEq(Padded(c.Expected), b.Bin));
  }
}

// Each expansion prefixes its labels with the macro name and the scope
// counter; mexit names the end of the expansion.
TEST(Macros, LabelsOfAnExpansionAreItsOwn) {
  const TBuilt b = Build(
      "wait MACRO(count)\n"
      "lp: LD B,count\n"
      "  DJNZ lp\n"
      "  JR mexit\n"
      "  MEND\n"
      "  wait(1)\n"
      "  wait(2)\n"
      "nest MACRO()\n"
      "here: wait(3)\n"
      "  MEND\n"
      "  nest()\n");
  ASSERT_EQ(b.Run.ExitCode, 0) << b.Run.Err;
  EXPECT_EQ(b.Sym.at("wait[000000].lp"), "$0000");
  EXPECT_EQ(b.Sym.at("wait[000001].lp"), "$0006");
  EXPECT_EQ(b.Sym.at("nest[000002].here"), "$000C");
  EXPECT_EQ(b.Sym.at("nest[000002].wait[000003].lp"), "$000C");
  EXPECT_EQ(b.Sym.at("wait[000001].mexit"), "$000C");
  EXPECT_TRUE(BytesEq(Padded(Bytes({0x06, 1, 0x10, 0xFC, 0x18, 0x00, 0x06, 2, 0x10, 0xFC, 0x18, 0x00, 0x06, 3,
                                    0x10, 0xFC}),
                             16),
                      b.Bin));
}

// "cnt = cnt + 1" in a body defines the variable under the body's prefix.
// Until that assignment has run in the current pass, "cnt" is the outer
// variable, not what the prefixed one held at the end of the pass before:
// the bytes are the same however many passes the program needs.
TEST(Macros, VariableCountedInABodyDoesNotCountPasses) {
  const struct {
    const char* Source;
    std::string Expected;
  } cases[] = {
      {"cnt = 0\nmm MACRO ()\ncnt = cnt + 1\n  DB cnt\n  MEND\n  mm()\n  mm()\n", Bytes({1, 1})},
      // Read once before and once after the assignment in the same expansion.
      {"cnt = 5\nmm MACRO ()\n  LOOP 2\n  DB cnt\ncnt = cnt + 1\n  LEND\n  MEND\n  mm()\n", Bytes({5, 6})},
      // The loop variable is found the same way.
      {"ii = 0\nmm MACRO ()\n  LOOP 2, ii\n  DB ii\n  LEND\nii = 7\n  MEND\n  mm()\n  DB ii\n", Bytes({0, 1, 1})},
      {"cnt = 0\npp PROC\ncnt = cnt + 1\n  DB cnt\n  RET\n  PEND\n", Bytes({1, 0xC9})},
      {"cnt = 0\n  {\ncnt = cnt + 2\n  DB cnt\n  }\n  DB cnt\n", Bytes({2, 0})},
      // A by-reference argument of a user function.
      {"[[\nFUNCTION bump(VAR cell) { cell = cell + 1  RETURN 0 }\n]]\ncnt = 0\npp PROC\n  bump(cnt)\ncnt = cnt + 10\n"
       "  DB cnt\n  PEND\n  DB cnt\n",
       Bytes({11, 1})},
      // A variable assigned only after its use in the body is still read
      // from the pass before, as a forward reference is.
      {"mm MACRO ()\n  DB late\nlate = 3\n  MEND\n  mm()\n", Bytes({3})},
  };
  // A chain of forward references that takes several more passes to settle.
  const std::string slow = "s1 EQU s2\ns2 EQU s3\ns3 EQU s4\ns4 EQU s5\ns5 EQU 1\n";
  for (const auto& c : cases) {
    for (const std::string& head : {std::string(), slow}) {
      const TBuilt b = Build(head + c.Source);
      ASSERT_EQ(b.Run.ExitCode, 0) << head + c.Source << b.Run.Err;
      EXPECT_TRUE(BytesEq(Padded(c.Expected), b.Bin)) << head + c.Source;
    }
  }
}

// A label on the invocation line is bound before the expansion and keeps the
// caller's scope; the caller's labels after the expansion are unprefixed again.
TEST(Macros, CallerScopeComesBack) {
  const TBuilt b = Build(
      "  ORG 0\n"
      "emit MACRO()\n"
      "inside: NOP\n"
      "  MEND\n"
      "start: emit()\n"
      "after: NOP\n");
  ASSERT_EQ(b.Run.ExitCode, 0) << b.Run.Err;
  EXPECT_EQ(b.Sym.at("start"), "$0000");
  EXPECT_EQ(b.Sym.at("emit[000000].inside"), "$0000");
  EXPECT_EQ(b.Sym.at("after"), "$0001");
}

TEST(Macros, Errors) {
  const struct {
    const char* Source;
    const char* Errors;
  } cases[] = {
      {"one MACRO(val)\n  DB val\n  MEND\n  one(1,2)\n", "main.asm:    4  : error: Too Many Parameters\n"},
      {"one MACRO(val)\n  DB val\n  MEND\n  one()\n", "main.asm:    4  : error: Syntax Error\n"},
      {"one MACRO(val)\n  DB val\n  MEND\n  one(1,)\n", "main.asm:    4  : error: Too Many Parameters\n"},
      {"two MACRO(aa,bb)\n  DB aa\n  MEND\n  two(1)\n", "main.asm:    4  : error: Not Enough Parameters\n"},
      {"two MACRO(aa,bb)\n  DB aa\n  MEND\n  two(,1)\n", "main.asm:    4  : error: Syntax Error\n"},
      {"two MACRO(aa,bb)\n  DB aa\n  MEND\n  two(1,2\n", "main.asm:    4  : error: Syntax Error\n"},
      {"none MACRO()\n  NOP\n  MEND\n  none(1)\n", "main.asm:    4  : error: Too Many Parameters\n"},
      {"lab: NOP\n  lab(1)\n", "main.asm:    2  : error: Syntax Error\n"},
      {"  missing(1, (2), {3})\n", "main.asm:    1  : error: Missing Macro Definition\n"},
      {"  NOP\n  MEND\n", "main.asm:    2  : error: Syntax Error\n"},
      {"  MACRO(val)\n", "main.asm:    1  : error: Syntax Error\n"},
      {"nopar MACRO\n", "main.asm:    1  : error: Syntax Error\n"},
      // The body of a faulty definition is still read over, never assembled.
      {"twin MACRO(val, val)\n  DB val\n  MEND\n", "main.asm:    1  : error: Parameter Duplicated\n"},
      {"bad MACRO(5)\n  NOP\n  MEND\n", "main.asm:    1  : error: I haven't implemented this yet, sorry :(\n"},
      {"bad MACRO(val\n  NOP\n  MEND\n", "main.asm:    1  : error: Syntax Error\n"},
      {"pr PROC\ninm MACRO()\n  MEND\n  RET\n  PEND\n",
       "main.asm:    2  : error: Nesting Error - can't nest procedure or macro definitions, sorry\n"
       "main.asm:    3  : error: Syntax Error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    const TBuilt b = Build(c.Source);
    EXPECT_EQ(b.Run.ExitCode, 1);
    EXPECT_TRUE(TextEq(c.Errors, ErrorLines(b.Run)));
  }
}

// An error on a body line belongs to that expansion: the same body line in a
// later expansion is a new statement and assembles, its operands read, so no
// further errors appear and the addresses stay right (the assertion at the
// end checks them). Only the first error of a line is printed; a range error
// still plants its instruction.
TEST(Macros, ErrorInOneExpansionLeavesTheNextAlone) {
  const struct {
    const char* Source;
    int Size;
    const char* Errors;
  } cases[] = {
      {"ldv MACRO(val)\n  LD A,val\n  MEND\n  ldv(undefined_x)\n  ldv(5)\n  ldv(6)\n", 4,
       "main.asm:    2  : error: Label Not Found : \"undefined_x\"\n"},
      {"ldv MACRO(val)\n  LD A,val\n  MEND\n  ldv(300)\n  ldv(5)\n", 4, "main.asm:    2  : error: Range Error\n"},
      {"ixput MACRO(val)\n  LD (IX+val),A\n  MEND\n  ixput(200)\n  ixput(1)\n  ixput(2)\n", 9,
       "main.asm:    2  : error: Range Error\n"},
      // Two errors in one expansion: the first is printed, the second dropped.
      {"two MACRO(val)\n  LD A,val : LD B,(val\n  MEND\n  two(300)\n  two(7)\n", 4,
       "main.asm:    2  : error: Range Error\n"},
      // The statement after a range error on the same line is assembled.
      {"  LD A,300 : LD B,1\n  NOP\n", 5, "main.asm:    1  : error: Range Error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    const TRunResult r = RunSource(c.Source + std::string("  TEVOASSERT $ = ") + std::to_string(c.Size) + "\n");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(TextEq(c.Errors, ErrorLines(r)));
  }
}

// The body is read over counting MACRO and MEND, in block comments too; a
// body that never ends is fatal at the definition.
TEST(Macros, BodyWithoutMendIsFatalAtTheDefinition) {
  const char* kFatal =
      "main.asm:    2  : error: Missing a closing ENDIF,UNTIL,LEND,WEND, or whatever... or you might be trying "
      "to use a reserved word (like loop) as a label?\nABORTED!\n";
  for (const char* source : {"  NOP\nlong MACRO(val)\n  DB val\n", "  NOP\nlong MACRO()\n  /* MACRO */\n  MEND\n"}) {
    SCOPED_TRACE(source);
    const TRunResult r = RunSource(source);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(TextEq(kFatal, r.Err));
  }
}

// The macro stack holds 250 open invocations: a chain 250 deep assembles,
// one deeper, and a macro that invokes itself, end in the fatal error.
TEST(Macros, StackLimit) {
  const auto chain = [](int depth) {
    std::string s;
    for (int i = 1; i <= depth; ++i) {
      s += "lvl" + std::to_string(i) + " MACRO()\n";
      if (i < depth) s += "  lvl" + std::to_string(i + 1) + "()\n";
      else s += "  DB 42\n";
      s += "  MEND\n";
    }
    return s + "  lvl1()\n";
  };
  const TBuilt deep = Build(chain(250), 1);
  ASSERT_EQ(deep.Run.ExitCode, 0) << deep.Run.Err;
  EXPECT_TRUE(BytesEq("\x2A", deep.Bin));
  const TRunResult tooDeep = RunSource(chain(251));
  EXPECT_EQ(tooDeep.ExitCode, 1);
  EXPECT_TRUE(TextEq("main.asm:  749  : error: Ran out of resources - endless loop?\nABORTED!\n", tooDeep.Err));
  const TRunResult forever = RunSource("self MACRO(val)\n  DB val\n  self(val+1)\n  MEND\n  self(0)\n");
  EXPECT_EQ(forever.ExitCode, 1);
  EXPECT_TRUE(TextEq("main.asm:    3  : error: Ran out of resources - endless loop?\nABORTED!\n", forever.Err));
}

// An invocation still open when the text ends is reported at its line.
TEST(Macros, ExpansionOpenAtTheEndOfThePass) {
  const TRunResult r = RunSource("stop MACRO()\n  NOP\n  END\n  MEND\n\n  stop()\n");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(TextEq("main.asm:    6  : error: Missing a closing ENDIF,UNTIL,LEND,WEND, or whatever... or you "
                     "might be trying to use a reserved word (like loop) as a label?\n",
                     ErrorLines(r)));
}

// An invocation of a name not defined anywhere is reported only in the final
// pass, once; the text in its parentheses is passed over.
TEST(Macros, MissingDefinitionIsReportedOnce) {
  const TRunResult r = RunSource("  undefined((1,2), {3}) : NOP\n  also()\n");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(TextEq("main.asm:    1  : error: Missing Macro Definition\n"
                     "main.asm:    2  : error: Missing Macro Definition\n"
                     "nErrors = 2 nRedef = 0 nUndef = 0\n",
                     r.Err));
}

// A REPT inside a body may end with ENDM: the definition's scan follows the
// body's REPT and LOOP blocks, so that ENDM closes the REPT, not the
// definition, and the expansion repeats it.
TEST(Macros, ReptEndedByEndmInsideABody) {
  const struct {
    const char* Source;
    std::string Expected;
  } cases[] = {
      {"mm MACRO(val)\n  REPT 2\n  DB val\n  ENDM\n  DB 9\n  MEND\n  mm(1)\n  mm(2)\n",
       Bytes({1, 1, 9, 2, 2, 9})},
      {"mm MACRO(val)\n  REPT 2\n  DB val\n  LEND\n  DB 9\n  ENDM\n  mm(3)\n", Bytes({3, 3, 9})},
      {"mm MACRO(val)\n  LOOP 2\n  REPT 2\n  DB val\n  ENDMACRO\n  DB 8\n  LEND\n  MEND\n  mm(4)\n",
       Bytes({4, 4, 8, 4, 4, 8})},
      {"mm MACRO(val)\n  REPT 2\n  REPT 2, idx\n  DB val+idx\n  ENDM\n  ENDM\n  MEND\n  mm(5)\n",
       Bytes({5, 6, 5, 6})},
      {"mm MACRO(val)\n  REPT 0\n  DB 7\n  ENDM\n  DB val\n  MEND\n  mm(6)\n  DB 1\n", Bytes({6, 1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    const TBuilt b = Build(c.Source, static_cast<int>(c.Expected.size()));
    EXPECT_EQ(b.Run.ExitCode, 0) << b.Run.Err;
    EXPECT_TRUE(BytesEq(c.Expected, b.Bin));
  }
}

// A paste that names no keyword is reported at its own line, not at the
// statement before it; the rest of that line goes, and the pass goes on: the
// body's next line, the next expansion and the lines after it assemble.
TEST(Macros, PasteNamingNoKeywordIsReportedAtItsLine) {
  const struct {
    const char* Arg;
    const char* Error;
  } cases[] = {
      {"\"nosuch\"", "Syntax Error"},
      {"5", "Syntax Error"},
      {"\"Nop\"", "Syntax Error"},
      // The expression's own error is the paste line's one error.
      {"nowhere", "Label Not Found : \"nowhere\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arg);
    TPassFixture f;
    f.AssemblePass(" ORG $8000\npaste MACRO(op)\n NOP\n \\op : DB 1\n DB 7\n MEND\n paste(" + std::string(c.Arg) +
                   ")\n paste(\"scf\")\n DB 9\n",
                   3);  // a pass that reports names not found
    EXPECT_TRUE(TextEq("main.asm:    4  : error: " + std::string(c.Error) + "\n", f.err.str()));
    EXPECT_FALSE(f.ctx.Pass.bAbort);
    std::string bytes;
    for (int32_t a = 0x8000; a < 0x8007; ++a)
      bytes += static_cast<char>(f.ctx.Machine.Image.CellValue(f.ctx.Machine.MapAddress(a)));
    EXPECT_TRUE(BytesEq(Bytes({0x00, 0x07, 0x00, 0x37, 0x01, 0x07, 0x09}), bytes));
    EXPECT_EQ(f.ctx.Machine.Segments.Current().SegPC, 0x8007);
  }
}

// Bytes planted by an expansion are listed at the invocation's line.
TEST(Macros, ExpansionBytesBelongToTheInvocationLine) {
  const TRunResult r = RunSource(
      "  OUTPUT_LIST \"l.lst\"\nbyte MACRO(val)\n  DB val\n  MEND\n  byte(7)\n  byte(8)\n  DB 9\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string& lst = r.Written.at("l.lst");
  for (const char* line : {"1E0000 07            byte(7)\r\n", "1E0001 08            byte(8)\r\n", "1E0002 09            DB 9\r\n"})
    EXPECT_NE(lst.find(line), std::string::npos) << line << lst;
}

// The bundled example (macros, a procedure, a structure, MALIGN) gives the
// bytes GNU as gives for the same program written with its own macros.
TEST(Macros, ExampleMatchesGnuAs) {
  TEVO_REQUIRE_GNU_AS();
  const std::string source = ReadFile(std::string(TEVO_SOURCE_DIR) + "/examples/macros.asm");
  TRunOptions o;
  o.Args = {"macros.asm"};
  const TRunResult r = RunTevo({{"macros.asm", source}}, o);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out.find("warning"), std::string::npos) << r.Out;
  const TGnuAsProgram gnu = AssembleWithGnuAs(
      " org 0x8000\n"
      ".macro border colour\n ld a,\\colour\n out (254),a\n.endm\n"
      ".macro fillmem addr, len, value\n ld hl,\\addr\n ld de,\\addr+1\n ld bc,\\len-1\n ld (hl),\\value\n ldir\n"
      ".endm\n"
      "sprite_x equ 0\nsprite_y equ 1\nsprite_dir equ 2\nsize equ 3\n"
      "start: fillmem 0x4000, 6144, 0\n fillmem 0x5800, 768, 0x38\n border 1\n"
      " ld ix,sprites\n ld b,2\nagain: call move\n ld de,size\n add ix,de\n djnz again\n ret\n"
      "move: ld a,(ix+sprite_dir)\n ld hl,steps\n add a,l\n ld l,a\n ld a,(ix+sprite_x)\n add a,(hl)\n"
      " ld (ix+sprite_x),a\n cp 200\n jr c,move_pexit\n ld (ix+sprite_x),0\nmove_pexit: ret\n"
      "steps: defb 1, -1, 2, -2\nsprites: defb 10, 20, 0\n defb 30, 40, 3\n",
      0x8000);
  ASSERT_TRUE(gnu.Ok) << gnu.Messages;
  EXPECT_TRUE(BytesEq(gnu.Bytes, r.Written.at("macros.bin")));
}

// A program that mixes macros with conditionals, loops, a procedure and a
// MALIGN block gives the bytes GNU as gives for it written out.
TEST(Macros, ProgramWithLoopsAndConditionalsMatchesGnuAs) {
  TEVO_REQUIRE_GNU_AS();
  const TRunResult r = RunSource(
      "        ORG     $8000\n"
      "fillpat MACRO   (addr, n, val)\n"
      "        LD      HL,addr\n"
      "        LD      B,n\n"
      "lp:     LD      (HL),val\n"
      "        INC     HL\n"
      "        DJNZ    lp\n"
      "        MEND\n"
      "setreg  MACRO   (reg, val)\n"
      "        IF reg = \"a\"\n"
      "        LD      A,val\n"
      "        ELSE\n"
      "        LD      reg,(val)+1\n"
      "        ENDIF\n"
      "        MEND\n"
      "start:  fillpat ($4000, 32, $FF)\n"
      "        fillpat ($4100, 16, 0)\n"
      "        setreg  (a, 5)\n"
      "        setreg  (b, 6)\n"
      "        REPT    3\n"
      "        setreg  (c, 7)\n"
      "        LEND\n"
      "        CALL    work\n"
      "        RET\n"
      "work    PROC\n"
      "        FOR     idx = 1 TO 3\n"
      "        setreg  (a, idx*2)\n"
      "        NEXT\n"
      "        RETP\n"
      "        MALIGN  256, 0\n"
      "table:  DS      8, $AA\n"
      "        MALIGNED\n"
      "finish:\n"
      "        OUTPUT_BIN \"real.bin\", start, finish-start\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const TGnuAsProgram gnu = AssembleWithGnuAs(
      " org 0x8000\n"
      " ld hl,0x4000\n ld b,32\n1: ld (hl),0xff\n inc hl\n djnz 1b\n"
      " ld hl,0x4100\n ld b,16\n1: ld (hl),0\n inc hl\n djnz 1b\n"
      " ld a,5\n ld b,7\n .rept 3\n ld c,8\n .endr\n call work\n ret\n"
      "work: ld a,2\n ld a,4\n ld a,6\n ret\n"
      " .rept 8\n defb 0xaa\n .endr\n",
      0x8000);
  ASSERT_TRUE(gnu.Ok) << gnu.Messages;
  EXPECT_TRUE(BytesEq(gnu.Bytes, r.Written.at("real.bin")));
}

}  // namespace
}  // namespace tevo::test
