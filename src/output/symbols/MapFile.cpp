// Builds and saves the symbol map of OUTPUT_MAP.
#include "output/symbols/MapFile.h"

#include "output/WriterEnv.h"
#include "symbols/SymbolTable.h"
#include "output/symbols/SymbolExportFile.h"

namespace tevo {

namespace {

// Names of at least eight characters beginning with "TevoAP_".
bool IsTevoAPName(const std::string& name) { return name.size() >= 8 && name.compare(0, 7, "TevoAP_") == 0; }

// Every "[...]" part removed, brackets included; an unclosed "[" stays.
std::string WithoutBrackets(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  size_t i = 0;
  while (i < name.size()) {
    if (name[i] == '[') {
      const size_t close = name.find(']', i + 1);
      // The nearest closing bracket ends the part, so nesting is not followed: "a[b[c]]d" becomes
      // "a]d".
      if (close != std::string::npos) {
        i = close + 1;
        continue;
      }
    }
    out += name[i++];
  }
  return out;
}

}  // namespace

// Brackets are dropped only from a name that is too long, and the middle is cut only if that was
// not enough. A width below 4 counts as 4, which leaves a character on each side of the dots.
std::string ShortenMapName(const std::string& name, uint32_t width) {
  const size_t w = width < 4 ? 4 : width;
  if (name.size() <= w) return name;
  std::string s = WithoutBrackets(name);
  if (s.size() <= w) return s;
  // An odd remainder goes to the tail: width 9 keeps 3 characters, the two dots and the last 4.
  const size_t head = (w - 2) / 2, tail = w - 2 - head;
  return s.substr(0, head) + ".." + s.substr(s.size() - tail);
}

std::vector<std::string> BuildMapLines(const TWriterEnv& env, uint32_t width) {
  std::vector<std::string> lines;
  for (const TRec* p = env.FirstSymbol(); p; p = p->AllSymbolsNext) {
    // Hides internal symbols that nothing refers to, and the TevoAP_ names.
    const bool shown = !(p->bInternal && p->RefCount == 0) && !IsTevoAPName(p->Name);
    // The order of the tests matters: an address is type 0 whatever the sort of its value, and
    // floats and strings are dropped before the T_VarVal test could accept them.
    int type;
    if (p->Mode == T_Segment)
      continue;
    else if (p->Mode == T_Addr && shown)
      type = 0;
    else if (p->Val.Sort == erInteger && shown)
      type = 1;
    else if (p->Val.Sort == erFloat || p->Val.Sort == erString)
      continue;
    else if (p->Mode == T_VarVal && !p->bInternal)
      type = 1;
    else
      continue;
    // The value fills both of the first two columns; a negative one is written as its unsigned
    // 32-bit pattern, -1 as FFFFFFFF.
    const std::string hex = HexText(static_cast<uint32_t>(p->Val.Int), 8);
    lines.push_back(hex + " " + hex + " " + HexText(static_cast<uint32_t>(type), 2) + " " +
                    ShortenMapName(p->Name, width));
  }
  return lines;
}

void WriteMapFile(const TWriterEnv& env, const std::string& fileName, uint32_t width) {
  // The lines are built even when the name is empty; only the saving is skipped.
  const std::string bytes = JoinTextLines(BuildMapLines(env, width));
  if (!fileName.empty()) SaveTextFile(env, fileName, bytes);
}

}  // namespace tevo
