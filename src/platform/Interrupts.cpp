// The signal mask is per thread; the program has one thread.
#ifndef _WIN32  // the Windows side is InterruptsWin.cpp
#include "platform/Interrupts.h"

namespace tevo::platform {

TInterruptGuard::TInterruptGuard() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  sigaddset(&held, SIGQUIT);
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

TInterruptGuard::~TInterruptGuard() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace tevo::platform
#endif  // !_WIN32
