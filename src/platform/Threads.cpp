// Helper threads: see Threads.h.
#include "platform/Threads.h"

#include <pthread.h>
#include <sched.h>

#include <csignal>

namespace tevo::platform {

void BlockSignalsHere() {
  sigset_t all;
  sigfillset(&all);
  // Not those of a fault in this thread: one that is blocked ends the process
  // at once, whatever handler the program has for it.
  for (int sig : {SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGTRAP}) sigdelset(&all, sig);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

int CurrentCpu() { return sched_getcpu(); }

void MoveOffCpu(std::thread& t, int cpu) {
  if (!t.joinable() || cpu < 0 || cpu >= CPU_SETSIZE) return;
  // The processors the calling thread (the new one's maker) may use, less cpu.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2)
    return;
  CPU_CLR(cpu, &allowed);
  pthread_setaffinity_np(t.native_handle(), sizeof allowed, &allowed);
}

}  // namespace tevo::platform
