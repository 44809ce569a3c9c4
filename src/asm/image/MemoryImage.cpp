// Allocation and clearing of the memory image. The arrays live in one
// anonymous mapping: untouched pages cost nothing, so an empty program never
// commits the image, and clearing returns the pages to the system, which
// hands back zero pages (the cleared state) on the next touch. On Windows
// the mapping is a VirtualAlloc region, cleared by decommitting and
// committing its pages again.
#include "asm/image/MemoryImage.h"

#ifdef _WIN32
#include "platform/WinApi.h"
#else
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tevo {

namespace {

constexpr size_t kStride = (size_t{kCellCount} + 63) & ~size_t{63};  // per-array length, aligned

}  // namespace

TMemoryImage::TMemoryImage() {
  // value, compare, attr, profile, timer (bytes), source (16-bit), line (32-bit)
  blockSize_ = kStride * (5 + sizeof(uint16_t) + sizeof(int32_t));
#ifdef _WIN32
  void* p = VirtualAlloc(nullptr, blockSize_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p != nullptr) {
#else
  void* p = mmap(nullptr, blockSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                 -1, 0);
  if (p != MAP_FAILED) {
#endif
    bMapped_ = true;
  } else {
    p = std::calloc(1, blockSize_);
    if (!p) throw std::bad_alloc();
  }
  block_ = p;
  auto* b = static_cast<uint8_t*>(p);
  value_ = b;
  compare_ = b + kStride;
  attr_ = b + 2 * kStride;
  profile_ = b + 3 * kStride;
  timer_ = b + 4 * kStride;
  source_ = reinterpret_cast<uint16_t*>(b + 5 * kStride);
  line_ = reinterpret_cast<int32_t*>(b + 7 * kStride);
}

TMemoryImage::~TMemoryImage() {
  if (bMapped_)
#ifdef _WIN32
    VirtualFree(block_, 0, MEM_RELEASE);
#else
    munmap(block_, blockSize_);
#endif
  else
    std::free(block_);
}

void TMemoryImage::Clear() {
  if (!bDirty_) return;
  // Dropping private anonymous pages makes them read as zero again.
#ifdef _WIN32
  const bool dropped = bMapped_ && VirtualFree(block_, blockSize_, MEM_DECOMMIT) &&
                       VirtualAlloc(block_, blockSize_, MEM_COMMIT, PAGE_READWRITE) == block_;
#else
  const bool dropped = bMapped_ && madvise(block_, blockSize_, MADV_DONTNEED) == 0;
#endif
  if (!dropped) std::memset(block_, 0, blockSize_);
  bDirty_ = false;
  bROMCells_ = false;
}


}  // namespace tevo
