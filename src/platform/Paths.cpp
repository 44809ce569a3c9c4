// Path helpers over the POSIX file system; see Paths.h for the rules.
#ifndef _WIN32  // the Windows side is PathsWin.cpp
#include "platform/Paths.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace tevo::platform {

std::string NormalizeSeparators(const std::string& name) {
  std::string out = name;
  // Only "/" is left afterwards, so the helpers that normalize first need to look for just that
  // one separator.
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool IsAbsolute(const std::string& name) {
  // The backslash counts as well because a caller may pass a name that has not been normalized.
  return !name.empty() && (name[0] == '/' || name[0] == '\\');
}

static std::string TrimTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  std::string n = NormalizeSeparators(name);
  // An empty folder must not add a separator, or the relative "x" would become "/x".
  if (IsAbsolute(n) || folder.empty()) return n;
  std::string f = TrimTrailingSlash(NormalizeSeparators(folder));
  // The root still ends in its slash after trimming, so the general join below would give "//x".
  if (f == "/") return "/" + n;
  return f + "/" + n;
}

std::string NamePart(const std::string& path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string FolderPart(const std::string& path) {
  std::string n = NormalizeSeparators(path);
  size_t p = n.find_last_of('/');
  if (p == std::string::npos) return "";
  // For "/x" the cut at 0 would give "", which means no folder at all.
  if (p == 0) return "/";
  return n.substr(0, p);
}

std::string ResolveAgainst(const std::string& base, const std::string& name) {
  return JoinPath(base, name);
}

// A name with a NUL byte would reach the host cut short: no such file.
bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && path.find('\0') == std::string::npos && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileReadable(const std::string& path) {
  // Checked first because opening a directory for reading can succeed on POSIX systems.
  if (!FileExists(path)) return false;
  std::ifstream f(path, std::ios::binary);
  return f.good();
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && path.find('\0') == std::string::npos && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolders(const std::string& folder) {
  std::string f = TrimTrailingSlash(NormalizeSeparators(folder));
  if (f.empty() || DirectoryExists(f)) return true;
  std::string parent = FolderPart(f);
  // Parents are made first: "a/b/c" recurses to "a/b", then "a", whose parent is "". An absolute
  // path stops at the root, which is its own parent.
  if (!parent.empty() && parent != f && !CreateFolders(parent)) return false;
  // Something else may create the folder after the check above; that counts as success only if the
  // name is now a directory.
  return mkdir(f.c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(f));
}

std::string CurrentFolder() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return "/";
  return TrimTrailingSlash(buf);
}

std::string ExecutableFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return CurrentFolder();
  // readlink adds no terminator, which is why a byte of the buffer was held back for it.
  buf[n] = 0;
  std::string folder = FolderPart(buf);
  return folder.empty() ? "/" : folder;
}

long long FileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

}  // namespace tevo::platform
#endif  // !_WIN32
