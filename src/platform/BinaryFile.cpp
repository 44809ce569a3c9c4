// Ranged binary reads through stdio with 64-bit offsets.
#include "platform/BinaryFile.h"

#include <sys/stat.h>

#include <cstdio>

namespace tevo::platform {

int64_t FileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool ReadFileRange(const std::string& path, int64_t offset, int64_t maxLen, std::string& bytes) {
  bytes.clear();
  if (offset < 0 || maxLen < 0) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = ::fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
  if (ok && maxLen > 0) {
    bytes.resize(static_cast<size_t>(maxLen));
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    ok = got == bytes.size() || !std::ferror(f);
    bytes.resize(got);
  }
  std::fclose(f);
  return ok;
}

}  // namespace tevo::platform
