// Procedures end to end: the label prefixes of named and anonymous
// procedures (and how they share the scope counter with macro expansions),
// pexit and RETP, the missing-RET warning, labels of outer scopes, LOCAL, and
// nesting deeper than the scope stack.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "harness/Runner.h"

namespace tevo::test {
namespace {

struct TBuilt {
  TRunResult Run;
  std::map<std::string, std::string> Sym;
};

TBuilt Build(const std::string& source) {
  TBuilt b;
  b.Run = RunSource(source + "\n  EXPORT_SYM \"s.sym\",$4bc\n");  // with the TevoAP_ names
  if (b.Run.Written.count("s.sym")) b.Sym = ParseSymbolFile(b.Run.Written.at("s.sym"));
  return b;
}

TEST(Procedures, LabelPrefixes) {
  const struct {
    const char* Source;
    std::map<std::string, std::string> Expected;
  } cases[] = {
      // Two anonymous procedures at the top level.
      {"{\none: NOP\n}\n{\ntwo: NOP\n}\n", {{"TevoAP_0.one", "$0000"}, {"TevoAP_1.two", "$0001"}}},
      // A macro expansion between them takes a number of the same counter.
      {"mac MACRO()\n  MEND\n  PROC\none: NOP\n  PEND\n  mac()\n  PROC\ntwo: NOP\n  PEND\n",
       {{"TevoAP_0.one", "$0000"}, {"TevoAP_2.two", "$0001"}}},
      // Anonymous procedures inside a named one, and inside those.
      {"outer PROC\n{\none: NOP\n{\ndeep: NOP\n}\n}\n{\ntwo: NOP\n{\ndeep: NOP\n}\n}\n  PEND\n",
       {{"outer", "$0000"}, {"outer_0.one", "$0000"}, {"outer_0_0.deep", "$0001"}, {"outer_1.two", "$0002"},
        {"outer_1_0.deep", "$0003"}}},
      // Named procedures nest by name; an outermost named one counts in the scope counter.
      {"outer PROC\nfirst: NOP\ninner PROC\nsecond: NOP\n  ENDP\nthird: NOP\n  PEND\nmac MACRO()\nin_mac: NOP\n  MEND\n"
       "  mac()\n",
       {{"outer.first", "$0000"}, {"outer.inner", "$0001"}, {"outer.inner.second", "$0001"}, {"outer.third", "$0002"},
        {"mac[000001].in_mac", "$0003"}}},
      // Braces after a label open a named procedure.
      {"named: {\ninside: NOP\n}\nafter: NOP\n", {{"named", "$0000"}, {"named.inside", "$0000"}, {"after", "$0001"}}},
      // A procedure inside a macro body closes back to the expansion's prefix,
      // so labels after it stay the expansion's own; the procedure takes a
      // number of the scope counter too.
      {"mac MACRO()\nhelper PROC\n  RET\n  PEND\nlater: NOP\n  MEND\n  mac()\n  mac()\n",
       {{"mac[000000].helper", "$0000"}, {"mac[000000].later", "$0001"}, {"mac[000002].helper", "$0002"},
        {"mac[000002].later", "$0003"}}},
      // A label on the closing line is bound inside the procedure.
      {"outer PROC\n  NOP\nlast: PEND\nafter: NOP\n", {{"outer.last", "$0001"}, {"after", "$0001"}}},
      // "::" names a global label, "^^" one of the enclosing scope.
      {"outer PROC\n::glob: NOP\ninner PROC\n^^up: NOP\n^^^^top: NOP\n  PEND\n  PEND\n",
       {{"glob", "$0000"}, {"outer.up", "$0001"}, {"top", "$0002"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    const TBuilt b = Build(c.Source);
    ASSERT_EQ(b.Run.ExitCode, 0) << b.Run.Err;
    for (const auto& [name, value] : c.Expected) {
      auto it = b.Sym.find(name);
      ASSERT_NE(it, b.Sym.end()) << name << " missing";
      EXPECT_EQ(it->second, value) << name;
    }
  }
}

// pexit names the end of a procedure: the PEND, or the RET that RETP plants.
TEST(Procedures, ExitLabelsAndRetp) {
  const TRunResult r = RunSource(
      "  ORG 0\n"
      "first PROC\n"
      "  JP pexit\n"
      "  NOP\n"
      "  RET\n"
      "  PEND\n"
      "second PROC\n"
      "  JR pexit\n"
      "  RETP\n"
      "  OUTPUT_BIN \"o.bin\",0,8\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(BytesEq(std::string("\xC3\x05\x00\x00\xC9\x18\x00\xC9", 8), r.Written.at("o.bin")));
  EXPECT_EQ(r.Out.find("warning"), std::string::npos) << r.Out;
}

// PEND after code that flows on warns; after RET or a jump it does not.
TEST(Procedures, MissingRetWarning) {
  const TRunResult r = RunSource(
      "one PROC\n  NOP\n  PEND\n"
      "two PROC\n  RET\n  PEND\n"
      "{\n  LD A,1\n}\n"
      "{\n  JP 0\n}\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(TextEq("Assembling: main.asm\n"
                     "main.asm:    3  : warning: - pend doesn't include a RET instruction\n"
                     "main.asm:    9  : warning: - pend doesn't include a RET instruction\n"
                     "Assembled: main.asm\nNote: no file written: no output directive was assembled\n",
                     r.Out));
}

// LOCAL reads its names and does nothing else.
TEST(Procedures, LocalIsAcceptedAndIgnored) {
  const TBuilt b = Build("  LOCAL one, two\n  LOCAL\nlab: NOP\n");
  ASSERT_EQ(b.Run.ExitCode, 0) << b.Run.Err;
  EXPECT_EQ(b.Sym.at("lab"), "$0000");
  EXPECT_TRUE(TextEq("main.asm:    1  : error: Syntax Error\n", ErrorLines(RunSource("  LOCAL 5\n"))));
}

// A procedure never closed is reported at its PROC (or "{"), innermost
// first; the labels after it would otherwise all take its prefix.
TEST(Procedures, LeftOpenIsReportedAtItsProc) {
  const std::string open = "  : error: Missing a closing ENDIF,UNTIL,LEND,WEND, or whatever... or you might be "
                           "trying to use a reserved word (like loop) as a label?\n";
  const struct {
    const char* Source;
    std::string Errors;
  } cases[] = {
      {"  NOP\nwork PROC\nlab: NOP\n", "main.asm:    2" + open},
      {"  {\n  NOP\n", "main.asm:    1" + open},
      {"outer PROC\ninner PROC\n  RET\n  PEND\nlab: NOP\n", "main.asm:    1" + open},
      {"outer PROC\n  NOP\n  {\n  NOP\n", "main.asm:    3" + open + "main.asm:    1" + open},
      {"  PROC\n  RET\n  PEND\nlater: {\n  RET\n", "main.asm:    4" + open},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    const TRunResult r = RunSource(c.Source);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(TextEq(c.Errors, ErrorLines(r)));
  }
}

// The scope stack holds 255 levels; deeper PROCs report the error and the
// run ends normally. PEND outside any procedure clears the prefix.
TEST(Procedures, NestingDeeperThanTheStack) {
  std::string s;
  for (int i = 0; i < 300; ++i) s += "  PROC\n";
  for (int i = 0; i < 300; ++i) s += "  PEND\n";
  const TRunResult r = RunSource(s + "after: NOP\n");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("main.asm:  256  : error: Ran out of resources - endless loop?\n"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("nErrors = 45 "), std::string::npos) << r.Err;
}

}  // namespace
}  // namespace tevo::test
