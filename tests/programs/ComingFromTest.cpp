// The examples of the README's "Coming from another Z80 assembler": each
// failing form gives the messages the section quotes, each fixed form the
// bytes it quotes.
#include <gtest/gtest.h>

#include "harness/Runner.h"

namespace tevo {
namespace {

struct TCase {
  const char* Source;  // assembled from ORG $8000; the bytes to $ are written
  const char* Errors;  // the error lines expected (empty: none)
  const char* Bytes;   // the bytes expected in hex, when the run succeeds
};

std::string Hex(const std::string& b) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : b) {
    if (!s.empty()) s += ' ';
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

TEST(ComingFromAnotherAssembler, ReadmeExamples) {
  const TCase cases[] = {
      {"start\n djnz start\n",
       "main.asm:    3  : error: Syntax Error\n"
       "main.asm:    4  : error: Label Not Found : \"start\"\n", ""},
      {"start:\n djnz start\n", "", "10 FE"},
      {" zoAllowFloatingLabels = 1\nstart\n djnz start\n", "", "10 FE"},
      {"or: nop\n", "main.asm:    3  : error: Syntax Error\n", ""},
      {"sin: nop\n", "main.asm:    3  : error: Syntax Error\n", ""},
      {"Sin: jr Sin\n", "", "18 FE"},
      {"m: nop\n", "main.asm:    3  : error: Syntax Error\n", ""},
      {"v: nop\n", "main.asm:    3  : error: Syntax Error\n", ""},
      {"neg: nop\n", "", "ED 44 00"},
      {" DEFW int\n DEFW abs\n", "", "00 00 00 00"},
      {" jp hl\n ld ixh,1\n sll a\n out (c),0\n", "", "E9 DD 26 01 CB 37 ED 71"},
      {" DB ~5\n", "", "FA"},
      // NOT is logical; the complement is ~ or INV.
      {" DB NOT 5, NOT 0, INV 5\n", "", "00 01 FA"},
      {" INCBIN \"o.bin\"\n", "main.asm:    3  : error: Syntax Error\n", ""},
      // A main label alone on its line does not open the scope of @ labels.
      {"main: nop\ndraw:\n ld b,8\n@row: nop\n djnz @row\n",
       "main.asm:    7  : error: Label Not Found : \"draw.row\"\n", ""},
      {"main: nop\ndraw:\n ld b,8\n@row: nop\n djnz main.row\n", "", "00 06 08 00 10 FD"},
      {"draw: ld b,8\n@row: nop\n djnz @row\n", "", "06 08 00 10 FD"},
      // The macro form of other assemblers, then tevo's.
      {" MACRO border colour\n ld a,colour\n out (254),a\n ENDM\n border 2\n",
       "main.asm:    3  : error: Syntax Error\n"
       "main.asm:    4  : error: Label Not Found : \"colour\"\n"
       "main.asm:    6  : error: Syntax Error\n"
       "main.asm:    7  : error: Syntax Error\n", ""},
      {"border MACRO (colour)\n ld a,colour\n out (254),a\n MEND\n border(2)\n", "", "3E 02 D3 FE"},
      {"mk MACRO (val)\n DB val\n MEND\n mk(~1 & 15)\n", "", "0E"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Source);
    const test::TRunResult r =
        test::RunSource(std::string(" ORG $8000\n OUTPUT_BIN \"o.bin\",$8000,finish-$8000\n") + c.Source + "finish:\n");
    EXPECT_TRUE(test::TextEq(c.Errors, test::ErrorLines(r)));
    if (*c.Errors == 0) {
      ASSERT_EQ(r.ExitCode, 0) << r.Err;
      EXPECT_EQ(Hex(r.Written.at("o.bin")), c.Bytes);
    }
  }
  // STRICT refuses what the other assemblers refuse.
  for (const char* line : {" jp hl\n", " ld ixh,1\n", " sll a\n", " out (c),0\n"}) {
    const test::TRunResult r = test::RunSource(std::string(" STRICT\n") + line);
    EXPECT_EQ(test::ErrorLines(r), "main.asm:    2  : error: Syntax Error\n") << line;
  }
}

}  // namespace
}  // namespace tevo
