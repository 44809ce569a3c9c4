// Replacing files over Win32: a temporary file beside the target, written
// whole and then moved over it with MoveFileEx(MOVEFILE_REPLACE_EXISTING),
// which replaces the old file in one step. A character device (NUL, CON) is
// written in place; a pipe, a folder or anything else is refused. A
// symbolic link is replaced by the file, not followed.
#ifdef _WIN32
#include "platform/ReplaceFile.h"

#include "platform/WinApi.h"

#include <cerrno>
#include <cstring>

#include "platform/Interrupts.h"
#include "platform/TextFile.h"
#include "platform/WinError.h"
#include "platform/WinIo.h"

namespace tevo::platform {

namespace {

constexpr int kMaxTempTries = 1000;  // names of temporary files left over by a killed run
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool Fail(std::string& reason, DWORD error) {
  reason = WinReason(error);
  return false;
}

enum class TTarget { Missing, File, Device };

// What the name is now: a folder or a pipe is refused with its reason.
bool TargetOf(const std::string& path, TTarget& kind, std::string& reason) {
  if (path.empty()) return Fail(reason, ERROR_FILE_NOT_FOUND);
  if (path.find('\0') != std::string::npos) return Fail(reason, ERROR_INVALID_NAME);  // never a shorter name
  const DWORD a = GetFileAttributesA(path.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
    reason = "Is a directory";
    return false;
  }
  // Opened for no access at all, only to ask what it is.
  HANDLE h = CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) {
      kind = TTarget::Missing;  // a missing folder is the creating step's to report
      return true;
    }
    reason = WinPathReason(path, e);
    return false;
  }
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  if (type == FILE_TYPE_DISK) {
    kind = TTarget::File;
    return true;
  }
  if (type == FILE_TYPE_CHAR) {
    kind = TTarget::Device;
    return true;
  }
  reason = "not a regular file";
  return false;
}

bool WriteDevice(const std::string& target, const std::string& bytes, std::string& reason) {
  HANDLE h = CreateFileA(target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail(reason, GetLastError());
  bool ok = WriteAll(h, bytes.data(), bytes.size());
  const DWORD e = ok ? 0 : GetLastError();
  CloseHandle(h);
  return ok || Fail(reason, e);
}

// A new temporary file in the target's folder; INVALID_HANDLE_VALUE with the
// last error set on failure.
HANDLE CreateTemp(const std::string& target, std::string& temp) {
  const size_t slash = target.find_last_of("\\/");
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  if (slash == std::string::npos && target.size() >= 2 && target[1] == ':') folder = target.substr(0, 2);
  const std::string stem = folder + ".tevo-" + std::to_string(GetCurrentProcessId()) + "-";
  for (int i = 0; i < kMaxTempTries; ++i) {
    temp = stem + std::to_string(i) + ".part";
    HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// The temporary file is filled, closed and moved over the target; held
// against Ctrl-C throughout, so that it is never left behind.
bool ReplaceTarget(const std::string& target, const std::string& bytes, std::string& reason) {
  TInterruptGuard whole;
  std::string temp;
  HANDLE h = CreateTemp(target, temp);
  if (h == INVALID_HANDLE_VALUE) {
    reason = WinPathReason(target, GetLastError());
    return false;
  }
  bool ok = WriteAll(h, bytes.data(), bytes.size());
  DWORD e = ok ? 0 : GetLastError();
  if (!CloseHandle(h) && ok) {
    ok = false;
    e = GetLastError();
  }
  if (ok && !MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ok = false;
    e = GetLastError();
  }
  if (!ok) DeleteFileA(temp.c_str());  // ours: made above with CREATE_NEW
  return ok || Fail(reason, e ? e : ERROR_WRITE_FAULT);
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& bytes, std::string& reason) {
  TTarget kind = TTarget::Missing;
  if (!TargetOf(path, kind, reason)) return false;
  if (kind == TTarget::Device) return WriteDevice(path, bytes, reason);
  return ReplaceTarget(path, bytes, reason);
}

bool PatchFileContents(const std::string& path, uint64_t offset, const std::string& bytes, std::string& reason) {
  TTarget kind = TTarget::Missing;
  if (!TargetOf(path, kind, reason)) return false;
  if (kind == TTarget::Missing) return Fail(reason, ERROR_FILE_NOT_FOUND);
  if (kind == TTarget::Device) return WriteDevice(path, bytes, reason);
  std::string contents;
  if (!ReadFileBytes(path, contents)) {  // the C runtime's read: its errno says why
    reason = std::strerror(errno);
    return false;
  }
  if (offset + bytes.size() > contents.size()) contents.resize(static_cast<size_t>(offset + bytes.size()), '\0');
  contents.replace(static_cast<size_t>(offset), bytes.size(), bytes);
  return ReplaceTarget(path, contents, reason);
}

}  // namespace tevo::platform
#endif  // _WIN32
