// The memory ceiling through the address-space limit of the process.
#include "platform/Memory.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdlib>
#include <new>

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

void* AllocateLarge(size_t bytes, TLargeFree& freer) {
  constexpr size_t kLarge = size_t{2} << 20;
  freer.Bytes = 0;
#ifndef TEVO_ASAN
  if (bytes >= kLarge / 2) {
    // Over-asked by one large page, then trimmed to the boundary on both sides.
    const size_t length = (bytes + kLarge - 1) & ~(kLarge - 1);
    void* raw = mmap(nullptr, length + kLarge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw != MAP_FAILED) {
      const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
      const uintptr_t begin = (base + kLarge - 1) & ~(kLarge - 1);
      if (begin > base) munmap(raw, begin - base);
      if (base + kLarge > begin) munmap(reinterpret_cast<void*>(begin + length), base + kLarge - begin);
#ifdef MADV_HUGEPAGE
      madvise(reinterpret_cast<void*>(begin), length, MADV_HUGEPAGE);
#endif
      freer.Bytes = length;
      return reinterpret_cast<void*>(begin);
    }
  }
#endif
  void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void TLargeFree::operator()(void* p) const {
  if (!p) return;
  if (Bytes != 0)
    munmap(p, Bytes);
  else
    std::free(p);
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
