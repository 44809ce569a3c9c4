// Data directives in whole programs: assembled over several passes by the
// real statement loop and written out with OUTPUT_BIN.
#include <gtest/gtest.h>

#include "harness/Runner.h"

namespace tevo::test {
namespace {

using namespace std::string_literals;

std::string Bin(const TRunResult& r) {
  auto it = r.Written.find("out.bin");
  return it == r.Written.end() ? std::string("<no out.bin>") : it->second;
}

TEST(DataRunTest, ForwardReferencesSettleAcrossPasses) {
  const TRunResult r = RunSource(
      " ORG 0x8000\n"
      "start: DW fwd, len, $\n"
      " DBL \"hi\", [smc] 0, DS 2:0xEE\n"
      " DW smc\n"
      "fwd: DF 1.0\n"
      " DH \"CAFE\" : DG X-X-X-X-\n"
      "len EQU $ - start\n"
      " OUTPUT_BIN \"out.bin\", start, len\n");
  EXPECT_EQ(0, r.ExitCode) << r.Err;
  EXPECT_TRUE(BytesEq("\x0E\x80\x16\x00\x00\x80"  // fwd, len, $
                      "\x05hi\x00\xEE\xEE"          // DBL
                      "\x09\x80"                      // smc
                      "\x81\x00\x00\x00\x00"       // 1.0
                      "\xCA\xFE\xAA"s,
                      Bin(r)));
}

TEST(DataRunTest, ErrorsAreReportedAtTheirLinesAndTheRestAssembles) {
  const TRunResult r = RunSource(
      " ORG 0x8000\n"
      " DB 1,\n"
      " DH \"ABC\"\n"
      " DS 2, 300\n"
      " DB 2\n"
      " OUTPUT_BIN \"out.bin\", 0x8000, 5\n");
  EXPECT_EQ(1, r.ExitCode);
  EXPECT_NE(std::string::npos, r.Err.find("main.asm:    2  : error: Syntax Error")) << r.Err;
  EXPECT_NE(std::string::npos, r.Err.find("main.asm:    3  : error: Syntax Error")) << r.Err;
  EXPECT_NE(std::string::npos, r.Err.find("main.asm:    4  : error: Range Error")) << r.Err;
}

// The scramble step lives on from pass to pass: a DBX before the DBXO that
// sets the step sees it from the second pass on.
TEST(DataRunTest, ScrambleStepOutlivesThePass) {
  const TRunResult r = RunSource(
      " ORG 0x8000\n"
      " DBX 0x40, 0, 0, 0\n"
      " DBXO 2\n"
      " OUTPUT_BIN \"out.bin\", 0x8000, 3\n");
  EXPECT_EQ(0, r.ExitCode) << r.Err;
  EXPECT_TRUE(BytesEq("\x40\x42\x44", Bin(r)));
}

}  // namespace
}  // namespace tevo::test
