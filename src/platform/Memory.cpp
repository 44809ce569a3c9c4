// The memory ceiling through the address-space limit of the process.
#include "platform/Memory.h"

#include <sys/mman.h>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define TEVO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEVO_ASAN 1
#endif
#endif

namespace tevo::platform {

void LimitMemory(uint64_t bytes) {
#ifndef TEVO_ASAN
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

uint64_t StackLimit() {
  constexpr uint64_t kDefault = uint64_t{8} << 20;
  struct rlimit lim {};
  if (getrlimit(RLIMIT_STACK, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return kDefault;
  return static_cast<uint64_t>(lim.rlim_cur);
}

void AdviseLargePages(const void* p, size_t n) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kLarge = uintptr_t{2} << 20;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(kLarge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

}  // namespace tevo::platform
