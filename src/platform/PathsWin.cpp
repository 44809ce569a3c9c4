// Path helpers over the Win32 file system; see Paths.h for the rules. Names
// keep their drive letters and backslashes as they are; "/" separates
// folders too and is written out as "\", the system's own separator, which
// is also what a join adds. Names go to the system's "A" functions, in the
// system's 8-bit code page, as the 8-bit names of sources.
#ifdef _WIN32
#include "platform/Paths.h"

#include "platform/WinApi.h"

namespace tevo::platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(const std::string& s) {
  return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// Length of the root part: "C:\", "C:", "\" or "\\server\share\" ...
size_t RootLength(const std::string& s) {
  if (HasDrive(s)) return s.size() >= 3 && IsSeparator(s[2]) ? 3 : 2;
  if (s.size() >= 2 && IsSeparator(s[0]) && IsSeparator(s[1])) {
    // A UNC name: the server and the share belong to the root.
    size_t p = s.find_first_of("\\/", 2);
    if (p == std::string::npos) return s.size();
    p = s.find_first_of("\\/", p + 1);
    return p == std::string::npos ? s.size() : p + 1;
  }
  return !s.empty() && IsSeparator(s[0]) ? 1 : 0;
}

std::string TrimTrailingSeparators(std::string s) {
  const size_t root = RootLength(s);
  while (s.size() > root && s.size() > 1 && IsSeparator(s.back())) s.pop_back();
  return s;
}

// The attributes of an existing name, or INVALID_FILE_ATTRIBUTES. A name with
// a NUL byte would reach the system cut short: no such file.
DWORD Attributes(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesA(path.c_str());
}

}  // namespace

std::string NormalizeSeparators(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

bool IsAbsolute(const std::string& name) { return RootLength(name) > 0; }

std::string JoinPath(const std::string& folder, const std::string& name) {
  const std::string n = NormalizeSeparators(name);
  if (IsAbsolute(n) || folder.empty()) return n;
  std::string f = TrimTrailingSeparators(NormalizeSeparators(folder));
  if (IsSeparator(f.back()) || (f.size() == 2 && HasDrive(f))) return f + n;
  return f + "\\" + n;
}

std::string NamePart(const std::string& path) {
  const size_t p = path.find_last_of("/\\");
  const size_t root = HasDrive(path) ? 2 : 0;
  if (p == std::string::npos || p + 1 < root) return path.substr(root);
  return path.substr(p + 1);
}

std::string FolderPart(const std::string& input) {
  const std::string path = NormalizeSeparators(input);
  const size_t p = path.find_last_of("/\\");
  const size_t root = RootLength(path);
  if (p == std::string::npos || p < root) return path.substr(0, root);
  if (p + 1 == root) return path.substr(0, root);  // "C:\name", "\name"
  return path.substr(0, p);
}

std::string ResolveAgainst(const std::string& base, const std::string& name) { return JoinPath(base, name); }

bool FileExists(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileReadable(const std::string& path) {
  if (!FileExists(path)) return false;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

bool DirectoryExists(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (Attributes(path) == INVALID_FILE_ATTRIBUTES ||
      !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d) ||
      (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return -1;
  return static_cast<long long>((static_cast<unsigned long long>(d.nFileSizeHigh) << 32) | d.nFileSizeLow);
}

bool CreateFolders(const std::string& folder) {
  const std::string f = TrimTrailingSeparators(NormalizeSeparators(folder));
  if (f.empty() || f.size() <= RootLength(f) || DirectoryExists(f)) return true;
  if (f.find('\0') != std::string::npos) return false;
  const std::string parent = FolderPart(f);
  if (!parent.empty() && parent != f && !CreateFolders(parent)) return false;
  return CreateDirectoryA(f.c_str(), nullptr) || (GetLastError() == ERROR_ALREADY_EXISTS && DirectoryExists(f));
}

std::string CurrentFolder() {
  char buf[MAX_PATH + 1];
  const DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  if (n == 0 || n >= sizeof buf) return "\\";
  return TrimTrailingSeparators(std::string(buf, n));
}

std::string ExecutableFolder() {
  char buf[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return CurrentFolder();
  const std::string folder = FolderPart(std::string(buf, n));
  return folder.empty() ? CurrentFolder() : TrimTrailingSeparators(folder);
}

}  // namespace tevo::platform
#endif  // _WIN32
