// Copying, moving and deleting host files, as the file-operation directives
// need them. Nothing here goes through a shell, and none of them ever
// replaces an existing destination.
#pragma once
#include <string>

namespace tevo::platform {

// Copies a regular file; fails when the destination exists. A failed copy
// leaves no partial destination behind.
bool CopyFileNoOverwrite(const std::string& from, const std::string& to);

// Moves (renames) a file or folder; fails when the destination exists. Across
// file systems a regular file is copied and the source then deleted.
bool MoveFileNoReplace(const std::string& from, const std::string& to);

// Deletes a file (not a folder); a missing file fails.
bool DeleteFile(const std::string& path);

}  // namespace tevo::platform
