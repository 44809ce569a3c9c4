// Writing a whole output file so that a failure never costs the user the
// file that was there before. The new contents go to a temporary file in the
// same folder, which is renamed over the old file only once it is complete;
// on failure the temporary file goes and the old file stays exactly as it
// was. A symbolic link is followed to its target and the target replaced, so
// the link itself is kept. A character device (/dev/null, a terminal) is
// written in place, as there is nothing to replace. Anything else that is no
// regular file (a FIFO, a socket, a folder) is refused without being opened,
// so that no write can wait for ever for a reader.
#pragma once
#include <cstdint>
#include <string>

namespace tevo::platform {

// The file holds exactly the bytes afterwards; false with the system's reason
// (the old file untouched) on failure.
bool ReplaceFileContents(const std::string& path, const std::string& bytes, std::string& reason);

// The existing file with the bytes written over it from offset on (a write
// past the end makes it grow, the gap reading as zero bytes); the rest of it
// kept. A missing file fails.
bool PatchFileContents(const std::string& path, uint64_t offset, const std::string& bytes, std::string& reason);

}  // namespace tevo::platform
