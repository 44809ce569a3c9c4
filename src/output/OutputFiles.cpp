// Output file writes through the platform's replacing writes, so that a
// failure keeps the old file and the system's reason can be reported.
#include "output/OutputFiles.h"

#include "driver/Hooks.h"
#include "platform/Paths.h"
#include "platform/ReplaceFile.h"

namespace tevo {

std::string OutputPath(const std::string& workDir, const std::string& name) {
  return platform::ResolveAgainst(workDir, name);
}

void ForceOutputFolder(const std::string& workDir, const std::string& name) {
  const std::string folder = platform::FolderPart(OutputPath(workDir, name));
  if (!folder.empty()) platform::CreateFolders(folder);
}

std::string WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::string reason;
  return platform::ReplaceFileContents(path, bytes, reason) ? std::string() : reason;
}

void WriteOutputFile(const std::string& workDir, const std::string& name, const std::string& bytes) {
  const std::string reason = WriteWholeFile(OutputPath(workDir, name), bytes);
  if (!reason.empty()) throw THostIoError(name, reason);
}

void InsertIntoOutputFile(const std::string& workDir, const std::string& name, uint64_t offset,
                          const std::string& bytes) {
  std::string reason;
  if (!platform::PatchFileContents(OutputPath(workDir, name), offset, bytes, reason)) throw THostIoError(name, reason);
}

}  // namespace tevo
