// Holds back the signals that end the process (interrupt, termination,
// hang-up, quit) while a file is being written, so that Ctrl-C never leaves
// an output file half-written. A signal that arrives meanwhile takes effect
// the moment the guard ends: the file just written is whole, the next one is
// never begun.
//
// On Windows the same holds for Ctrl-C, Ctrl-Break and a closing console
// (InterruptsWin.cpp).
#pragma once
#ifndef _WIN32
#include <signal.h>
#endif

namespace tevo::platform {

class TInterruptGuard {
 public:
  TInterruptGuard();
  ~TInterruptGuard();
  TInterruptGuard(const TInterruptGuard&) = delete;
  TInterruptGuard& operator=(const TInterruptGuard&) = delete;

 private:
#ifndef _WIN32
  sigset_t previous_;
#endif
};

}  // namespace tevo::platform
