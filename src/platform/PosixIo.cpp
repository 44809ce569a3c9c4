// Whole-buffer reads and writes over POSIX descriptors.
#ifndef _WIN32
#include "platform/PosixIo.h"

#include <unistd.h>

#include <cerrno>

namespace tevo::platform {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      // The signal came before any byte was written, so the same call is simply repeated.
      if (errno == EINTR) continue;
      return false;
    }
    // Without this a write that makes no progress would loop forever; errno is set here because
    // write reported no error itself.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAllAt(int fd, const char* data, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    // Offset and pointer advance together: after 4 of 10 bytes at offset 100, the next call writes
    // 6 at 104.
    const ssize_t n = pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool CopyAll(int in, int out) {
  char buf[65536];
  for (;;) {
    const ssize_t n = read(in, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    // WriteAll finishes the whole chunk before the next read overwrites buf, and its errno is
    // passed on.
    if (!WriteAll(out, buf, static_cast<size_t>(n))) return false;
  }
}

}  // namespace tevo::platform

#endif
