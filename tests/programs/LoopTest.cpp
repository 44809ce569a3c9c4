// Loops end to end: LOOP/DUP, REPT, REPEAT/UNTIL, WHILE/WEND and FOR/NEXT
// over integers, floats and string slices, loop variables, bodies that run
// zero times, the stacks' limits, the end-of-pass check of every stack in
// its order, and a loop that never ends being interrupted.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <string>
#include <thread>

#include "harness/GnuAs.h"
#include "harness/Host.h"
#include "harness/Runner.h"

namespace tevo::test {
namespace {

using namespace std::string_literals;

constexpr const char* kMissingClose =
    "Missing a closing ENDIF,UNTIL,LEND,WEND, or whatever... or you might be trying to use a reserved word (like "
    "loop) as a label?";

std::string At(int line, const std::string& text) {
  char num[16];
  std::snprintf(num, sizeof num, "%5d", line);
  return "main.asm:"s + num + "  : error: " + text + "\n";
}

TEST(Loops, CountedLoops) {
  const TBytesCase cases[] = {
      {"LOOP with a variable", "  LOOP 3, k\n  DB k\n  LEND\n", "\x00\x01\x02"s},
      {"DUP and EDUP", "  DUP 2\n  DB 7\n  EDUP\n", "\x07\x07"s},
      {"ENDL", "  LOOP 2 : DB 5 : ENDL\n", "\x05\x05"s},
      {"LOOP 0 skips its body with nested loops", "  LOOP 0\n  LOOP 2\n  DB 1\n  LEND\n  LEND\n  DB 9\n", "\x09"s},
      {"a negative count skips", "  LOOP -1\n  DB 1\n  LEND\n  DB 9\n", "\x09"s},
      {"nested loops with their own variables",
       "  LOOP 2, outer\n  LOOP 3, inner\n  DB outer*16+inner\n  LEND\n  LEND\n", "\x00\x01\x02\x10\x11\x12"s},
      {"REPT closed by LEND", "  REPT 3, rep\n  DB rep+1\n  LEND\n", "\x01\x02\x03"s},
      {"REPT 0 skips to its LEND", "  REPT 0\n  REPT 2\n  DB 1\n  LEND\n  LEND\n  DB 9\n", "\x09"s},
      {"REPT 0 skips to a matching MEND", "  REPT 0\n  LOOP 2\n  DB 1\n  LEND\n  ENDM\n  DB 9\n", "\x09"s},
      {"a variable keeps its last value after the loop", "  LOOP 4, k\n  LEND\n  DB k\n", "\x03"s},
      {"a qualified variable name", "  LOOP 2, tab.n\n  DB tab.n\n  LEND\n", "\x00\x01"s},
      {"the count is read once", "n = 2\n  LOOP n\n  DB n\nn = n + 1\n  LEND\n", "\x02\x03"s},
      {"a loop inside a skipped IF", "  IF 0\n  LOOP 3\n  DB 1\n  LEND\n  ENDIF\n  DB 9\n", "\x09"s},
      {"an IF inside a loop", "  LOOP 4, k\n  IF k & 1\n  DB k\n  ENDIF\n  LEND\n", "\x01\x03"s},
      {"a variable under the prefix of a macro expansion, then the plain one",
       "fill MACRO(n)\ncnt = 5\n  LOOP n, cnt\n  DB cnt\n  LEND\n  DB cnt\n  ENDM\n  fill(3)\ncnt = 9\n  LOOP 2, cnt\n"
       "  DB cnt\n  LEND\n",
       "\x00\x01\x02\x02\x00\x01"s},
  };
  for (const auto& c : cases) ExpectBytes(c);
}

TEST(Loops, ConditionLoops) {
  const TBytesCase cases[] = {
      {"WHILE re-reads its condition at every WEND", "n = 0\n  WHILE n < 3\n  DB n\nn = n + 1\n  WEND\n",
       "\x00\x01\x02"s},
      {"WHILE 0 skips nested WHILE blocks", "  WHILE 0\n  WHILE 1\n  DB 1\n  WEND\n  WEND\n  DB 9\n", "\x09"s},
      {"ENDW", "n = 2\n  WHILE n\n  DB n\nn = n - 1\n  ENDW\n", "\x02\x01"s},
      {"UNTIL 1 right after REPEAT runs once", "  REPEAT\n  DB 1\n  UNTIL 1\n", "\x01"s},
      // A float condition is rounded to the nearest integer (a tie to even).
      {"WHILE rounds a float condition", "n = 0.6\n  WHILE n\n  DB 1\nn = 0\n  WEND\n", "\x01"s},
      {"WHILE of a float that rounds to 0",
       "n = 0.4\n  WHILE n\n  DB 1\nn = 0\n  WEND\nn = 0.5\n  WHILE n\n  DB 2\nn = 0\n  WEND\n  DB 9\n", "\x09"s},
      {"UNTIL rounds a float condition", "k = 0\ncnt = 0\n  REPEAT\ncnt = cnt + 1\n  DB cnt\nk = k + 0.3\n  UNTIL k\n",
       "\x01\x02"s},
      {"REPEAT until a condition", "n = 5\n  REPEAT\n  DB n\nn = n + 1\n  UNTIL n = 8\n", "\x05\x06\x07"s},
      // In the first pass the condition reads a symbol not yet defined, which
      // ends the loop there; the next pass knows it.
      {"a condition on a constant defined further down",
       "cnt = 0\n  REPEAT\n  DB cnt\ncnt = cnt + 1\n  UNTIL cnt = limit\nlimit EQU 3\n", "\x00\x01\x02"s},
      {"WHILE on a constant defined further down", "cnt = 0\n  WHILE cnt < limit\n  DB cnt\ncnt = cnt + 1\n  WEND\nlimit EQU 2\n",
       "\x00\x01"s},
      {"nested REPEAT and WHILE",
       "aa = 0\n  REPEAT\nbb = 0\n  WHILE bb < 2\n  DB aa*16+bb\nbb = bb + 1\n  WEND\naa = aa + 1\n  UNTIL aa = 2\n",
       "\x00\x01\x10\x11"s},
  };
  for (const auto& c : cases) ExpectBytes(c);
}

TEST(Loops, ForLoops) {
  const TBytesCase cases[] = {
      {"STEP 3", "  FOR vv = 1 TO 10 STEP 3\n  DB vv\n  NEXT\n", "\x01\x04\x07\x0A"s},
      {"start above final does not run", "  FOR vv = 3 TO 1\n  DB vv\n  NEXT\n  DB 9\n", "\x09"s},
      {"a negative step", "  FOR vv = 3 TO 1 STEP -1\n  DB vv\n  NEXT\n", "\x03\x02\x01"s},
      {"STEP 0 never runs", "  FOR vv = 1 TO 3 STEP 0\n  DB vv\n  NEXT\n  DB 9\n", "\x09"s},
      {"FEND", "  FOR vv = 0 TO 1 : DB vv : FEND\n", "\x00\x01"s},
      {"float steps", "  FOR x = 0 TO 1 STEP 0.25\n  DB x*4\n  NEXT\n", "\x00\x01\x02\x03\x04"s},
      {"an integer start with a float step", "  FOR x = 1 TO 2 STEP 0.5\n  DB x*2\n  NEXT\n", "\x02\x03\x04"s},
      {"string slices", "  FOR s = \"\" TO \"abcde\" STEP 2\n  DB s, 0\n  NEXT\n", "ab\0cd\0e\0"s},
      {"one character at a time", "  FOR s = \"\" TO \"xyz\"\n  DB s\n  NEXT\n", "xyz"s},
      {"an empty final string does not run", "  FOR s = \"\" TO \"\"\n  DB 1\n  NEXT\n  DB 9\n", "\x09"s},
      {"the body may change the variable", "  FOR vv = 0 TO 9\n  DB vv\nvv = vv + 3\n  NEXT\n", "\x00\x04\x08"s},
      {"FOR 0 skips nested FOR blocks", "  FOR vv = 1 TO 0\n  FOR ww = 1 TO 2\n  DB 1\n  NEXT\n  NEXT\n  DB 9\n", "\x09"s},
      {"nested FOR", "  FOR vv = 1 TO 2\n  FOR ww = vv TO 2\n  DB vv*16+ww\n  FEND\n  NEXT\n", "\x11\x12\x22"s},
      {"the end of the integers ends the loop", "  FOR vv = $7FFFFFFE TO $7FFFFFFF\n  DB 1\n  NEXT\n", "\x01\x01"s},
      {"assignment with :=", "  FOR vv := 2 TO 3\n  DB vv\n  NEXT\n", "\x02\x03"s},
  };
  for (const auto& c : cases) ExpectBytes(c);
}

TEST(Loops, Errors) {
  const struct {
    const char* Name;
    const char* Body;  // lines are numbered from 3
    std::string Errors;
  } cases[] = {
      {"LEND without LOOP", "  LEND\n", At(3, "Missing Loop")},
      {"UNTIL without REPEAT", "  UNTIL 1\n", At(3, "Missing Repeat")},
      {"WEND without WHILE", "  WEND\n", At(3, "Missing While")},
      {"NEXT without FOR", "  NEXT\n", At(3, "NEXT or FEND without FOR")},
      {"FEND without FOR", "  LOOP 1\n  LEND\n  FEND\n", At(5, "NEXT or FEND without FOR")},
      {"a label in a repeated body gets two values", "  LOOP 2\nlbl: NOP\n  LEND\n", At(4, "Label Redefined")},
      {"a loop variable that is a label", "lbl: NOP\n  LOOP 2, lbl\n  LEND\n", At(4, "Syntax Error")},
      {"a loop variable that is a fixed string", "txt EQU \"a\"\n  LOOP 2, txt\n  LEND\n", At(4, "Syntax Error")},
      {"a comma without a variable", "  LOOP 2,\n  LEND\n", At(3, "Syntax Error")},
      {"a qualified name without its second part", "  LOOP 2, a.\n  LEND\n", At(3, "Syntax Error")},
      {"FOR without =", "  FOR vv 1 TO 2\n  DB 1\n  NEXT\n  DB 2\n", At(3, "Syntax Error")},
      {"FOR without TO", "  FOR vv = 1, 2\n  NEXT\n", At(3, "Syntax Error")},
      {"FOR over a constant", "cnst EQU 1\n  FOR cnst = 1 TO 2\n  NEXT\n", At(4, "Syntax Error")},
      {"a string loop from a non-empty start", "  FOR s = \"a\" TO \"bc\"\n  NEXT\n", At(3, "Syntax Error")},
      {"a number to a string", "  FOR vv = 1 TO \"a\"\n  DB 1\n  NEXT\n", At(3, "Type Mismatch")},
      {"a string loop with a step below 1", "  FOR s = \"\" TO \"ab\" STEP 0\n  NEXT\n", At(3, "Type Mismatch")},
      {"an UNTIL that cannot be read ends its loop", "  REPEAT\n  UNTIL \"no\"\n", At(4, "Syntax Error")},
      {"a body that makes an integer variable a string", "  FOR vv = 1 TO 3\nvv = \"x\"\n  NEXT\n",
       At(5, "Type Mismatch")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRunResult r = RunBody(c.Body);
    EXPECT_EQ(1, r.ExitCode);
    EXPECT_TRUE(TextEq(c.Errors, ErrorLines(r)));
  }
}

// REPT shares MEND with macros: a MEND closes the REPT opened in the
// expansion now active, so a macro invoked inside a REPT body ends its own
// expansion, and a REPT closed either way leaves MEND to the macros after it.
TEST(Loops, ReptAndMend) {
  const std::string pair = "pair MACRO(lo, hi)\n  DB lo, hi\n  ENDM\n";
  const TBytesCase cases[] = {
      {"REPT closed by ENDM", "  REPT 2\n  DB 1\n  ENDM\n" + pair + "  pair(8, 9)\n", "\x01\x01\x08\x09"s},
      {"ENDMACRO and MEND", "  REPT 2 : DB 1 : ENDMACRO\n  REPT 1 : DB 2 : MEND\n", "\x01\x01\x02"s},
      {"a macro invoked in a REPT body", pair + "  REPT 3, rk\n  pair(rk, $20)\n  ENDM\n  DB $FF\n",
       "\x00\x20\x01\x20\x02\x20\xFF"s},
      {"nested REPT blocks closed by ENDM", "  REPT 2\n  REPT 2, rk\n  DB rk\n  ENDM\n  DB 9\n  ENDM\n",
       "\x00\x01\x09\x00\x01\x09"s},
      {"a REPT closed by LEND leaves MEND to the macro after it",
       "  REPT 2\n  DB 1\n  LEND\n" + pair + "  pair(3, 4)\n  DB 5\n", "\x01\x01\x03\x04\x05"s},
      {"a REPT inside a macro body", "tri MACRO(base)\n  REPT 2, q\n  DB base+q\n  LEND\n  DB $FF\n  ENDM\n"
       "  LOOP 2\n  tri($50)\n  LEND\n",
       "\x50\x51\xFF\x50\x51\xFF"s},
  };
  for (const auto& c : cases) ExpectBytes(c);
  // MEND with neither a macro nor a REPT open.
  const TRunResult r = RunBody("  REPT 1\n  ENDM\n  ENDM\n");
  EXPECT_EQ(1, r.ExitCode);
  EXPECT_TRUE(TextEq(At(5, "Syntax Error"), ErrorLines(r)));
}

// REPT marks the source as written for another assembler; the advice follows
// the summary only while the logic-operator option holds its marker value.
TEST(Loops, ReptGivesTheAdvisoryOnlyUnderItsOptionValue) {
  const char* advice =
      "Be careful... you seem to be assembling a pasmo source with logical operators set to high priority... Look "
      "at the assembler options on the config tab.\n"
      "You can avoid this warning by adding \"zoLogicOperatorsHighPri = false\" at the top of your sourcefile. Or = "
      "true if you really want high priority logical operators.\n";
  const std::string summary = "nErrors = 0 nRedef = 0 nUndef = 0\n";
  const TRunResult plain = RunSource("  REPT 1\n  NOP\n  LEND\n");
  EXPECT_TRUE(TextEq(summary, plain.Err));
  const TRunResult marked = RunSource("zoLogicOperatorsHighPri = $0AAAAAAF\n  REPT 1\n  NOP\n  LEND\n");
  EXPECT_TRUE(TextEq(summary + advice, marked.Err));
  const TRunResult noRept = RunSource("zoLogicOperatorsHighPri = $0AAAAAAF\n  LOOP 1\n  NOP\n  LEND\n");
  EXPECT_TRUE(TextEq(summary, noRept.Err));
}

// Structures that cross each other end with the error of the keyword that
// finds nothing to close, or of the structure left open.
TEST(Loops, CrossedStructuresEndWithTheirErrors) {
  const struct {
    const char* Body;  // lines are numbered from 3
    std::string Errors;
  } cases[] = {
      {"  IF 1\n  LOOP 2\n  ENDIF\n  LEND\n", At(5, "Missing If")},
      {"  LOOP 2\n  IF 1\n  LEND\n  ENDIF\n", At(4, kMissingClose)},
      {"  IF 0\n  LOOP 2\n  ENDIF\n  LEND\n", At(6, "Missing Loop")},
      {"  WHILE 0\n  IF 1\n  WEND\n  ENDIF\n", At(6, "Missing If")},
      {"  LOOP 0\n  IF 1\n  LEND\n  ENDIF\n", At(6, "Missing If")},
      {"  FOR q = 1 TO 2\n  REPEAT\n  NEXT\n  UNTIL 1\n", At(4, kMissingClose)},
      {"  REPEAT\n  ENDIF\n  UNTIL 1\n", At(4, "Missing If")},
      {"  SWITCH 1\n  CASE 1\n  LOOP 2\n  ENDSWITCH\n  LEND\n", At(6, "Syntax Error")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Body);
    const TRunResult r = RunBody(c.Body);
    EXPECT_EQ(1, r.ExitCode);
    EXPECT_TRUE(TextEq(c.Errors, ErrorLines(r)));
  }
}

// A rejected variable leaves a loop without one; a FOR that cannot be read
// is passed over with its body, so its NEXT stays its own.
TEST(Loops, RejectedLoopsKeepTheStructure) {
  const TRunResult r = RunBody("lbl: NOP\n  LOOP 2, lbl\n  DB 1\n  LEND\n  FOR q 1 TO 2\n  DB 2\n  NEXT\n  DB 3\n");
  EXPECT_EQ(1, r.ExitCode);
  EXPECT_TRUE(TextEq(At(4, "Syntax Error") + At(7, "Syntax Error"), ErrorLines(r)));
}

// The text ending while a zero-time body is skipped is fatal, at the
// opening statement.
TEST(Loops, TextEndingInsideASkippedBodyIsFatal) {
  for (const char* body : {"  LOOP 0\n  DB 1\n", "  REPT 0\n", "  WHILE 0\n  LOOP 1\n", "  FOR vv = 2 TO 1\n"}) {
    SCOPED_TRACE(body);
    const TRunResult r = RunBody(body);
    EXPECT_EQ(1, r.ExitCode);
    EXPECT_TRUE(TextEq(At(3, kMissingClose) + "ABORTED!\n", r.Err));
  }
}

// Every stack is checked at the end of the pass, REPEAT, WHILE, LOOP/REPT,
// FOR and IF in that order, innermost first, each at the line it began on.
TEST(Loops, EndOfPassCheckVisitsEveryStackInOrder) {
  const TRunResult r = RunBody(
      "  IF 1\n"                  // 3
      "  FOR vv = 1 TO 2\n"        // 4
      "  LOOP 2\n"                // 5
      "  WHILE 1\n"               // 6
      "  REPEAT\n"                // 7
      "  REPT 3\n"                // 8
      "  REPEAT : IF 1\n"         // 9
      "  WHILE 2\n"               // 10
      "  REPEAT : REPEAT\n");     // 11: reported one after the other, one message
  EXPECT_EQ(1, r.ExitCode);
  EXPECT_TRUE(TextEq(At(11, kMissingClose) + At(9, kMissingClose) + At(7, kMissingClose) + At(10, kMissingClose) +
                         At(6, kMissingClose) + At(8, kMissingClose) + At(5, kMissingClose) + At(4, kMissingClose) +
                         At(9, kMissingClose) + At(3, kMissingClose),
                     ErrorLines(r)));
}

// 300 nested loops of each kind: the 256th reports the full stack, the
// closing keywords beyond report their missing loop, and the run ends.
TEST(Loops, ThreeHundredNestedLoops) {
  const struct {
    const char* Open;
    const char* Close;
    const char* Missing;
  } kinds[] = {
      {"  LOOP 1\n", "  LEND\n", "Missing Loop"},
      {"  REPEAT\n", "  UNTIL 1\n", "Missing Repeat"},
      // Each WEND goes back to its WHILE, which now fails and skips to its own
      // WEND: the WENDs beyond the stack are taken up that way.
      {"  WHILE w\n", "  WEND\n", nullptr},
      {"  FOR vv = 1 TO 1\n", "  NEXT\n", "NEXT or FEND without FOR"},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.Open);
    std::string body = "w = 1\n";
    for (int i = 0; i < 300; ++i) body += k.Open;
    body += "w = 0\n";
    for (int i = 0; i < 300; ++i) body += k.Close;
    const TRunResult r = RunBody(body);
    EXPECT_EQ(1, r.ExitCode);
    const std::string errors = ErrorLines(r);
    EXPECT_NE(std::string::npos, errors.find("error: Ran out of resources - endless loop?\n")) << errors.substr(0, 300);
    if (k.Missing) {
      EXPECT_NE(std::string::npos, errors.find("error: "s + k.Missing + "\n")) << errors.substr(0, 300);
    }
  }
}

// A table and unrolled code built with loops and conditionals, against GNU
// as assembling the same program written with .rept, .irp and .if.
TEST(Loops, RealisticProgramMatchesGnuAs) {
  TEVO_REQUIRE_GNU_AS();
  const std::string tevo =
      "FAST EQU 1\n"
      "        ORG $8000\n"
      "start:  LD HL,$4000\n"
      "        LD DE,buffer\n"
      "        IF FAST\n"
      "        LOOP 16\n"
      "        LDI\n"
      "        LEND\n"
      "        ELSE\n"
      "        LD BC,16\n"
      "        LDIR\n"
      "        ENDIF\n"
      "        LD B,8\n"
      "clear:  LD (IX+0),0\n"
      "        INC IX\n"
      "        DJNZ clear\n"
      "        RET\n"
      "; screen line addresses\n"
      "rows:   FOR y = 0 TO 191 STEP 8\n"
      "        DW $4000 + ((y & 7) << 8) + ((y & $38) << 2) + ((y & $C0) << 5)\n"
      "        NEXT\n"
      "; a jump table of handlers, one per key class\n"
      "        FOR kind = 0 TO 3\n"
      "        SWITCH kind\n"
      "        CASE 0\n"
      "        JP start\n"
      "        ENDCASE\n"
      "        CASE 1..2\n"
      "        JP clear\n"
      "        ENDCASE\n"
      "        DEFAULT\n"
      "        RET\n"
      "        NOP\n"
      "        NOP\n"
      "        ENDSWITCH\n"
      "        NEXT\n"
      "n = 1\n"
      "        WHILE n < 200\n"
      "        DB n\n"
      "n = n * 3\n"
      "        WEND\n"
      "        FOR s = \"\" TO \"HELLO\"\n"
      "        DB s | $80\n"
      "        NEXT\n"
      "buffer: DS 16\n"
      "        OUTPUT_BIN \"out.bin\",start,$-start\n";
  std::string gnu =
      "        .org 0x8000\n"
      "start:  ld hl,0x4000\n"
      "        ld de,buffer\n"
      "        .rept 16\n"
      "        ldi\n"
      "        .endr\n"
      "        ld b,8\n"
      "clear:  ld (ix+0),0\n"
      "        inc ix\n"
      "        djnz clear\n"
      "        ret\n"
      "rows:\n";
  for (int y = 0; y < 192; y += 8)
    gnu += "        .word 0x4000 + ((" + std::to_string(y) + " & 7) << 8) + ((" + std::to_string(y) + " & 0x38) << 2) + ((" +
           std::to_string(y) + " & 0xC0) << 5)\n";
  gnu +=
      "        jp start\n"
      "        .irp k,1,2\n"
      "        jp clear\n"
      "        .endr\n"
      "        ret\n"
      "        nop\n"
      "        nop\n"
      "        .byte 1,3,9,27,81\n"
      "        .irp c,'H','E','L','L','O'\n"
      "        .byte \\c | 0x80\n"
      "        .endr\n"
      "buffer: .ds 16\n";
  const TRunResult r = RunSource(tevo);
  ASSERT_EQ(0, r.ExitCode) << r.Err;
  const TGnuAsProgram g = AssembleWithGnuAs(gnu, 0x8000);
  ASSERT_TRUE(g.Ok) << g.Messages;
  EXPECT_TRUE(BytesEq(g.Bytes, r.Written.at("out.bin")));
}

// Sprites drawn by a macro with a conditional inside, invoked from nested
// loops, against GNU as's .macro, .if and .irp.
TEST(Loops, MacrosInLoopsMatchGnuAs) {
  TEVO_REQUIRE_GNU_AS();
  const std::string tevo =
      "        ORG $8000\n"
      "row     MACRO(value, index)\n"
      "        LD (HL),value\n"
      "        IF index < 7\n"
      "        INC H\n"
      "        ENDIF\n"
      "        ENDM\n"
      "start:  FOR spr = 0 TO 2\n"
      "        LD HL,$4000 + spr*2\n"
      "        LOOP 8, line\n"
      "        row(spr*16 + line, line)\n"
      "        LEND\n"
      "        NEXT\n"
      "        REPT 3\n"
      "        SWITCH ($ - start) & 1\n"
      "        CASE 0\n"
      "        NOP\n"
      "        ENDCASE\n"
      "        DEFAULT\n"
      "        HALT\n"
      "        ENDSWITCH\n"
      "        ENDM\n"
      "        RET\n"
      "        OUTPUT_BIN \"out.bin\",start,$-start\n";
  const std::string gnu =
      "        .org 0x8000\n"
      "        .macro row value, index\n"
      "        ld (hl),\\value\n"
      "        .if \\index < 7\n"
      "        inc h\n"
      "        .endif\n"
      "        .endm\n"
      "start:  .irp sp,0,1,2\n"
      "        ld hl,0x4000 + \\sp*2\n"
      "        .irp line,0,1,2,3,4,5,6,7\n"
      "        row \\sp*16+\\line, \\line\n"
      "        .endr\n"
      "        .endr\n"
      "        .rept 3\n"
      "        .if ((. - start) & 1) == 0\n"
      "        nop\n"
      "        .else\n"
      "        halt\n"
      "        .endif\n"
      "        .endr\n"
      "        ret\n";
  const TRunResult r = RunSource(tevo);
  ASSERT_EQ(0, r.ExitCode) << r.Err;
  const TGnuAsProgram g = AssembleWithGnuAs(gnu, 0x8000);
  ASSERT_TRUE(g.Ok) << g.Messages;
  EXPECT_TRUE(BytesEq(g.Bytes, r.Written.at("out.bin")));
}

// A loop that never ends runs on; Ctrl-C ends the process at once, and no
// output file is written.
TEST(Loops, AnEndlessLoopEndsAtAnInterrupt) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("fork and SIGINT");
#else
  TTempDir dir;
  dir.Write("main.asm", "  ORG 0\n  WHILE 1\n  NOP\n  WEND\n  OUTPUT_BIN \"out.bin\",0,1\n");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.Path().c_str()) != 0) _exit(127);
    freopen("/dev/null", "w", stdout);
    execl(TEVO_EXE, TEVO_EXE, "main.asm", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  ASSERT_EQ(0, waitpid(pid, &status, WNOHANG)) << "the endless loop ended by itself";
  const auto sent = std::chrono::steady_clock::now();
  kill(pid, SIGINT);
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_TRUE(ReadTree(dir.Path()).count("out.bin") == 0);
#endif
}

}  // namespace
}  // namespace tevo::test
