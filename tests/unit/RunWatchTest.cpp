// The run's watch, what an observer on another thread (the fuzz target's
// time budget) sees of a run and asks of it.
#include <gtest/gtest.h>

#include "harness/Runner.h"

namespace tevo::test {
namespace {

// Reads the counters when the outputs are written, after the last pass, and
// passes the work on to the dispatcher it replaced.
class TCounterReader final : public IOutputDispatcher {
 public:
  TCounterReader(TAssembler& ctx, std::unique_ptr<IOutputDispatcher> inner, uint64_t* out)
      : ctx_(ctx), inner_(std::move(inner)), out_(out) {}
  void Dispatch() override {
    out_[0] = ctx_.Watch.Passes.load();
    out_[1] = ctx_.Watch.Statements.load();
    out_[2] = ctx_.Watch.MacroExpansions.load();
    out_[3] = ctx_.Watch.LoopIterations.load();
    inner_->Dispatch();
  }

 private:
  TAssembler& ctx_;
  std::unique_ptr<IOutputDispatcher> inner_;
  uint64_t* out_;
};

TEST(RunWatchTest, CountsPassesStatementsExpansionsAndLoops) {
  uint64_t n[4] = {};
  TRunOptions o;
  o.Setup = [&](TAssembler& ctx) {
    std::unique_ptr<IOutputDispatcher> inner = ctx.SetOutputs(nullptr);
    ctx.SetOutputs(std::make_unique<TCounterReader>(ctx, std::move(inner), n));
  };
  const TRunResult r = RunSource(
      "two alias NOP : NOP\n two\n two\n LOOP 3\n NOP\n LEND\n OUTPUT_BIN \"o.bin\",0,$\n", o);
  EXPECT_EQ(0, r.ExitCode) << r.Err;
  EXPECT_EQ(1u, r.Written.count("o.bin"));  // the replaced dispatcher still writes
  const uint64_t passes = n[0];
  ASSERT_GE(passes, 2u);
  EXPECT_GE(n[1], 8 * passes);     // the ALIAS line, four NOPs, LOOP, three NOPs, OUTPUT_BIN
  EXPECT_EQ(2 * passes, n[2]);     // two uses in every pass
  EXPECT_EQ(2 * passes, n[3]);     // two jumps back in every pass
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
