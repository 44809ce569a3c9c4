// Positioned file access over Win32 handles, with the system's reason for a
// failure in the words the Linux build uses (WinError.h).
#ifdef _WIN32
#include "platform/BinaryFile.h"

#include "platform/WinApi.h"

#include "platform/Interrupts.h"
#include "platform/WinError.h"
#include "platform/WinIo.h"

namespace tevo::platform {

namespace {

// An open with a narrower share mode would fail while another process has the file open for
// writing or deletion.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The false result lets a caller record the reason and return or assign the outcome in one
// statement.
bool Fail(std::string& reason, DWORD error) {
  reason = WinReason(error);
  return false;
}

// Opens an existing regular file; anything else (a folder, a pipe, a
// device) is refused. INVALID_HANDLE_VALUE with the reason.
HANDLE OpenRegular(const std::string& path, DWORD access, std::string& reason) {
  if (path.find('\0') != std::string::npos) {
    Fail(reason, ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = CreateFileA(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Saved first, because the attribute calls below can replace the thread's last error.
    const DWORD e = GetLastError();
    // CreateFileA without backup semantics reports a folder as access denied, so the attributes
    // tell a folder from a real permission failure.
    if (e == ERROR_ACCESS_DENIED && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
        (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY))
      reason = "not a regular file";
    else
      reason = WinPathReason(path, e);
    return INVALID_HANDLE_VALUE;
  }
  // Some pipes and devices open successfully by name, so the handle's type is checked as well.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    reason = "not a regular file";
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// Moving past the end succeeds and leaves the length alone: a read there gives 0 bytes, and a
// write there extends the file.
bool Seek(HANDLE h, uint64_t offset) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) != 0;
}

// A close error is reported only after success, so an earlier failure keeps its reason.
bool CloseKeeping(HANDLE h, bool ok, std::string& reason) {
  if (!CloseHandle(h) && ok) return Fail(reason, GetLastError());
  return ok;
}

}  // namespace

bool ReadFileAt(const std::string& path, uint64_t offset, size_t size, std::string& bytes, std::string& reason) {
  bytes.clear();
  HANDLE h = OpenRegular(path, GENERIC_READ, reason);
  if (h == INVALID_HANDLE_VALUE) return false;
  bytes.resize(size);
  size_t done = 0;
  bool ok = Seek(h, offset);
  if (!ok) Fail(reason, GetLastError());
  while (ok && done < size) {
    const size_t left = size - done;
    // ReadFile counts in a 32-bit DWORD, so a 2.5 GiB request goes as pieces of 1, 1 and 0.5 GiB.
    const DWORD piece = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!ReadFile(h, bytes.data() + done, piece, &n, nullptr)) {
      ok = Fail(reason, GetLastError());
      break;
    }
    if (n == 0) break;  // end of file
    done += n;
  }
  // After an error too, bytes keeps what was read before it.
  bytes.resize(done);
  return CloseKeeping(h, ok, reason);
}

bool WriteFileAt(const std::string& path, uint64_t offset, const std::string& bytes, std::string& reason) {
  HANDLE h = OpenRegular(path, GENERIC_READ | GENERIC_WRITE, reason);
  if (h == INVALID_HANDLE_VALUE) return false;
  // Held until the function returns, so the close is covered too.
  TInterruptGuard whole;
  const bool ok = Seek(h, offset) && WriteAll(h, bytes.data(), bytes.size());
  if (!ok) Fail(reason, GetLastError());
  return CloseKeeping(h, ok, reason);
}

bool CreateSizedFile(const std::string& path, uint64_t size, std::string& reason) {
  if (path.find('\0') != std::string::npos) return Fail(reason, ERROR_INVALID_NAME);
  TInterruptGuard whole;
  // CREATE_NEW fails on an existing file, so the deletion below can only remove a file made here.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    reason = WinPathReason(path, GetLastError());
    return false;
  }
  // The end of file is set at the current position, hence the seek to size first.
  bool ok = Seek(h, size) && SetEndOfFile(h);
  if (!ok) Fail(reason, GetLastError());
  ok = CloseKeeping(h, ok, reason);
  // The handle shares no delete access, so the file must be closed before it can be deleted.
  if (!ok) DeleteFileA(path.c_str());
  return ok;
}

}  // namespace tevo::platform
#endif  // _WIN32
