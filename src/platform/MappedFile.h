// A large source read through a read-only mapping of the file instead of a
// copy: the system's cached pages of the file are used as they are, where a
// copy would take as much fresh memory again (on a virtual machine its
// pages cost more to get than the read itself).
//
// What the assembler reads is then the file as it is at that moment, not as
// it was when it was opened. Two things guard that:
// - a part of the file that is cut off while mapped reads as zeros instead
//   of stopping the program (the system would send SIGBUS for it);
// - Changed() tells when the file's size or time of change are no longer
//   those it had when mapped, or such a part was cut off; the run then fails.
// A file replaced by another of the same name (how most editors save) is
// not changed: the mapping keeps the file it was made for.
#pragma once
#include <sys/stat.h>

#include <cstddef>

namespace tevo::platform {

class TMappedFile {
 public:
  TMappedFile() = default;
  ~TMappedFile() { Reset(); }
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  // Maps the open regular file fd (st: its fstat), which it then keeps open
  // until Reset; false (fd left to the caller) when it cannot be mapped.
  bool Map(int fd, const struct stat& st);
  void Reset();

  const char* Data() const { return data_; }
  size_t Size() const { return size_; }
  bool Mapped() const { return data_ != nullptr; }
  // The file is no longer what it was when mapped (see above).
  bool Changed() const;

 private:
  const char* data_ = nullptr;
  size_t size_ = 0;
  size_t length_ = 0;  // of the mapping, whole pages
  int fd_ = -1;
  int slot_ = -1;      // in the table the SIGBUS handler looks at
  struct stat st_ {};
};

}  // namespace tevo::platform
