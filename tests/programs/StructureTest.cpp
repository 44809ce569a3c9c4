// Structures, segments and alignment end to end: STRUCT member offsets and
// nesting, SEGMENT definition and switching, ALIGN, and MALIGN blocks that
// are realigned over passes or reported. Programs end with their output
// lines, so error line numbers are those of the source as written.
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

TBuilt Build(const std::string& source, const std::string& outputs = "") {
  TBuilt b;
  b.Run = RunSource(source + "\n  EXPORT_SYM \"s.sym\",$bc\n" + outputs);
  if (b.Run.Written.count("s.sym")) b.Sym = ParseSymbolFile(b.Run.Written.at("s.sym"));
  return b;
}

void ExpectSymbols(const TBuilt& b, const std::map<std::string, std::string>& expected) {
  for (const auto& [name, value] : expected) {
    auto it = b.Sym.find(name);
    ASSERT_NE(it, b.Sym.end()) << name << " missing\n" << b.Run.Err;
    EXPECT_EQ(it->second, value) << name;
  }
}

TEST(Structures, MembersTakeOffsets) {
  const TBuilt b = Build(
      "  ORG $8000\n"
      "  NOP\n"
      "point STRUCT\n"
      "@x DS 1\n"
      "@y DS 2\n"
      "size SEND\n"
      "after: NOP\n"
      // Structures nest; the inner one's members are offsets within it.
      "outer STRUCT\n"
      "@head DS 4\n"
      "inner STRUCT\n"
      "@first DEFS 3\n"
      "@second DS 1\n"
      "  SEND\n"
      "@tail DS 2\n"  // the last main label is the inner structure's

      "osize SEND\n"
      "fin: NOP\n");
  ASSERT_EQ(b.Run.ExitCode, 0) << b.Run.Err;
  ExpectSymbols(b, {{"point", "$8001"}, {"point.x", "$0000"}, {"point.y", "$0001"}, {"size", "$0003"},
                    {"after", "$8001"}, {"outer.head", "$0000"}, {"inner", "$0004"}, {"inner.first", "$0000"},
                    {"inner.second", "$0003"}, {"inner.tail", "$0004"}, {"osize", "$0006"},
                    {"fin", "$8002"}});
}

TEST(Structures, Errors) {
  const struct {
    const char* Source;
    const char* Errors;
  } cases[] = {
      {"st STRUCT\n  DB 1\n  SEND\n", "main.asm:    2  : error: Not allowed to plant bytes in structure\n"},
      {"st STRUCT\n  NOP\n  SEND\n", "main.asm:    2  : error: Not allowed to plant bytes in structure\n"},
      {"  NOP\n  SEND\n", "main.asm:    2  : error: Syntax Error\n"},
      {"  SEGMENT top = $FF00, $100\n  SEGMENT top\n  ORG $FFFE\n  ALIGN $100\n", "main.asm:    4  : error: Address Error\n"},
      {"  MALIGNED\n", "main.asm:    1  : error: Missing Malign\n"},
      {"  ORG 4\n  MALIGN 16\n  DS 20\n  MALIGNED\n", "main.asm:    4  : error: Alignment Error\n"},
      {"  MALIGN 16\n  NOP\n", "main.asm:    2  : error: Missing a closing ENDIF,UNTIL,LEND,WEND, or whatever... "
                              "or you might be trying to use a reserved word (like loop) as a label? in a malign "
                              "statement\n"},
      {"  SEGMENT data = $C000, $4000\n  SEGMENT data\n  ORG $FFFF\n  DB 1,2\n",
       "main.asm:    4  : error: Address Error\n"},
      {"  SEGMENT data = $C000, $4000\n  SEGMENT data = $C000\n", "main.asm:    2  : error: Syntax Error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    const TRunResult r = RunSource(c.Source);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(TextEq(c.Errors, ErrorLines(r)));
  }
}

TEST(Structures, SegmentStatementFaultsAreFatal) {
  for (const char* source : {"  NOP\n  SEGMENT\n", "  NOP\n  SEGMENT 5\n", "  NOP\n  SEGMENT fresh\n",
                             "  NOP\n  SEGMENT fresh = 1\n"}) {
    SCOPED_TRACE(source);
    const TRunResult r = RunSource(source);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(TextEq("main.asm:    2  : error: Fatal error in segment statement, can't continue\nABORTED!\n", r.Err));
  }
}

// Each segment keeps its own program counter; defining one does not select it.
TEST(Structures, SegmentsKeepTheirCounters) {
  const TBuilt b = Build(
      "  ORG $8000\n"
      "  SEGMENT code = $6000, $1000\n"
      "  SEGMENT data := $7000, $100\n"
      "zero: NOP\n"
      "  SEGMENT code\n"
      "c1: LD A,1\n"
      "  SEGMENT data\n"
      "d1: DB 5\n"
      "  SEGMENT code\n"
      "c2: RET\n"
      "  SEGMENT data\n"
      "d2: DW c2\n"
      "other: NOP\n"
      "  SEGMENT other\n"  // another kind of symbol: nothing happens
      "o2: NOP\n",
      "  OUTPUT_BIN \"c.bin\",$6000,3\n  OUTPUT_BIN \"d.bin\",$7000,3\n");
  ASSERT_EQ(b.Run.ExitCode, 0) << b.Run.Err;
  ExpectSymbols(b, {{"zero", "$8000"}, {"c1", "$6000"}, {"d1", "$7000"}, {"c2", "$6002"}, {"d2", "$7001"},
                    {"other", "$7003"}, {"o2", "$7004"}});
  EXPECT_TRUE(BytesEq("\x3E\x01\xC9", b.Run.Written.at("c.bin")));
  EXPECT_TRUE(BytesEq("\x05\x02\x60", b.Run.Written.at("d.bin")));
}

// A macro expansion returns to the segment it was invoked in.
TEST(Structures, MacroReturnRestoresTheSegment) {
  const TBuilt b = Build(
      "  SEGMENT upper = $9000, $100\n"
      "toupper MACRO()\n"
      "  SEGMENT upper\n"
      "  DB 1\n"
      "  MEND\n"
      "  ORG $8000\n"
      "  toupper()\n"
      "back: NOP\n");
  ASSERT_EQ(b.Run.ExitCode, 0) << b.Run.Err;
  ExpectSymbols(b, {{"back", "$8000"}});
}

TEST(Structures, Align) {
  const TBuilt b = Build(
      "  ORG $8001\n"
      "  ALIGN 256\n"
      "a1: ALIGN 256\n"
      "a2: ALIGN 0\n"
      "a3: DB 1\n"
      "  ALIGN 3\n"
      "a4:\n",
      "  OUTPUT_BIN \"o.bin\",$8000,2\n");
  ASSERT_EQ(b.Run.ExitCode, 0) << b.Run.Err;
  ExpectSymbols(b, {{"a1", "$8100"}, {"a2", "$8100"}, {"a3", "$8100"}, {"a4", "$8103"}});
  // No fill bytes are planted.
  EXPECT_TRUE(BytesEq(std::string(2, '\0'), b.Run.Written.at("o.bin")));
}

// A block that may stay unaligned is moved to the boundary once a settling
// pass finds it crossing, and from then on every pass aligns it.
TEST(Structures, MalignRealignsOverPasses) {
  const TBuilt b = Build(
      "  ORG $80F0\n"
      "before: NOP\n"
      "  MALIGN 256, 0\n"
      "block: DS 32, $AA\n"
      "  MALIGNED\n"
      "after: NOP\n"
      // A block that fits stays where it is; an aligned one starts at its boundary.
      "  MALIGN 16, 0\n"
      "fits: DS 4\n"
      "  MALIGNED\n"
      "  MALIGN 16\n"
      "aligned: DS 16\n"
      "  MALIGNEND\n"
      "last:\n",
      "  OUTPUT_BIN \"o.bin\",$80F0,$12\n");
  ASSERT_EQ(b.Run.ExitCode, 0) << b.Run.Err;
  ExpectSymbols(b, {{"before", "$80F0"}, {"block", "$8100"}, {"after", "$8120"}, {"fits", "$8121"},
                    {"aligned", "$8130"}, {"last", "$8140"}});
  EXPECT_TRUE(BytesEq(std::string(16, '\0') + "\xAA\xAA", b.Run.Written.at("o.bin")));
}

// A block whose alignment depends on code after it settles too.
TEST(Structures, MalignBlockSizedByALaterLabel) {
  const TBuilt b = Build(
      "  ORG $80F8\n"
      "  MALIGN 256, 0\n"
      "block: DS stop-start\n"
      "  MALIGNED\n"
      "start: DS 12\n"
      "stop:\n");
  ASSERT_EQ(b.Run.ExitCode, 0) << b.Run.Err;
  ExpectSymbols(b, {{"block", "$8100"}, {"start", "$810C"}});
}

}  // namespace
}  // namespace tevo::test
