// Read-only file mappings for sources: see MappedFile.h.
#include "platform/MappedFile.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tevo::platform {

namespace {

// The mappings the handler may mend, by slot: [Begin, End) in whole pages
// (0, 0: free). Written by the thread that maps and unmaps, read by the
// handler on whichever thread touched a page that is gone.
constexpr int kSlots = 256;
struct TGuarded {
  std::atomic<uintptr_t> Begin{0};
  std::atomic<uintptr_t> End{0};
  std::atomic<bool> Cut{false};  // the file lost a part while mapped
};
TGuarded gGuarded[kSlots];
std::mutex gSlotsMutex;
struct sigaction gPrevious {};
bool gInstalled = false;

uintptr_t PageSize() {
  static const uintptr_t size = [] {
    const long s = sysconf(_SC_PAGESIZE);
    return s > 0 ? static_cast<uintptr_t>(s) : uintptr_t{4096};
  }();
  return size;
}

// A page of a mapped source that the file no longer has: zeros take the place
// of the rest of the mapping from that page on, and the access is made again.
void OnBusError(int sig, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (TGuarded& g : gGuarded) {
    const uintptr_t begin = g.Begin.load(std::memory_order_acquire), end = g.End.load(std::memory_order_acquire);
    if (begin == 0 || at < begin || at >= end) continue;
    const uintptr_t page = at & ~(PageSize() - 1);
    if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      g.Cut.store(true, std::memory_order_release);
      return;
    }
    break;
  }
  // Not a mapped source's page: what the signal did before.
  if (gPrevious.sa_flags & SA_SIGINFO) {
    if (gPrevious.sa_sigaction) {
      gPrevious.sa_sigaction(sig, info, context);
      return;
    }
  } else if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
    gPrevious.sa_handler(sig);
    return;
  }
  signal(SIGBUS, SIG_DFL);  // the access is made again and ends the program as it would have
}

// A slot for [begin, end), the handler installed first; -1 when none is free.
int Guard(uintptr_t begin, uintptr_t end) {
  std::lock_guard<std::mutex> g(gSlotsMutex);
  if (!gInstalled) {
    struct sigaction sa {};
    sa.sa_sigaction = OnBusError;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGBUS, &sa, &gPrevious) != 0) return -1;
    gInstalled = true;
  }
  for (int i = 0; i < kSlots; ++i) {
    if (gGuarded[i].Begin.load(std::memory_order_relaxed) != 0) continue;
    gGuarded[i].Cut.store(false, std::memory_order_relaxed);
    gGuarded[i].End.store(end, std::memory_order_relaxed);
    gGuarded[i].Begin.store(begin, std::memory_order_release);
    return i;
  }
  return -1;
}

void Unguard(int slot) {
  std::lock_guard<std::mutex> g(gSlotsMutex);
  gGuarded[slot].Begin.store(0, std::memory_order_release);
  gGuarded[slot].End.store(0, std::memory_order_release);
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

bool TMappedFile::Map(int fd, const struct stat& st) {
  Reset();
  if (!S_ISREG(st.st_mode) || st.st_size <= 0) return false;
  const auto size = static_cast<size_t>(st.st_size);
  const size_t length = (size + PageSize() - 1) & ~(PageSize() - 1);
  void* p = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) return false;
  const auto begin = reinterpret_cast<uintptr_t>(p);
  const int slot = Guard(begin, begin + length);
  if (slot < 0) {  // no guard: a copy is read instead
    munmap(p, length);
    return false;
  }
  data_ = static_cast<const char*>(p);
  size_ = size;
  length_ = length;
  fd_ = fd;
  slot_ = slot;
  st_ = st;
  return true;
}

void TMappedFile::Reset() {
  if (!data_) return;
  Unguard(slot_);
  munmap(const_cast<char*>(data_), length_);
  close(fd_);
  data_ = nullptr;
  size_ = length_ = 0;
  fd_ = slot_ = -1;
}

bool TMappedFile::Changed() const {
  if (!data_) return false;
  if (gGuarded[slot_].Cut.load(std::memory_order_acquire)) return true;
  struct stat now {};
  if (fstat(fd_, &now) != 0) return true;
  // Not the change time: the file's last name going (a replacing save) changes it.
  return now.st_size != st_.st_size || !SameTime(now.st_mtim, st_.st_mtim);
}

}  // namespace tevo::platform
