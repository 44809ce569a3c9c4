// The process-wide memory ceiling: a backstop behind the limits the
// assembler checks itself (string length, table and stack sizes), so that no
// input can make the program take more than about a gigabyte.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tevo::platform {

constexpr uint64_t kMemoryCeiling = uint64_t{1} << 30;

// Caps the address space of the process at `bytes`; an allocation beyond it
// fails (std::bad_alloc) instead of growing further. Does nothing in builds
// with the address sanitizer, which reserves far more address space itself.
void LimitMemory(uint64_t bytes);

// Asks for large pages under [p, p + n) (the whole 2 MB pages inside it):
// a buffer read at random places then misses the address cache far less.
// Only a hint: where the kernel does not give them nothing changes.
void AdviseLargePages(const void* p, size_t n);

// The stack the main thread may grow to (the soft limit; 8 MB when there is none).
uint64_t StackLimit();

}  // namespace tevo::platform
