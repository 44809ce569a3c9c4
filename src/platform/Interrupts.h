// Holds back the signals that end the process (interrupt, termination,
// hang-up, quit) while a file is being written, so that Ctrl-C never leaves
// an output file half-written. A signal that arrives meanwhile takes effect
// the moment the guard ends: the file just written is whole, the next one is
// never begun.
#pragma once
#include <signal.h>

namespace tevo::platform {

class TInterruptGuard {
 public:
  TInterruptGuard();
  ~TInterruptGuard();
  TInterruptGuard(const TInterruptGuard&) = delete;
  TInterruptGuard& operator=(const TInterruptGuard&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace tevo::platform
