// File operations over Win32. The no-replace rule is the system's own:
// CopyFile with bFailIfExists and MoveFileEx without MOVEFILE_REPLACE_EXISTING
// both fail on an existing destination, with no window between check and act.
#ifdef _WIN32
#include "platform/FileOps.h"

#include "platform/WinApi.h"
// windows.h names DeleteFile as a macro for DeleteFileA; ours is a function.
#undef DeleteFile

#include "platform/Interrupts.h"

namespace tevo::platform {

namespace {

// A NUL byte would cut a name the system sees: such names are refused.
bool HostNames(const std::string& a, const std::string& b = std::string()) {
  return a.find('\0') == std::string::npos && b.find('\0') == std::string::npos;
}

// An existing regular file on disk (no folder, no device, no pipe).
bool IsRegularFile(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return false;
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool disk = GetFileType(h) == FILE_TYPE_DISK;
  CloseHandle(h);
  return disk;
}

}  // namespace

bool CopyFileNoOverwrite(const std::string& from, const std::string& to) {
  if (!HostNames(from, to) || !IsRegularFile(from)) return false;
  TInterruptGuard whole;  // no partial destination left behind
  if (CopyFileA(from.c_str(), to.c_str(), TRUE)) return true;
  // The destination is ours to remove unless it was there before.
  const DWORD e = GetLastError();
  if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS && e != ERROR_ACCESS_DENIED) DeleteFileA(to.c_str());
  return false;
}

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
  if (!HostNames(from, to)) return false;
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED) != 0;
}

bool DeleteFile(const std::string& path) {
  if (!HostNames(path)) return false;
  const DWORD a = GetFileAttributesA(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return false;
  return DeleteFileA(path.c_str()) != 0;
}

}  // namespace tevo::platform
#endif  // _WIN32
