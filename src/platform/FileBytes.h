// Reading the bytes of a binary input file (NEX screens, palettes and data).
#pragma once
#include <cstdint>
#include <string>

namespace tevo::platform {

// Size in bytes of an existing regular file, or -1.
int64_t FileByteSize(const std::string& path);

// At most maxBytes from the start of the file; false when it cannot be opened.
bool ReadFileBytes(const std::string& path, uint64_t maxBytes, std::string& bytes);

}  // namespace tevo::platform
