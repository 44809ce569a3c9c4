// The zeroed block over a private anonymous mapping; dropping its pages
// makes them read as zero again. Without a mapping, a plain allocation that
// is cleared byte by byte.
#ifndef _WIN32  // the Windows side is ZeroedBlockWin.cpp
#include "platform/ZeroedBlock.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace tevo::platform {

TZeroedBlock::TZeroedBlock(size_t size) : size_(size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p != MAP_FAILED) {
    bMapped_ = true;
  } else {
    p = std::calloc(1, size);
    if (!p) throw std::bad_alloc();
  }
  data_ = p;
}

TZeroedBlock::~TZeroedBlock() {
  if (bMapped_)
    munmap(data_, size_);
  else
    std::free(data_);
}

void TZeroedBlock::Zero() {
  if (!(bMapped_ && madvise(data_, size_, MADV_DONTNEED) == 0)) std::memset(data_, 0, size_);
}

}  // namespace tevo::platform
#endif
