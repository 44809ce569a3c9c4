// Output file writes over POSIX calls, so that the system's reason for a
// failure (errno) can be reported.
#include "output/OutputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/Assembler.h"
#include "driver/Hooks.h"
#include "platform/Interrupts.h"
#include "platform/Paths.h"

namespace tevo {

namespace {

// Writes all bytes to an open descriptor from the given offset; false with errno set on failure.
bool WriteAll(int fd, const std::string& bytes, off_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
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

}  // namespace

std::string OutputPath(const TAssembler& ctx, const std::string& name) {
  return platform::ResolveAgainst(ctx.WorkDir, name);
}

void ForceOutputFolder(const TAssembler& ctx, const std::string& name) {
  const std::string folder = platform::FolderPart(OutputPath(ctx, name));
  if (!folder.empty()) platform::CreateFolders(folder);
}

std::string WriteWholeFile(const std::string& path, const std::string& bytes) {
  if (path.find('\0') != std::string::npos) return std::strerror(EINVAL);  // never a shorter name
  platform::TInterruptGuard whole;
  // An existing file is written over and then cut to the new length:
  // truncating it first makes the file system free its blocks and flush the
  // new ones at the close, several times the cost of the write itself.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  bool ok = WriteAll(fd, bytes, 0);
  struct stat st {};
  if (ok && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size != static_cast<off_t>(bytes.size()))
    ok = ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  int err = ok ? 0 : errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok) return "";
  unlink(path.c_str());
  return std::strerror(err);
}

void WriteOutputFile(const TAssembler& ctx, const std::string& name, const std::string& bytes) {
  const std::string reason = WriteWholeFile(OutputPath(ctx, name), bytes);
  if (!reason.empty()) throw THostIoError(name, reason);
}

void InsertIntoOutputFile(const TAssembler& ctx, const std::string& name, uint64_t offset,
                          const std::string& bytes) {
  platform::TInterruptGuard whole;
  if (name.find('\0') != std::string::npos) throw THostIoError(name, std::strerror(EINVAL));
  const int fd = open(OutputPath(ctx, name).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw THostIoError(name, std::strerror(errno));
  bool ok = WriteAll(fd, bytes, static_cast<off_t>(offset));
  int err = ok ? 0 : errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) throw THostIoError(name, std::strerror(err));
}

}  // namespace tevo
