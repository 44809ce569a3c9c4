// Page faults ahead of the work. A large buffer that is filled from its start
// (a source's text, its line table, the line records) has its pages mapped
// one by one as they are first written, and on a virtual machine each such
// fault is costly. A helper thread asks the kernel to map the pages a little
// ahead of the write position (madvise MADV_POPULATE_WRITE) while the program
// goes on. The contents are never read or changed, so the buffer may be
// written, moved or freed meanwhile; where the kernel lacks the call nothing
// happens. The helper blocks every signal, so an interrupt still reaches the
// main thread (and waits while a file is written).
#pragma once
#include <cstddef>
#include <cstdint>

namespace tevo::platform {

// Maps the pages of [p, p + n) on the helper thread, in the order asked.
void PrefaultAsync(const void* p, size_t n);
// Frees a buffer of AllocateLarge (FreeLarge with the size asked for) on the
// helper thread, after the requests before it: unmapping a large buffer
// takes the thread that does it a while, and the main thread need not wait.
// Freed at once where there is no helper.
void FreeLargeAsync(void* p, size_t bytes);
// Waits until every request made so far is done (for tests).
void WaitForPrefaults();

// Follows the fill position of one buffer and asks for its pages a few
// megabytes ahead of it, one step at a time (pages far ahead are never asked
// for: a buffer reserved larger than it is filled takes no more memory).
class TPrefaultCursor {
 public:
  static constexpr size_t kStep = size_t{256} << 10;
  static constexpr size_t kAhead = size_t{1} << 20;

  // A new buffer of `capacity` bytes at base (the old one is forgotten).
  // One below a step is left alone: its faults are too few to matter.
  void Reset(const void* base, size_t capacity) {
    base_ = static_cast<const char*>(base);
    cap_ = capacity < kStep ? 0 : capacity;
    next_ = 0;
  }
  // The buffer is filled up to offset.
  void At(size_t offset) {
    if (offset + kAhead > next_ && next_ < cap_) Request();
  }

 private:
  void Request();
  const char* base_ = nullptr;
  size_t cap_ = 0;
  size_t next_ = 0;  // asked for up to here
};

}  // namespace tevo::platform
