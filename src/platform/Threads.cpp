// What a helper thread does first: see Threads.h.
#include "platform/Threads.h"

#include <pthread.h>

#include <csignal>

namespace tevo::platform {

void BlockSignalsHere() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

}  // namespace tevo::platform
