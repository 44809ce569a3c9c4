// What an observer outside the run may see of it and ask of it, from another
// thread: counters that only the language's own repetition advances (passes,
// loop iterations, macro and alias expansions), the statements done, and a
// request to stop. A run that goes on for long while the repetition counters
// move is a loop the source asked for; one whose statements stop completing,
// or that does ever more statements in one pass with no repetition, is a
// fault. The fuzz target's time budget is built on this; loops, macros and
// aliases add to their counters.
#pragma once
#include <atomic>
#include <cstdint>

namespace tevo {

struct TRunWatch {
  std::atomic<uint64_t> Passes{0};
  std::atomic<uint64_t> LoopIterations{0};
  std::atomic<uint64_t> MacroExpansions{0};  // macro invocations and alias expansions
  std::atomic<uint64_t> Statements{0};
  // Above 0 while the source waits on purpose (TEVOSLEEP, a command waited for).
  std::atomic<int32_t> ActiveWaits{0};
  // Set by the observer: the statement loop ends the run as a fatal error would.
  std::atomic<bool> bStopRequest{false};

  // Only the run's own thread counts: a plain load and store, no locked add.
  static void Count(std::atomic<uint64_t>& counter) {
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  uint64_t Repetitions() const {
    return Passes.load(std::memory_order_relaxed) + LoopIterations.load(std::memory_order_relaxed) +
           MacroExpansions.load(std::memory_order_relaxed);
  }
  bool Waiting() const { return ActiveWaits.load(std::memory_order_relaxed) > 0; }
  bool StopRequested() const { return bStopRequest.load(std::memory_order_relaxed); }
};

}  // namespace tevo
