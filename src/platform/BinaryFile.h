// Positioned access to an existing binary file, for images that are updated
// in place (the CP/M drive file). Every call opens the file, does one
// transfer and closes it again, so nothing stays open between transfers.
#pragma once
#include <cstdint>
#include <string>

namespace tevo::platform {

// Reads up to size bytes from offset, opening the file read-only. Bytes past
// the end of the file are simply missing (bytes comes back shorter). False,
// with the system's reason, when the file cannot be opened or read.
bool ReadFileAt(const std::string& path, uint64_t offset, size_t size, std::string& bytes, std::string& reason);

// Writes the bytes at offset, opening the file for reading and writing
// without truncating it; a write past the end makes the file grow.
bool WriteFileAt(const std::string& path, uint64_t offset, const std::string& bytes, std::string& reason);

// Creates a new file of the given size (its contents read as zero bytes; the
// space is not allocated until written). Fails when the file exists.
bool CreateSizedFile(const std::string& path, uint64_t size, std::string& reason);

}  // namespace tevo::platform
