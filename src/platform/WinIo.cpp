// Whole-buffer writes over a Win32 handle.
#ifdef _WIN32
#include "platform/WinIo.h"

namespace tevo::platform {

// Calls WriteFile until the buffer is used up, moving on by the count each call reports, so a
// short write resumes where it stopped; a size of 0 succeeds at once.
bool WriteAll(HANDLE h, const char* data, size_t size) {
  while (size > 0) {
    const DWORD piece = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    DWORD n = 0;
    if (!WriteFile(h, data, piece, &n, nullptr)) return false;
    if (n == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

}  // namespace tevo::platform

#endif  // _WIN32
