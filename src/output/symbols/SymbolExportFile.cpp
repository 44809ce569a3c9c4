// Text-file saving shared by the symbol, map and listing writers.
#include "output/symbols/SymbolExportFile.h"

#include <cstdio>

#include "output/WriterEnv.h"
#include "driver/Hooks.h"
#include "platform/Paths.h"
#include "platform/ReplaceFile.h"

namespace tevo {

std::string JoinTextLines(const std::vector<std::string>& lines) {
  size_t total = 0;
  for (const auto& l : lines) total += l.size() + 2;
  std::string out;
  out.reserve(total);
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

std::string HexText(uint32_t value, int minDigits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", minDigits, static_cast<unsigned>(value));
  return buf;
}

void SaveTextFile(const TWriterEnv& env, const std::string& fileName, const std::string& bytes) {
  const std::string path = env.OutputPath(fileName);
  const std::string folder = platform::FolderPart(path);
  if (!folder.empty()) platform::CreateFolders(folder);  // a failure shows when the file is created

  std::string reason;
  if (!platform::ReplaceFileContents(path, bytes, reason)) throw THostIoError(fileName, reason);
}

}  // namespace tevo
