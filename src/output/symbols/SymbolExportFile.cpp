// Text-file saving shared by the symbol, map and listing writers.
#include "output/symbols/SymbolExportFile.h"

#include <cstdio>

#include "output/WriterEnv.h"

namespace tevo {

std::string JoinTextLines(const std::vector<std::string>& lines) {
  size_t total = 0;
  // The 2 counts CR and LF, so the reserved size is exact.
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
  // minDigits pads with zeros but never cuts: with 4, 0x1F gives "001F" and 0x12345 gives "12345".
  // The buffer holds at most 15 digits.
  std::snprintf(buf, sizeof buf, "%0*X", minDigits, static_cast<unsigned>(value));
  return buf;
}

void SaveTextFile(const TWriterEnv& env, const std::string& fileName, const std::string& bytes) {
  env.WriteFile(fileName, bytes);
}

}  // namespace tevo
