// Reading part of a binary file: imports take a range of a file and must not
// read a huge file whole to get at it.
#pragma once
#include <cstdint>
#include <string>

namespace tevo::platform {

// Size in bytes of a regular file; -1 when there is none or it cannot be examined.
int64_t FileSize(const std::string& path);

// Reads at most maxLen bytes from offset (fewer at the end of the file);
// false when the file cannot be opened or read.
bool ReadFileRange(const std::string& path, int64_t offset, int64_t maxLen, std::string& bytes);

}  // namespace tevo::platform
