// Windows only: the system's reason for a failed call, in the words the
// Linux build prints for the same failure (strerror's), so that a message
// reads the same on both hosts. Reasons Linux has no word for come from the
// system's own message table.
#pragma once
#include <string>

namespace tevo::platform {

// The reason for a Win32 error code (GetLastError()).
std::string WinReason(unsigned long error);

// The reason for an error in opening or creating path: a folder part that
// is a file gives "Not a directory", as on Linux, where the system says only
// that the path was not found.
std::string WinPathReason(const std::string& path, unsigned long error);

}  // namespace tevo::platform
