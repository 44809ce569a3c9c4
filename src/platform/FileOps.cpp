// File operations over POSIX calls. The no-replace rule is kept without a
// window between checking and acting: copies create their destination with
// O_EXCL and moves use renameat2(RENAME_NOREPLACE), or link and unlink on a
// file system that lacks it.
#ifndef _WIN32  // the Windows side is FileOpsWin.cpp
#include "platform/FileOps.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Interrupts.h"
#include "platform/PosixIo.h"

namespace tevo::platform {

namespace {

// A NUL byte would cut a name the host sees: such names are refused.
bool HostNames(const std::string& a, const std::string& b = std::string()) {
  return a.find('\0') == std::string::npos && b.find('\0') == std::string::npos;
}

}  // namespace

bool CopyFileNoOverwrite(const std::string& from, const std::string& to) {
  if (!HostNames(from, to)) return false;
  // Opened without waiting: a FIFO would otherwise wait for a writer for
  // ever. Only a regular file is copied.
  const int in = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return false;
  }
  TInterruptGuard whole;  // no partial destination left behind
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = CopyAll(in, out);
  close(in);
  if (close(out) != 0) ok = false;
  if (!ok) unlink(to.c_str());  // ours: created above with O_EXCL
  return ok;
}

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
  if (!HostNames(from, to)) return false;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) {
    // No RENAME_NOREPLACE here: a hard link fails on an existing destination.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    if (unlink(from.c_str()) == 0) return true;
    unlink(to.c_str());
    return false;
  }
  if (errno != EXDEV) return false;
  if (!CopyFileNoOverwrite(from, to)) return false;
  if (unlink(from.c_str()) == 0) return true;
  unlink(to.c_str());  // the source stays, so the copy goes
  return false;
}

bool DeleteFile(const std::string& path) {
  if (!HostNames(path)) return false;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(path.c_str()) == 0;
}

}  // namespace tevo::platform
#endif  // !_WIN32
