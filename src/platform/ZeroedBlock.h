// A large block of zeroed memory that is cleared often but mostly touched in
// few places: its pages are only committed when written, and clearing hands
// them back to the system, which gives zero pages again on the next touch,
// so clearing costs nothing for the pages a run never wrote.
#pragma once
#include <cstddef>

namespace tevo::platform {

class TZeroedBlock {
 public:
  explicit TZeroedBlock(size_t size);  // throws std::bad_alloc
  ~TZeroedBlock();
  TZeroedBlock(const TZeroedBlock&) = delete;
  TZeroedBlock& operator=(const TZeroedBlock&) = delete;

  void* Data() const { return data_; }
  // Every byte zero again (throws std::bad_alloc when the system cannot give
  // the dropped pages back).
  void Zero();

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
  bool bMapped_ = false;  // the system's pages (else a plain zeroed allocation)
};

}  // namespace tevo::platform
