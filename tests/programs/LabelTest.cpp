// Label naming and binding end to end: plain, local ("@"), global ("::") and
// outer-scope ("^^") labels, the colon and floating-label rules, the scope of
// local labels, and the computed labels LABEL and VARIABLE. Values are read
// back from a symbol file the source asks for on its first line.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "harness/Runner.h"

namespace tevo::test {
namespace {

struct TAssembled {
  TRunResult Run;
  std::map<std::string, std::string> Sym;  // name -> value text as the symbol file gives it
};

// Assembles the source after a first line asking for a symbol file of labels
// and variable values; messages therefore carry line numbers one higher.
TAssembled Assemble(const std::string& source) {
  TAssembled a;
  a.Run = RunSource("  EXPORT_SYM \"s.sym\",$bc\n" + source + "\n");
  std::istringstream in(a.Run.Written["s.sym"]);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t sp = line.find(' ');
    const size_t equ = line.find(" EQU ");
    if (sp == std::string::npos || equ == std::string::npos) continue;
    a.Sym[line.substr(0, sp)] = line.substr(equ + 5);
  }
  return a;
}

std::string FirstError(const TRunResult& r) {
  const size_t p = r.Err.find(" : error: ");
  if (p == std::string::npos) return "";
  const size_t lineStart = r.Err.rfind('\n', p);
  const size_t end = r.Err.find('\n', p);
  return r.Err.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                      end == std::string::npos ? std::string::npos : end - (lineStart == std::string::npos ? 0 : lineStart + 1));
}

struct TLabelCase {
  const char* Source;
  std::map<std::string, std::string> Expected;  // symbols that must have these values
};

TEST(Labels, NamesAndValues) {
  const TLabelCase cases[] = {
      // A label alone on its line with a colon takes the current address.
      {"  ORG 100\nlab:\n", {{"lab", "$0064"}}},
      // Several statements on a line, each with its own label.
      {"  ORG 7\none: ENT : two: ENT\n", {{"one", "$0007"}, {"two", "$0007"}}},
      // "@" names a label after the main label of the last keyword statement.
      {"main: ENT\n@x:\n", {{"main.x", "$0000"}}},
      // A label bound at the end of its line does not become the scope.
      {"first: ENT\nsecond:\n@x:\n", {{"first.x", "$0000"}, {"second", "$0000"}}},
      // Every ORG makes the last plain label the scope, even without a label on its line.
      {"lab:\n  ORG 5\n@y:\n", {{"lab.y", "$0005"}}},
      // Before any main label the scope is "_global".
      {"@loc:\n", {{"_global.loc", "$0000"}}},
      // "::" and "^^" outside any procedure name the label itself.
      {"  ORG 3\n::gl: ENT\n^^outer: ENT\n", {{"gl", "$0003"}, {"outer", "$0003"}}},
      // Labels on an ORG line take the new address.
      {"  ORG 9\nat ORG $20\n", {{"at", "$0020"}}},
      // Computed labels: with and without a value, with "::", and variables.
      {"  ORG 12\n  LABEL(\"comp\")\n  LABEL(\"val\", 99)\n  LABEL(\"::glob\" , 1)\n"
       "  VARIABLE(\"var\", \"text\")\n  VARIABLE(\"pv\")\n  :: LABEL(\"g2\")\n",
       {{"comp", "$000C"}, {"val", "$0063"}, {"glob", "$0001"}, {"var", "\"text\""}, {"pv", "$000C"},
        {"g2", "$000C"}}},
      // Floating labels are allowed by the option.
      {"zoAllowFloatingLabels = 1\n  ORG 2\nfloat\n", {{"float", "$0002"}}},
      // A label used before its line gets its value through later passes.
      {"early = late\n  ORG $4000\nlate:\n", {{"early", "$4000"}, {"late", "$4000"}}},
  };
  for (const TLabelCase& c : cases) {
    SCOPED_TRACE(c.Source);
    const TAssembled a = Assemble(c.Source);
    EXPECT_EQ(a.Run.ExitCode, 0) << a.Run.Err;
    for (const auto& [name, value] : c.Expected) {
      auto it = a.Sym.find(name);
      ASSERT_NE(it, a.Sym.end()) << name << " missing";
      EXPECT_EQ(it->second, value) << name;
    }
  }
}

struct TErrorCase {
  const char* Source;
  const char* Error;  // the first error line
};

TEST(Labels, Errors) {
  const TErrorCase cases[] = {
      {"floating\n", "main.asm:    2  : error: Syntax Error"},
      {"a: b: ENT\n", "main.asm:    2  : error: Syntax Error"},
      {"a: ::b\n", "main.asm:    2  : error: Syntax Error"},
      {":: 5\n", "main.asm:    2  : error: Syntax Error"},
      {"^^ 5\n", "main.asm:    2  : error: Syntax Error"},
      {"  LABEL 5\n", "main.asm:    2  : error: Syntax Error"},
      {"  LABEL(5)\n", "main.asm:    2  : error: Syntax Error"},
      {"  LABEL(\"x\", 1.5)\n", "main.asm:    2  : error: Syntax Error"},
      {"  LABEL(\"x\" 1)\n", "main.asm:    2  : error: Syntax Error"},
  };
  for (const TErrorCase& c : cases) {
    SCOPED_TRACE(c.Source);
    const TAssembled a = Assemble(c.Source);
    EXPECT_EQ(a.Run.ExitCode, 1);
    EXPECT_EQ(FirstError(a.Run), c.Error) << a.Run.Err;
  }
}

// A faulty label statement does not disturb the next line.
TEST(Labels, NextLineAfterAnErrorIsNormal) {
  const TAssembled a = Assemble("a: b: ENT\nthird:\n  ORG 4\n@fourth:\n");
  EXPECT_NE(a.Run.Err.find("nErrors = 1 "), std::string::npos) << a.Run.Err;
}

// "^^" beyond the outermost scope ends the pass at once: what follows is not read.
TEST(Labels, OuterScopeBeyondTheOutermostEndsThePass) {
  const TRunResult r = RunSource("^^^^x:\n  bogus bogus\n");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(TextEq("main.asm:    1  : error: Nesting Error - can't nest procedure or macro definitions, sorry\n"
                     "nErrors = 1 nRedef = 0 nUndef = 0\n",
                     r.Err));
}

}  // namespace
}  // namespace tevo::test
