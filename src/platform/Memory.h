// The process-wide memory ceiling: a backstop behind the limits the
// assembler checks itself (string length, table and stack sizes), so that no
// input can make the program take more than about a gigabyte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tevo::platform {

constexpr uint64_t kMemoryCeiling = uint64_t{1} << 30;

// Caps the address space of the process at `bytes`; an allocation beyond it
// fails (std::bad_alloc) instead of growing further. Does nothing in builds
// with the address, thread or memory sanitizer, which reserve far more
// address space themselves (platform/Sanitizers.h).
void LimitMemory(uint64_t bytes);

// A zeroed buffer for data read and written at scattered places. From 1 MB
// on it starts on a 2 MB boundary and asks for large pages after its first
// 2 MB: the rest then gets them where the system has them (a fault per 2 MB
// instead of per 4 KB, fewer misses of the address cache, a quicker exit),
// not only the large pages that happen to lie inside it. Smaller ones (and
// every one in a build with the address sanitizer, which then still sees
// overruns) come from the heap. Freed by FreeLarge with the size asked for.
void* AllocateLarge(size_t bytes);  // throws std::bad_alloc
void FreeLarge(void* p, size_t bytes);  // bytes: as asked for
struct TLargeFree {
  size_t Bytes = 0;
  void operator()(void* p) const { FreeLarge(p, Bytes); }
};
template <class T>
using TLargeArray = std::unique_ptr<T[], TLargeFree>;
template <class T>
TLargeArray<T> MakeLargeArray(size_t count) {
  return TLargeArray<T>(static_cast<T*>(AllocateLarge(count * sizeof(T))), TLargeFree{count * sizeof(T)});
}
// The same for a container's storage (zeroed too, which the container ignores).
template <class T>
struct TLargeAllocator {
  using value_type = T;
  TLargeAllocator() = default;
  template <class U>
  TLargeAllocator(const TLargeAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { FreeLarge(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const TLargeAllocator<U>&) const { return true; }
};

// Hands the pages of every buffer AllocateLarge mapped back to the system,
// on `threads` threads at once, the mappings kept (a late access sees zeros,
// never a fault). Only for the moment before the process exits: the
// system's teardown of a process runs on one thread, and it is most of the
// exit of a large program.
void ReleaseLargeBuffers(unsigned threads);

// The stack the main thread may grow to (the soft limit; 8 MB when there is none).
uint64_t StackLimit();

}  // namespace tevo::platform
