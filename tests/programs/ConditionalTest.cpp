// Conditional assembly end to end: IF, ELSE, ELSEIF/ELIF and ENDIF with the
// skipping rules (nested blocks, keywords in strings and block comments),
// SWITCH with value lists, ranges, fall-through and DEFAULT, their errors,
// deep nesting, and the fatal error for a skipped branch that never ends.
#include <gtest/gtest.h>

#include <string>

#include "harness/Runner.h"

namespace tevo::test {
namespace {

using namespace std::string_literals;

// The DB values differ within a row, so the bytes that come out tell which branches were
// assembled. A condition counts as true when it is non-zero: ELIF 5 is taken, and IF 2-2 goes to
// its ELSE.
TEST(Conditionals, IfBranches) {
  const TBytesCase cases[] = {
      {"only the ELSEIF branch", "  IF 0\n  DB 1\n  ELSEIF 1\n  DB 2\n  ELSE\n  DB 3\n  ENDIF\n", "\x02"},
      {"only the first true branch", "  IF 1\n  DB 1\n  ELSEIF 1\n  DB 2\n  ENDIF\n", "\x01"},
      {"ELIF is ELSEIF", "  IF 0\n  DB 1\n  ELIF 0\n  DB 2\n  ELIF 5\n  DB 3\n  ELSE\n  DB 4\n  ENDIF\n", "\x03"},
      {"the ELSE branch", "  IF 2-2\n  DB 1\n  ELSE\n  DB 2\n  ENDIF\n  DB 9\n", "\x02\x09"},
      {"a nested IF...ELSE...ENDIF skipped whole",
       "  IF 0\n  IF 1\n  DB 1\n  ELSE\n  DB 2\n  ENDIF\n  DB 3\n  ELSE\n  DB 4\n  ENDIF\n", "\x04"},
      {"nested blocks inside the taken branch",
       "  IF 1\n  IF 0\n  DB 1\n  ELSE\n  DB 2\n  ENDIF\n  ELSE\n  IF 1\n  DB 3\n  ENDIF\n  ENDIF\n", "\x02"},
      {"the branches after a taken ELSEIF are skipped with their nested IFs",
       "  IF 0\n  ELSEIF 1\n  DB 1\n  ELSEIF 1\n  IF 1\n  DB 2\n  ENDIF\n  ELSE\n  DB 3\n  ENDIF\n", "\x01"},
      {"keywords inside strings and comments are not counted",
       "  IF 0\n  DB \"ENDIF\" ; ENDIF\n  DB 1\n  ENDIF\n  DB 2\n", "\x02"},
      {"an IF inside a block comment of a skipped branch is counted",
       "  IF 0\n  /* IF 1 */\n  DB 1\n  ENDIF\n  DB 2\n  ENDIF\n  DB 3\n", "\x03"},
      {"a condition on a label defined further down",
       "  IF later > 5\n  DB 1\n  ELSE\n  DB 2\n  ENDIF\nlater EQU 10\n", "\x01"},
      {"several statements on a line", "  IF 0 : DB 1 : ELSE : DB 2 : ENDIF : DB 3\n", "\x02\x03"},
  };
  for (const auto& c : cases) ExpectBytes(c);
}

// Cases are tried in text order and DEFAULT takes its turn among them. With SWITCH 9 the DEFAULT
// standing before CASE 9 is entered, and its ENDCASE moves on to ENDSWITCH, giving 01.
TEST(Conditionals, SwitchCases) {
  // In the first row 3 misses CASE 1,2 and lies in 3..5, so DB 2 is assembled; with no ENDCASE the
  // text runs on through CASE 6 and DB 3, giving 02 03. The nested rows check that the search for
  // a case tracks SWITCH depth: otherwise the inner CASE 2 or DEFAULT would be taken for the outer
  // one's and 01 would appear. Unlike a skipped IF branch, this search ignores keywords in block
  // comments.
  const TBytesCase cases[] = {
      {"a range; cases fall through without ENDCASE",
       "  SWITCH 3\n  CASE 1,2\n  DB 1\n  CASE 3..5\n  DB 2\n  CASE 6\n  DB 3\n  ENDSWITCH\n", "\x02\x03"},
      {"ENDCASE ends the case",
       "  SWITCH 1\n  CASE 1\n  DB 1\n  ENDCASE\n  CASE 2\n  DB 2\n  ENDSWITCH\n  DB 9\n", "\x01\x09"},
      {"DEFAULT before the matching CASE wins",
       "  SWITCH 9\n  DEFAULT\n  DB 1\n  ENDCASE\n  CASE 9\n  DB 2\n  ENDSWITCH\n", "\x01"},
      {"no match and no DEFAULT assembles nothing",
       "  SWITCH 7\n  CASE 1\n  DB 1\n  CASE 2..4\n  DB 2\n  ENDSWITCH\n  DB 9\n", "\x09"},
      {"strings match exactly", "  SWITCH \"b\"\n  CASE \"B\"\n  DB 1\n  CASE \"a\",\"b\"\n  DB 2\n  ENDSWITCH\n", "\x02"},
      {"float values and ranges",
       "  SWITCH 2.5\n  CASE 1.0\n  DB 1\n  CASE 2.0..3.0\n  DB 2\n  ENDCASE\n  ENDSWITCH\n", "\x02"},
      {"a nested SWITCH in a skipped case is passed over",
       "  SWITCH 2\n  CASE 1\n  SWITCH 2\n  CASE 2\n  DB 1\n  ENDSWITCH\n  CASE 2\n  DB 2\n  ENDSWITCH\n", "\x02"},
      {"a DEFAULT of a nested SWITCH in an unmatched case is not the outer one's",
       "  SWITCH 2\n  CASE 1\n  SWITCH 1\n  DEFAULT\n  DB 1\n  ENDSWITCH\n  CASE 2\n  DB 2\n  ENDSWITCH\n", "\x02"},
      {"nor when the outer SWITCH has no match",
       "  SWITCH 7\n  CASE 1\n  SWITCH 1\n  DEFAULT\n  DB 1\n  ENDSWITCH\n  ENDSWITCH\n  DB 9\n", "\x09"},
      {"a nested SWITCH in the taken case",
       "  SWITCH 1\n  CASE 1\n  SWITCH 5\n  CASE 5\n  DB 1\n  ENDCASE\n  ENDSWITCH\n  DB 2\n  ENDCASE\n  ENDSWITCH\n",
       "\x01\x02"},
      {"the scan passes over block comments",
       "  SWITCH 2\n  CASE 1\n  /* ENDSWITCH\n  CASE 2 */\n  DB 1\n  CASE 2\n  DB 2\n  ENDSWITCH\n", "\x02"},
      {"ENDCASE passes over block comments",
       "  SWITCH 1\n  CASE 1\n  DB 1\n  ENDCASE\n  /* ENDSWITCH */\n  DB 2\n  ENDSWITCH\n  DB 3\n", "\x01\x03"},
      {"a SWITCH inside an IF branch that is skipped",
       "  IF 0\n  SWITCH 1\n  CASE 1\n  DB 1\n  ENDSWITCH\n  ENDIF\n  DB 2\n", "\x02"},
  };
  for (const auto& c : cases) ExpectBytes(c);
}

// One faulty program and the complete list of error lines it must give, so an additional follow-on
// error fails the row as well.
struct TErrorCase {
  const char* Name;
  const char* Body;  // lines are numbered from 3 (after ORG and the marker)
  // A std::string rather than a pointer, because some rows join a line prefix and kMissingClose at
  // run time.
  std::string Errors;
};

// Expects exit code 1 whatever the row holds, so a program that assembles without errors does not
// belong in these tables; ExpectBytes serves those.
void ExpectErrors(const TErrorCase& c) {
  SCOPED_TRACE(c.Name);
  const TRunResult r = RunBody(c.Body);
  EXPECT_EQ(1, r.ExitCode);
  EXPECT_TRUE(TextEq(c.Errors, ErrorLines(r)));
}

// Shared by unclosed IF and SWITCH blocks. It ends with its own newline, so further expected lines
// can be appended directly.
constexpr const char* kMissingClose =
    "Missing a closing ENDIF,UNTIL,LEND,WEND, or whatever... or you might be trying to use a reserved word (like "
    "loop) as a label?\n";

TEST(Conditionals, Errors) {
  const std::string open255 = "main.asm:    3  : error: "s + kMissingClose;
  const TErrorCase cases[] = {
      {"ELSE without IF", "  ELSE\n", "main.asm:    3  : error: Missing If\n"},
      {"ELSEIF without IF", "  NOP\n  ELSEIF 1\n", "main.asm:    4  : error: Missing If\n"},
      {"ENDIF without IF", "  IF 1\n  ENDIF\n  ENDIF\n", "main.asm:    5  : error: Missing If\n"},
      {"a second ELSE after a taken branch", "  IF 1\n  ELSE\n  ELSE\n  DB 1\n  ENDIF\n",
       "main.asm:    5  : error: Syntax Error\n"},
      {"a second ELSE after a false branch", "  IF 0\n  ELSE\n  ELSE\n  DB 1\n  ENDIF\n",
       "main.asm:    5  : error: Syntax Error\n"},
      {"ELSEIF after ELSE", "  IF 0\n  ELSE\n  ELSEIF 1\n  ENDIF\n", "main.asm:    5  : error: Syntax Error\n"},
      {"a second ELSE inside a nested IF of a false branch", "  IF 0\n  IF 1\n  ELSE\n  ELSE\n  ENDIF\n  ENDIF\n",
       "main.asm:    6  : error: Syntax Error\n"},
      {"a second ELSE inside a nested IF skipped after ELSE",
       "  IF 1\n  ELSE\n  IF 1\n  ELSE\n  ELSE\n  ENDIF\n  ENDIF\n", "main.asm:    7  : error: Syntax Error\n"},
      {"a second ELSE inside a nested IF skipped after ELSEIF",
       "  IF 1\n  ELSEIF 1\n  IF 0\n  ELSE\n  ELSE\n  ENDIF\n  ENDIF\n", "main.asm:    7  : error: Syntax Error\n"},
      {"ELSEIF after ELSE in a skipped nested block", "  IF 1\n  ELSE\n  IF 1\n  ELSE\n  ELIF 1\n  ENDIF\n  ENDIF\n",
       "main.asm:    7  : error: Syntax Error\n"},
      {"an IF left open", "  IF 1\n  DB 1\n", open255.c_str()},
      {"CASE without SWITCH", "  CASE 1\n", "main.asm:    3  : error: Syntax Error\n"},
      {"DEFAULT without SWITCH", "  DEFAULT\n", "main.asm:    3  : error: Syntax Error\n"},
      {"ENDCASE without SWITCH", "  ENDCASE\n", "main.asm:    3  : error: Syntax Error\n"},
      {"ENDSWITCH without SWITCH", "  ENDSWITCH\n", "main.asm:    3  : error: Syntax Error\n"},
      {"ENDCASE without its ENDSWITCH", "  SWITCH 1\n  CASE 1\n  ENDCASE\n  DB 1\n",
       "main.asm:    5  : error: Syntax Error\n"},
      {"a taken SWITCH left open", "  SWITCH 1\n  CASE 1\n  DB 1\n", open255},
      {"a SWITCH left open in its DEFAULT", "  NOP\n  SWITCH 2\n  CASE 1\n  DEFAULT\n  DB 1\n",
       "main.asm:    4  : error: "s + kMissingClose},
      {"a SWITCH in a macro expansion left open", "sw MACRO()\n  SWITCH 1\n  DEFAULT\n  MEND\n  sw()\n",
       "main.asm:    4  : error: "s + kMissingClose},
      {"an IF and the SWITCH inside it left open", "  IF 1\n  SWITCH 1\n  CASE 1\n",
       open255 + "main.asm:    4  : error: " + kMissingClose},
      {"a case of another type, at the CASE line", "  SWITCH \"a\"\n  CASE 1\n  DB 1\n  ENDSWITCH\n",
       "main.asm:    4  : error: Switch Type Mismatch\n"},
      {"a string range", "  SWITCH \"a\"\n  CASE \"a\"..\"z\"\n  ENDSWITCH\n",
       "main.asm:    4  : error: Switch Type Mismatch\n"},
      {"a case reached by falling through is type-checked", "  SWITCH 1\n  CASE 1\n  CASE 2.5\n  ENDSWITCH\n",
       "main.asm:    5  : error: Switch Type Mismatch\n"},
      {"an integer range against a float value", "  SWITCH 1.5\n  CASE 1..2\n  ENDSWITCH\n",
       "main.asm:    4  : error: Switch Type Mismatch\n"},
  };
  for (const auto& c : cases) ExpectErrors(c);
}

// A skipped branch that reaches the end of the text ends the pass at once
// with the fatal error at the line that started the skip.
TEST(Conditionals, TextEndingInsideASkipIsFatal) {
  const struct {
    const char* Body;
    int Line;
  } cases[] = {
      {"  IF 0\n  DB 1\n", 3},
      {"  NOP\n  IF 1\n  ELSE\n  DB 1\n", 5},
      {"  IF 1\n  ELSEIF 1\n", 4},
      {"  IF 0\n  IF 1\n  ENDIF\n", 3},
      // Without its ENDSWITCH a SWITCH would silently drop the rest of the text.
      {"  SWITCH 4\n  CASE 1\n  DB 1\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Body);
    const TRunResult r = RunBody(c.Body);
    EXPECT_EQ(1, r.ExitCode);
    char line[16];
    std::snprintf(line, sizeof line, "%5d", c.Line);
    // Compares the whole error stream, not just its error lines: the run must stop with ABORTED!
    // in place of the usual nErrors summary.
    EXPECT_TRUE(TextEq("main.asm:"s + line + "  : error: " + kMissingClose + "ABORTED!\n", r.Err));
    // An aborted run must not leave an output file behind.
    EXPECT_EQ(0u, r.Written.count("out.bin"));
  }
}

// Deep nesting is bounded by the stack, not by the program: 300 nested IFs,
// taken or skipped, report the levels beyond 256 and the run ends.
TEST(Conditionals, ThreeHundredNestedIfs) {
  // With 1 the outer levels are entered; with 0 the first IF starts a skip and the other 299 are
  // merely counted. Both ways must meet the same limit.
  for (const char* cond : {"1", "0"}) {
    SCOPED_TRACE(cond);
    std::string body = "  IF "s + cond + "\n";
    for (int i = 1; i < 300; ++i) body += "  IF 1\n";
    body += "  DB 1\n";
    for (int i = 0; i < 300; ++i) body += "  ENDIF\n";
    const TRunResult r = RunBody(body);
    EXPECT_EQ(1, r.ExitCode);
    const std::string errors = ErrorLines(r);
    EXPECT_EQ(0u, errors.find("main.asm:  259  : error: Ran out of resources - endless loop?\n")) << errors;
    EXPECT_NE(std::string::npos, errors.find("main.asm:  302  : error: Ran out of resources")) << errors;
    // The refused IFs must still pair with their ENDIFs. This rules out both "Missing If" for
    // surplus ENDIFs and the missing-close message for blocks left open.
    EXPECT_EQ(std::string::npos, errors.find("Missing")) << errors;
  }
  // Within the limit all is well.
  std::string body;
  // Exactly at the limit: one more IF would bring the error expected above.
  for (int i = 0; i < 256; ++i) body += "  IF 1\n";
  body += "  DB 1\n";
  for (int i = 0; i < 256; ++i) body += "  ENDIF\n";
  ExpectBytes({"256 levels", body.c_str(), "\x01"});
}

// The 256th SWITCH is refused; the 255 left open are each reported at the
// end, innermost first.
TEST(Conditionals, TheSwitchStackHolds255Levels) {
  std::string body;
  for (int i = 0; i < 256; ++i) body += "  SWITCH 1\n  CASE 1\n";
  const TRunResult r = RunBody(body);
  EXPECT_EQ(1, r.ExitCode);
  std::string expected = "main.asm:  513  : error: Ran out of resources - endless loop?\n";
  for (int line = 511; line >= 3; line -= 2) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "main.asm:%5d  : error: ", line);
    expected += prefix + std::string(kMissingClose);
  }
  EXPECT_TRUE(TextEq(expected, ErrorLines(r)));
}

}  // namespace
}  // namespace tevo::test
