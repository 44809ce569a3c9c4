// Win32 error codes in strerror's words (see WinError.h).
#ifdef _WIN32
#include "platform/WinError.h"

#include "platform/WinApi.h"

namespace tevo::platform {

// Turns a Win32 error code into a reason for a message. Codes with a Linux counterpart are folded,
// several to one, into fixed phrases; the rest get the system's own text, or "error N" when it has
// none. WinPathReason stands in front of WinReason and asks the file system about the one code
// that does not tell a missing folder from a file used as one. The code is passed in as a value,
// so the system calls made here cannot change which failure is described.
std::string WinReason(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
      return "Permission denied";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "File exists";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_WRITE_PROTECT:
      return "Read-only file system";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
      return "Device or resource busy";
    case ERROR_FILENAME_EXCED_RANGE:
      return "File name too long";
    case ERROR_DIRECTORY:
      return "Not a directory";
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return "Invalid argument";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "Cannot allocate memory";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "Too many open files";
    case ERROR_NOT_SAME_DEVICE:
      return "Invalid cross-device link";
    case ERROR_DIR_NOT_EMPTY:
      return "Directory not empty";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return "Broken pipe";
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
      return "Input/output error";
    default:
      break;
  }
  char* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a new buffer's address in text, hence the cast;
  // LocalFree must release it. IGNORE_INSERTS is needed because no arguments are passed for
  // placeholders such as %1.
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = n > 0 && text ? std::string(text, n) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  // System texts end in a full stop and a line end, which would break up the message the reason is
  // put into.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                             reason.back() == '.'))
    reason.pop_back();
  return reason;
}

std::string WinPathReason(const std::string& path, unsigned long error) {
  if (error == ERROR_PATH_NOT_FOUND) {
    size_t end = path.find_last_of("\\/");
    // Climbs from the deepest folder to the first one that exists. For "a\b\c.txt" where a is a
    // file, "a\b" is not found, then "a" is and gives the answer. The end > 0 test keeps end - 1
    // from wrapping.
    while (end != std::string::npos && end > 0) {
      const std::string folder = path.substr(0, end);
      const DWORD a = GetFileAttributesA(folder.c_str());
      if (a != INVALID_FILE_ATTRIBUTES) {
        if (!(a & FILE_ATTRIBUTE_DIRECTORY)) return "Not a directory";
        break;
      }
      end = path.find_last_of("\\/", end - 1);
    }
  }
  return WinReason(error);
}

}  // namespace tevo::platform
#endif  // _WIN32
