// Windows only: whole-buffer writes over a Win32 handle, shared by the
// Windows sides of the platform layer.
#pragma once
#ifdef _WIN32
#include <cstddef>

#include "platform/WinApi.h"

namespace tevo::platform {

// Writes all of data at the handle's position, in pieces a DWORD can count;
// false with the reason in GetLastError() (ERROR_WRITE_FAULT when the system
// writes nothing).
bool WriteAll(HANDLE h, const char* data, size_t size);

}  // namespace tevo::platform

#endif  // _WIN32
