// The zeroed block over a VirtualAlloc region, cleared by decommitting and
// committing its pages again.
#ifdef _WIN32
#include "platform/ZeroedBlock.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/WinApi.h"

namespace tevo::platform {

TZeroedBlock::TZeroedBlock(size_t size) : size_(size) {
  void* p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p != nullptr) {
    bMapped_ = true;
  } else {
    p = std::calloc(1, size);
    if (!p) throw std::bad_alloc();
  }
  data_ = p;
}

TZeroedBlock::~TZeroedBlock() {
  if (bMapped_)
    VirtualFree(data_, 0, MEM_RELEASE);
  else
    std::free(data_);
}

void TZeroedBlock::Zero() {
  if (!(bMapped_ && VirtualFree(data_, size_, MEM_DECOMMIT))) {
    std::memset(data_, 0, size_);
    return;
  }
  // The pages are gone: clearing them by hand now would touch memory that is
  // no longer there, so a failure to commit them again is a lack of memory.
  if (VirtualAlloc(data_, size_, MEM_COMMIT, PAGE_READWRITE) != data_) throw std::bad_alloc();
}

}  // namespace tevo::platform
#endif
