// Cache hints for memory about to be written.
#pragma once

namespace tevo::platform {

// Fetches the cache line of p ahead of a write, asking for it to be owned:
// a line last written by another thread (or zeroed by the kernel on another
// processor) is then not fetched once to be read and again to be written.
// On x86-64 the instruction is PREFETCHW, which processors without it run as
// a no-op; the compiler's hint emits it only when built for such processors.
inline void PrefetchForWrite(const void* p) {
#if defined(__x86_64__) && defined(__GNUC__)
  asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p, 1);
#endif
}

}  // namespace tevo::platform
