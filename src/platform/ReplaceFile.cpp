// Replacing files over POSIX calls: a temporary file beside the target,
// written whole and then renamed over it (rename is atomic within a folder).
#ifndef _WIN32  // the Windows side is ReplaceFileWin.cpp
#include "platform/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Interrupts.h"
#include "platform/PosixIo.h"

namespace tevo::platform {

namespace {

constexpr int kMaxLinks = 40;        // as the system's own limit on a chain of links
constexpr int kMaxTempTries = 1000;  // names of temporary files left over by a killed run

bool Fail(std::string& reason, int err) {
  reason = std::strerror(err);
  return false;
}

// Where a name finally leads: symbolic links followed one by one (a relative
// link is taken from the link's own folder). exists is false when the last
// name does not exist: the new file is made there, as opening would.
bool FollowLinks(const std::string& path, std::string& target, struct stat& st, bool& exists,
                 std::string& reason) {
  target = path;
  for (int hops = 0;; ++hops) {
    if (lstat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) return Fail(reason, errno);
      exists = false;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return true;
    }
    if (hops == kMaxLinks) return Fail(reason, ELOOP);
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = readlink(target.c_str(), buf.data(), buf.size());
    if (n < 0) return Fail(reason, errno);
    if (static_cast<size_t>(n) >= buf.size()) return Fail(reason, ENAMETOOLONG);  // the link changed meanwhile
    const std::string link(buf.data(), static_cast<size_t>(n));
    const size_t slash = target.rfind('/');
    target = link[0] == '/' || slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
  }
}

// A new temporary file in the target's folder (a short name, so that it fits
// wherever the target's name fits); -1 with errno on failure.
int CreateTemp(const std::string& target, std::string& temp) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string stem = folder + ".tevo-" + std::to_string(getpid()) + "-";
  for (int i = 0; i < kMaxTempTries; ++i) {
    temp = stem + std::to_string(i) + ".part";
    const int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes a character device where it is; nothing is ever removed.
bool WriteDevice(const std::string& target, uint64_t offset, bool bAt, const std::string& bytes,
                 std::string& reason) {
  const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(reason, errno);
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  int err = ok ? 0 : errno;
  if (ok && !S_ISCHR(st.st_mode)) {  // changed since it was looked at
    ok = false;
    err = EINVAL;
  }
  if (ok) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (ok) {
    ok = bAt ? WriteAllAt(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset))
             : WriteAll(fd, bytes.data(), bytes.size());
    if (!ok) err = errno;
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  return ok || Fail(reason, err);
}

// The shared part of both writes: the temporary file is filled by fill (from
// the old file when there is one), given the old file's permissions and
// renamed over the target. Held against interrupts throughout, so a Ctrl-C
// never leaves the temporary file behind.
template <class Fill>
bool ReplaceTarget(const std::string& target, const struct stat* old, Fill fill, std::string& reason) {
  TInterruptGuard whole;
  std::string temp;
  const int fd = CreateTemp(target, temp);
  if (fd < 0) return Fail(reason, errno);
  bool ok = fill(fd);
  int err = ok ? 0 : errno;
  if (ok && old && fchmod(fd, old->st_mode & 07777) != 0) {
    ok = false;
    err = errno;
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) unlink(temp.c_str());  // ours: made above with O_EXCL
  return ok || Fail(reason, err ? err : EIO);
}

// The target of a write, and whether it is a regular file to be replaced
// (else a character device, written in place). False for anything else.
bool TargetOf(const std::string& path, std::string& target, struct stat& st, bool& exists, std::string& reason) {
  if (path.empty()) return Fail(reason, ENOENT);
  if (path.find('\0') != std::string::npos) return Fail(reason, EINVAL);  // never a shorter name
  if (!FollowLinks(path, target, st, exists, reason)) return false;
  if (exists && S_ISDIR(st.st_mode)) return Fail(reason, EISDIR);
  if (exists && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
    reason = "not a regular file";
    return false;
  }
  return true;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& bytes, std::string& reason) {
  std::string target;
  struct stat st {};
  bool exists = false;
  if (!TargetOf(path, target, st, exists, reason)) return false;
  if (exists && S_ISCHR(st.st_mode)) return WriteDevice(target, 0, false, bytes, reason);
  return ReplaceTarget(
      target, exists ? &st : nullptr, [&bytes](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); }, reason);
}

bool PatchFileContents(const std::string& path, uint64_t offset, const std::string& bytes, std::string& reason) {
  std::string target;
  struct stat st {};
  bool exists = false;
  if (!TargetOf(path, target, st, exists, reason)) return false;
  if (!exists) return Fail(reason, ENOENT);
  if (S_ISCHR(st.st_mode)) return WriteDevice(target, offset, true, bytes, reason);
  const int in = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return Fail(reason, errno);
  struct stat now {};
  if (fstat(in, &now) != 0 || !S_ISREG(now.st_mode)) {
    close(in);
    reason = "not a regular file";
    return false;
  }
  const bool ok = ReplaceTarget(
      target, &now,
      [&](int fd) {
        return CopyAll(in, fd) && WriteAllAt(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
      },
      reason);
  close(in);
  return ok;
}

}  // namespace tevo::platform
#endif  // !_WIN32
