// Positioned file access over POSIX calls, so that the system's reason for a
// failure (errno) can be passed on.
#ifndef _WIN32  // the Windows side is BinaryFileWin.cpp
#include "platform/BinaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Interrupts.h"
#include "platform/PosixIo.h"

namespace tevo::platform {

namespace {

// Closes the descriptor; keeps the first failure's reason.
bool CloseKeeping(int fd, bool ok, std::string& reason) {
  // The descriptor is closed whether or not the transfer worked, but a close error counts only
  // when nothing failed earlier, so reason keeps the first cause.
  if (close(fd) != 0 && ok) {
    reason = std::strerror(errno);
    return false;
  }
  return ok;
}

// A NUL byte would cut the name the host sees: such a name is refused.
bool NulInName(const std::string& path, std::string& reason) {
  if (path.find('\0') == std::string::npos) return false;
  reason = std::strerror(EINVAL);
  return true;
}

// Opens an existing regular file without waiting (a FIFO would wait for its
// other end for ever); anything else is refused. -1 with the reason.
int OpenRegular(const std::string& path, int flags, std::string& reason) {
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = "not a regular file";
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool ReadFileAt(const std::string& path, uint64_t offset, size_t size, std::string& bytes, std::string& reason) {
  bytes.clear();
  if (NulInName(path, reason)) return false;
  const int fd = OpenRegular(path, O_RDONLY, reason);
  if (fd < 0) return false;
  bytes.resize(size);
  size_t done = 0;
  bool ok = true;
  while (done < size) {
    const ssize_t n = pread(fd, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;  // end of file
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return CloseKeeping(fd, ok, reason);
}

bool WriteFileAt(const std::string& path, uint64_t offset, const std::string& bytes, std::string& reason) {
  if (NulInName(path, reason)) return false;
  const int fd = OpenRegular(path, O_RDWR, reason);
  if (fd < 0) return false;
  TInterruptGuard whole;
  const bool ok = WriteAllAt(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  if (!ok) reason = std::strerror(errno);
  return CloseKeeping(fd, ok, reason);
}

bool CreateSizedFile(const std::string& path, uint64_t size, std::string& reason) {
  if (NulInName(path, reason)) return false;
  TInterruptGuard whole;
  // O_EXCL makes the existence test and the creation one step, so the unlink below is for a file
  // this call made.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  bool ok = true;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    reason = std::strerror(errno);
    ok = false;
  }
  ok = CloseKeeping(fd, ok, reason);
  if (!ok) unlink(path.c_str());
  return ok;
}

}  // namespace tevo::platform
#endif  // !_WIN32
