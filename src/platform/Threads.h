// Helper threads: every signal left to the main thread, and started off
// their maker's processor; and the pause of a thread that watches another's
// progress.
#pragma once
#include <thread>
#include <utility>

namespace tevo::platform {

// Blocks every signal on the calling thread but those of its own faults, so
// that an interrupt reaches the main thread (which stops the run and waits
// while a file is written).
void BlockSignalsHere();

// The processor the calling thread runs on (-1 when unknown).
int CurrentCpu();

// Moves thread t off processor `cpu` (-1: stays), when another one is
// allowed. A new thread starts on the processor of the thread that made it,
// and could wait there for milliseconds before its first turn: its maker
// moves it at once.
void MoveOffCpu(std::thread& t, int cpu);

// Starts a helper thread running f, which first blocks every signal; it is
// moved off its maker's processor before its first turn.
template <class F>
std::thread StartHelperThread(F&& f) {
  const int cpu = CurrentCpu();
  std::thread t([f = std::forward<F>(f)]() mutable {
    BlockSignalsHere();
    f();
  });
  MoveOffCpu(t, cpu);
  return t;
}

// A hint inside a loop that watches memory another thread writes: the core
// waits a moment (and lets its twin run) before the next look.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace tevo::platform
