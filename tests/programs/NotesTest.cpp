// The lines that say why a statement failed or what a run left out: notes
// after errors (a reserved word where a name belongs, a macro named without
// its parentheses) and the warnings of runs that silently do less.
#include <gtest/gtest.h>

#include "harness/Runner.h"

namespace tevo {
namespace {

using test::RunSource;
using test::TextEq;
using test::TRunResult;

TEST(Notes, ReservedWordWhereANameBelongs) {
  struct Case {
    const char* Source;
    const char* Err;  // the error and note lines
  } cases[] = {
      {"next: NOP\n",
       "main.asm:    1  : error: NEXT or FEND without FOR\n"
       "main.asm:    1  : note: \"NEXT\" is a reserved word (a directive); rename the label\n"},
      {"m MACRO (val)\n DB val\n MEND\n",
       "main.asm:    1  : error: Syntax Error\n"
       "main.asm:    1  : note: \"M\" is a reserved word (a condition); rename the macro\n"
       "main.asm:    2  : error: Label Not Found : \"val\"\n"
       "main.asm:    3  : error: Syntax Error\n"},
      {"sin EQU 3\n",
       "main.asm:    1  : error: Syntax Error\n"
       "main.asm:    1  : note: \"SIN\" is a reserved word (a function); rename the label\n"},
      {"add = 3\n",
       "main.asm:    1  : error: Syntax Error\n"
       "main.asm:    1  : note: \"ADD\" is a reserved word (an instruction); rename the label\n"},
      {" LOOP 16, r\n NOP\n LEND\n",
       "main.asm:    1  : error: Syntax Error\n"
       "main.asm:    1  : note: \"R\" is a reserved word (a register); give the loop variable another name\n"},
      {" FOR c = 0 TO 7\n NEXT\n",
       "main.asm:    1  : error: Syntax Error\n"
       "main.asm:    1  : note: \"C\" is a reserved word (a register and a condition); give the loop variable "
       "another name\n"},
      {"mm MACRO (a)\n DB a\n MEND\n",
       "main.asm:    1  : error: I haven't implemented this yet, sorry :(\n"
       "main.asm:    1  : note: \"A\" is a reserved word (a register); give the macro parameter another name\n"},
      {"border MACRO (col)\n LD A,col\n MEND\n border 2\n",
       "main.asm:    4  : error: Syntax Error\n"
       "main.asm:    4  : note: \"border\" is a macro: call it as border(...)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    const TRunResult r = RunSource(c.Source);
    EXPECT_EQ(r.ExitCode, 1);
    const std::string err = r.Err.substr(0, r.Err.find("nErrors"));
    EXPECT_TRUE(TextEq(c.Err, err));
  }
}

// An error that is not caused by a name gets no note: an instruction with
// a bad operand, and a second error of a line (not printed, so no note).
TEST(Notes, NoNoteWithoutAReason) {
  for (const char* source : {" LD A,300\n", " NOP 3\n", "border MACRO (col)\n LD A,col\n MEND\n border(1,2)\n"}) {
    SCOPED_TRACE(source);
    const TRunResult r = RunSource(source);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err.find(": note: "), std::string::npos) << r.Err;
  }
}

TEST(Notes, WarningsOfARunThatDoesLess) {
  struct Case {
    const char* Source;
    const char* Out;  // the warning lines
  } cases[] = {
      {" NOP\n END\n; a comment\n\n NOP\n OUTPUT_BIN \"x.bin\", 0, 1\n",
       "main.asm:    2  : warning: END: the 2 lines after it in this file are not assembled\n"
       "main.asm:    2  : warning: END: an output directive after it is not assembled, so its file is not written\n"},
      {" NOP\n END\n NOP\n",
       "main.asm:    2  : warning: END: the 1 line after it in this file is not assembled\n"},
      {" NOP\n END\n  ; only a comment\n\n", ""},
      {" EMULATE_SPECTRUM \"PENTAGON\"\n",
       "main.asm:    1  : warning: unknown machine \"PENTAGON\" is taken as the 48K; the known names are 48K, 128K, "
       "2, 3, CPM, CP/M, NASCOM, NASCOM2, NEXT, CPC, CPC128, CPC64, MSX, TRS80, TRS-80, ACE, ZX80, MZ80, NOROM, "
       "RAW\n"},
      {" EMULATE_SPECTRUM \"128k\"\n", ""},
      // A reserved word before STRUCT assembles, but names nothing.
      {"start:\nent STRUCT\n@xpos DS 1\n SEND\n",
       "main.asm:    2  : warning: \"ENT\" is a reserved word (a directive), so it does not name the structure; "
       "rename the structure\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    const TRunResult r = RunSource(c.Source);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::string warnings;
    for (size_t at = 0, end; at < r.Out.size(); at = end + 1) {
      end = r.Out.find('\n', at);
      if (end == std::string::npos) end = r.Out.size();
      const std::string line = r.Out.substr(at, end - at);
      if (line.find(": warning: ") != std::string::npos) warnings += line + "\n";
    }
    EXPECT_TRUE(TextEq(c.Out, warnings));
  }
}

}  // namespace
}  // namespace tevo
