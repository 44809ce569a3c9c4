// Binary input files over the POSIX file system.
#include "platform/FileBytes.h"

#include <sys/stat.h>

#include <fstream>

namespace tevo::platform {

// Sizes and reads regular files; ReadFileBytes asks FileByteSize first, so a folder or missing
// file is refused before a stream is opened.
int64_t FileByteSize(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool ReadFileBytes(const std::string& path, uint64_t maxBytes, std::string& bytes) {
  bytes.clear();
  if (FileByteSize(path) < 0) return false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  char buf[65536];
  while (bytes.size() < maxBytes && f) {
    // With a maxBytes of 100000 the first round asks for 65536 bytes, the second for 34464.
    const uint64_t want = maxBytes - bytes.size() < sizeof buf ? maxBytes - bytes.size() : sizeof buf;
    f.read(buf, static_cast<std::streamsize>(want));
    bytes.append(buf, static_cast<size_t>(f.gcount()));
    if (f.gcount() == 0) break;
  }
  // Reaching the end early sets eofbit and failbit, not badbit, so a short file succeeds.
  return !f.bad();
}

}  // namespace tevo::platform
