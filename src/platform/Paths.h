// Path handling for source and data-file names. Names in sources may use "\"
// or "/" as separators; both are accepted and written out as the host's own:
// "/" on Linux, where there are no drives and an absolute name starts with
// "/"; "\" on Windows, where a name may start with a drive ("C:\", "C:"), a
// share ("\\server\share") or a separator, and such a name is absolute.
// Relative names are resolved against an explicit base folder, never against
// the process's own folder, so the assembler can run in-process with an
// injected working folder.
#pragma once
#include <string>

namespace tevo::platform {

// Turns every separator into the host's own ("/" on Linux, "\" on Windows).
std::string NormalizeSeparators(const std::string& name);

bool IsAbsolute(const std::string& name);

// Joins a folder and a name; an absolute name is returned as it is.
std::string JoinPath(const std::string& folder, const std::string& name);

// The text after the last separator ("/" or "\").
std::string NamePart(const std::string& path);

// The folder part without a trailing separator ("" when there is none; the
// root keeps its own: "/" on Linux, "C:\" or "\" on Windows).
std::string FolderPart(const std::string& path);

// Resolves a possibly relative name against a base folder into the path to open.
std::string ResolveAgainst(const std::string& base, const std::string& name);

bool FileExists(const std::string& path);       // an existing regular file
bool FileReadable(const std::string& path);     // a regular file we can open for reading
bool DirectoryExists(const std::string& path);
// Size in bytes of a regular file; -1 when there is none or it cannot be examined.
long long FileSize(const std::string& path);

// Creates every missing folder of the given folder path; false on failure.
bool CreateFolders(const std::string& folder);

// The process's current folder, absolute, without a trailing separator.
std::string CurrentFolder();

// The folder of the running executable, absolute, without a trailing separator.
std::string ExecutableFolder();

}  // namespace tevo::platform
