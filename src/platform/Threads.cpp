// What a helper thread does first: see Threads.h.
#include "platform/Threads.h"

#include <pthread.h>
#include <sched.h>

#include <csignal>

namespace tevo::platform {

void BlockSignalsHere() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

int CurrentCpu() { return sched_getcpu(); }

void MoveOffCpu(int cpu) {
  if (cpu < 0 || cpu >= CPU_SETSIZE) return;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2)
    return;
  CPU_CLR(cpu, &allowed);
  sched_setaffinity(0, sizeof allowed, &allowed);
}

}  // namespace tevo::platform
