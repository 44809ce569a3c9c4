// The memory ceiling through the address-space limit of the process.
#include "platform/Memory.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/Threads.h"

#include "platform/Sanitizers.h"

namespace tevo::platform {

void LimitMemory(uint64_t bytes) {
#if !TEVO_SANITIZER_RESERVES
  struct rlimit lim {};
  if (getrlimit(RLIMIT_AS, &lim) != 0) return;
  if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < bytes) bytes = lim.rlim_max;
  if (lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur <= bytes) return;
  lim.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_AS, &lim);
#else
  (void)bytes;
#endif
}

namespace {
constexpr size_t kLargePage = size_t{2} << 20;
// Whether a buffer of this size is mapped on its own (else from the heap).
bool MappedLarge(size_t bytes) {
#ifdef TEVO_ASAN
  (void)bytes;
  return false;
#else
  return bytes >= kLargePage / 2;
#endif
}
size_t LargeLength(size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

// The buffers mapped and not yet freed (for ReleaseLargeBuffers); a buffer
// past the table's room is only left to the exit.
struct TMapped {
  void* Begin;
  size_t Length;
};
constexpr int kMaxMapped = 256;
std::mutex gMappedMutex;
TMapped gMapped[kMaxMapped];
int gMappedCount = 0;

void NoteMapped(void* p, size_t length) {
  std::lock_guard<std::mutex> g(gMappedMutex);
  if (gMappedCount < kMaxMapped) gMapped[gMappedCount++] = TMapped{p, length};
}

void ForgetMapped(void* p) {
  std::lock_guard<std::mutex> g(gMappedMutex);
  for (int i = 0; i < gMappedCount; ++i) {
    if (gMapped[i].Begin == p) {
      gMapped[i] = gMapped[--gMappedCount];
      return;
    }
  }
}
}  // namespace

void* AllocateLarge(size_t bytes) {
  if (!MappedLarge(bytes)) {
    void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (!p) throw std::bad_alloc();
    return p;
  }
  // Over-asked by one large page, then trimmed to the boundary on both sides.
  const size_t length = LargeLength(bytes);
  void* raw = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t begin = (base + kLargePage - 1) & ~(kLargePage - 1);
  if (begin > base) munmap(raw, begin - base);
  if (base + kLargePage > begin) munmap(reinterpret_cast<void*>(begin + length), base + kLargePage - begin);
#ifdef MADV_HUGEPAGE
  // Not the first large page: such a buffer is written from its start at
  // once (by the main thread, or a helper it waits for), and clearing a
  // whole large page takes milliseconds at times on a virtual machine; the
  // ones after it are mapped ahead on the helper (Prefault.h).
  if (length > kLargePage) madvise(reinterpret_cast<void*>(begin + kLargePage), length - kLargePage, MADV_HUGEPAGE);
#endif
  NoteMapped(reinterpret_cast<void*>(begin), length);
  return reinterpret_cast<void*>(begin);
}

void FreeLarge(void* p, size_t bytes) {
  if (!p) return;
  if (MappedLarge(bytes)) {
    ForgetMapped(p);
    munmap(p, LargeLength(bytes));
  } else {
    std::free(p);
  }
}

void ReleaseLargeBuffers(unsigned threads) {
  std::lock_guard<std::mutex> g(gMappedMutex);
  size_t total = 0;
  for (int i = 0; i < gMappedCount; ++i) total += gMapped[i].Length;
  if (total == 0 || threads == 0) return;
  // Each thread takes an equal share of the buffers laid end to end, in whole large pages.
  const size_t share = (total / threads + kLargePage - 1) & ~(kLargePage - 1);
  auto release = [share](size_t from) {
    const size_t to = from + share;
    size_t at = 0;
    for (int i = 0; i < gMappedCount; ++i) {
      const size_t b = at, e = at + gMapped[i].Length;
      const size_t lo = std::max(b, from), hi = std::min(e, to);
      if (lo < hi) madvise(static_cast<char*>(gMapped[i].Begin) + (lo - b), hi - lo, MADV_DONTNEED);
      at = e;
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads && t * share < total; ++t) {
    try {
      helpers.push_back(StartHelperThread([release, from = t * share] { release(from); }));
    } catch (...) {  // no thread: this one does that share too
      release(t * share);
    }
  }
  release(0);
  for (std::thread& h : helpers) h.join();
}

uint64_t StackLimit() {
  constexpr uint64_t kDefault = uint64_t{8} << 20;
  struct rlimit lim {};
  if (getrlimit(RLIMIT_STACK, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return kDefault;
  return static_cast<uint64_t>(lim.rlim_cur);
}

}  // namespace tevo::platform
