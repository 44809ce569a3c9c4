// The run's watch, what an observer on another thread (the fuzz target's
// time budget) sees of a run and asks of it.
#include <gtest/gtest.h>

#include "harness/Runner.h"
#include "output/Dispatcher.h"

namespace tevo::test {
namespace {

TEST(RunWatchTest, CountsPassesStatementsAndAliasExpansions) {
  uint64_t passes = 0, statements = 0, expansions = 0;
  TRunOptions o;
  TAssembler* run = nullptr;
  // Counters are read through a writer that runs after the passes.
  o.Setup = [&](TAssembler& ctx) {
    run = &ctx;
    ctx.OutputDispatcher->SetWriter(ftSYM, [&](const TFILE_Def&) {
      passes = run->Watch.Passes.load();
      statements = run->Watch.Statements.load();
      expansions = run->Watch.MacroExpansions.load();
    });
  };
  const TRunResult r = RunSource("two alias NOP : NOP\n two\n two\n EXPORT_SYM \"s.sym\",0\n", o);
  EXPECT_EQ(0, r.ExitCode) << r.Err;
  ASSERT_GE(passes, 2u);
  EXPECT_EQ(2 * passes, expansions);  // two uses in every pass
  EXPECT_GE(statements, 6 * passes);  // the ALIAS line, four NOPs, EXPORT_SYM (and line ends)
  EXPECT_FALSE(run == nullptr);
}

TEST(RunWatchTest, AStopRequestEndsTheRunAsAFatalErrorDoes) {
  TRunOptions o;
  o.Setup = [](TAssembler& ctx) { ctx.Watch.bStopRequest.store(true); };
  const TRunResult r = RunSource(" NOP\n OUTPUT_BIN \"o.bin\",0,1\n", o);
  EXPECT_EQ(1, r.ExitCode);
  EXPECT_EQ("ABORTED!\n", r.Err);
  EXPECT_TRUE(r.Written.empty());
}

}  // namespace
}  // namespace tevo::test
