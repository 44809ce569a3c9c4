// Instruction and data bytes are emitted as one run when the run lies inside
// the segment; a run that reaches past the segment's end must still report
// each statement's error and move the counter by every byte.
#include <gtest/gtest.h>

#include "harness/Runner.h"

namespace tevo::test {
namespace {

TEST(EmitRunTest, RunsCrossingTheSegmentEndReportEachStatementAndKeepDistances) {
  const TRunResult r = RunSource(
      " ORG 0x23CFFE\n"
      " LD HL, 1234h\n"   // first byte inside, the rest outside
      "after: DW 0x5678\n"
      " LD A,(IX+5)\n"
      "end2:\n"
      " ORG 0\n"
      " LD A, (after - 0x23D001) * 256\n"  // a range error unless the distances hold
      " LD A, (end2 - after - 5) * 256\n");
  EXPECT_EQ(1, r.ExitCode);
  for (const char* line : {"main.asm:    2  : error: Address Error", "main.asm:    3  : error: Address Error",
                           "main.asm:    4  : error: Address Error"})
    EXPECT_NE(std::string::npos, r.Err.find(line)) << r.Err;
  EXPECT_EQ(std::string::npos, r.Err.find("Range Error")) << r.Err;
  EXPECT_NE(std::string::npos, r.Err.find("nErrors = 3 ")) << r.Err;
}

}  // namespace
}  // namespace tevo::test
