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

namespace {

// The processors the calling thread may use, less `cpu`; false when that
// would leave none or cpu is not among them.
bool AllowedWithout(int cpu, cpu_set_t& allowed) {
  if (cpu < 0 || cpu >= CPU_SETSIZE) return false;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2)
    return false;
  CPU_CLR(cpu, &allowed);
  return true;
}

}  // namespace

void MoveOffCpu(int cpu) {
  cpu_set_t allowed;
  if (AllowedWithout(cpu, allowed)) sched_setaffinity(0, sizeof allowed, &allowed);
}

void MoveOffCpu(std::thread& t, int cpu) {
  cpu_set_t allowed;
  if (t.joinable() && AllowedWithout(cpu, allowed)) pthread_setaffinity_np(t.native_handle(), sizeof allowed, &allowed);
}

}  // namespace tevo::platform
