// What an observer outside the run may see of it and ask of it, from another
// thread: counters that only the language's own repetition advances (passes,
// loop iterations, macro expansions), and a request to stop. A run that goes
// on for long while these counters move is a loop the source asked for; one
// that goes on while they stand still is a fault. The fuzz target's time
// budget is built on this; loops and macros add to their counters.
#pragma once
#include <atomic>
#include <cstdint>

namespace tevo {

struct TRunWatch {
  std::atomic<uint64_t> Passes{0};
  std::atomic<uint64_t> LoopIterations{0};
  std::atomic<uint64_t> MacroExpansions{0};
  // Above 0 while the source waits on purpose (TEVOSLEEP, a command waited for).
  std::atomic<int32_t> ActiveWaits{0};
  // Set by the observer: the statement loop ends the run as a fatal error would.
  std::atomic<bool> bStopRequest{false};

  void Count(std::atomic<uint64_t>& counter) { counter.fetch_add(1, std::memory_order_relaxed); }
  uint64_t Repetitions() const {
    return Passes.load(std::memory_order_relaxed) + LoopIterations.load(std::memory_order_relaxed) +
           MacroExpansions.load(std::memory_order_relaxed);
  }
  bool Waiting() const { return ActiveWaits.load(std::memory_order_relaxed) > 0; }
  bool StopRequested() const { return bStopRequest.load(std::memory_order_relaxed); }
};

}  // namespace tevo
