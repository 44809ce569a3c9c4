// The external-tool helpers: a missing tool fails naming its package, and the
// GNU as wrapper maps a batch of entries to their own bytes and errors.
#include <gtest/gtest.h>

#include "harness/GnuAs.h"
#include "harness/Oracle.h"
#include "harness/Host.h"
#include "harness/Runner.h"
#include "harness/Z80Forms.h"

namespace tevo::test {
namespace {

TEST(OracleTest, MissingToolFailsNamingThePackage) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("the oracle tools are Linux programs");
#else
  ::testing::AssertionResult r = RequireTool("tevo-no-such-tool", "some-debian-package");
  EXPECT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("some-debian-package"), std::string::npos) << r.message();
  EXPECT_NE(std::string(r.message()).find("tevo-no-such-tool"), std::string::npos) << r.message();
  EXPECT_TRUE(RequireTool("sh", "dash"));
#endif
}

TEST(OracleTest, RunToolCollectsOutputAndExitCode) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("the oracle tools are Linux programs");
#else
  TToolRun r = RunTool({"sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_NE(r.Output.find("out"), std::string::npos);
  EXPECT_NE(r.Output.find("err"), std::string::npos);
  EXPECT_EQ(RunTool({"tevo-no-such-tool"}).ExitCode, -1);
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
#endif
}

// Encodings that depend on the -march extensions and on GNU as agreeing with
// the Zilog tables where assemblers differ; if these break, the oracle is set
// up wrongly rather than the encoder.
TEST(OracleGnuAsTest, KnownEncodings) {
  TEVO_REQUIRE_GNU_AS();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ld a,(ix+5)", "DD 7E 05"},        {"ld a,(ix-128)", "DD 7E 80"},
      {"ld (iy+127),0xFF", "FD 36 7F FF"}, {"sll b", "CB 30"},
      {"rlc (ix+5),b", "DD CB 05 00"},     {"res 3,(iy-128),a", "FD CB 80 9F"},
      {"bit 7,a", "CB 7F"},                {"out (c),0", "ED 71"},
      {"in f,(c)", "ED 70"},               {"ld ixh,5", "DD 26 05"},
      {"ld b,iyl", "FD 45"},               {"jr $", "18 FE"},
      {"djnz $+129", "10 7F"},             {"jr $-126", "18 80"},
      {"ex af,af'", "08"},                 {"push 0x1234", "ED 8A 12 34"},
      {"add hl,0x1234", "ED 34 34 12"},    {"nextreg 0x15,2", "ED 91 15 02"},
      {"nextreg 7,a", "ED 92 07"},         {"mul d,e", "ED 30"},
      {"test 0x80", "ED 27 80"},           {"jp (c)", "ED 98"},
      {"ld a,-1", "3E FF"},                {"ld hl,-32768", "21 00 80"},
  };
  std::vector<std::string> entries;
  for (const auto& c : cases) entries.push_back(c.first);
  std::vector<TGnuAsLine> got = AssembleLinesWithGnuAs(entries);
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    ASSERT_TRUE(got[i].Ok) << cases[i].first << ": " << got[i].Error;
    EXPECT_TRUE(BytesEq(HexToBytes(cases[i].second), got[i].Bytes)) << cases[i].first;
  }
}

TEST(OracleGnuAsTest, BadEntriesFailAloneInABatch) {
  TEVO_REQUIRE_GNU_AS();
  std::vector<std::string> entries = {
      "nop",
      "ld a,(ix+200)",       // displacement out of range: an error
      "ld hl,0x1234",
      "ld a,hx",             // not a register name for GNU as: an undefined symbol
      "frobnicate a",        // no such instruction
      "ld a,0x1FF",          // a warning counts as a failure too
      "push af\npush bc",    // two statements, one entry
      "jr $+2",
  };
  std::vector<TGnuAsLine> got = AssembleLinesWithGnuAs(entries);
  ASSERT_EQ(got.size(), entries.size());
  EXPECT_TRUE(got[0].Ok);
  EXPECT_EQ(got[0].Bytes, std::string(1, '\0'));
  EXPECT_FALSE(got[1].Ok);
  EXPECT_FALSE(got[1].Error.empty());
  EXPECT_TRUE(got[2].Ok);
  EXPECT_TRUE(BytesEq(HexToBytes("21 34 12"), got[2].Bytes));
  EXPECT_FALSE(got[3].Ok) << BytesToHex(got[3].Bytes);
  EXPECT_FALSE(got[4].Ok);
  EXPECT_FALSE(got[5].Ok);
  EXPECT_TRUE(got[6].Ok) << got[6].Error;
  EXPECT_TRUE(BytesEq(HexToBytes("F5 C5"), got[6].Bytes));
  // `$` is the entry's own address, whatever precedes it.
  EXPECT_TRUE(got[7].Ok) << got[7].Error;
  EXPECT_TRUE(BytesEq(HexToBytes("18 00"), got[7].Bytes));
}

TEST(OracleGnuAsTest, WholeProgramWithLabelsAndOrigin) {
  TEVO_REQUIRE_GNU_AS();
  TGnuAsProgram p = AssembleWithGnuAs(
      "        org 0x8000\n"
      "start:  ld hl,table\n"
      "        jp start\n"
      "table:  db 1,2\n"
      "        dw start\n",
      0x8000);
  ASSERT_TRUE(p.Ok) << p.Messages;
  EXPECT_TRUE(BytesEq(HexToBytes("21 06 80 C3 00 80 01 02 00 80"), p.Bytes));

  TGnuAsProgram bad = AssembleWithGnuAs(" jp nowhere\n");
  EXPECT_FALSE(bad.Ok);
  EXPECT_NE(bad.Messages.find("nowhere"), std::string::npos) << bad.Messages;
}

}  // namespace
}  // namespace tevo::test
