// Builds and saves the listing of OUTPUT_LIST.
#include "output/symbols/Listing.h"

#include "asm/image/MemoryImage.h"
#include "driver/Sources.h"
#include "output/WriterEnv.h"
#include "output/symbols/SymbolExportFile.h"

namespace tevo {

namespace {

class TListingBuilder {
 public:
  explicit TListingBuilder(const TWriterEnv& env) : env_(env), image_(env.Image()) {}

  // Every cell of the image, the discard cell included, in index order. A
  // run is the stretch of cells that one source line stored.
  std::vector<std::string> Build() {
    int32_t source = -1, line = -1;
    bool open = false;
    uint32_t first = 0;
    for (uint32_t i = 0; i < kCellCount; ++i) {
      const int32_t s = image_.CellSource(i), l = image_.CellLine(i);
      if (s == source && l == line) continue;
      const bool belongs = s >= 0 && l >= 0;
      if (open) WriteRun(first, i, source, line);
      open = belongs;
      first = i;
      source = s;
      line = l;
    }
    if (open) WriteRun(first, kCellCount, source, line);
    if (announced_ >= 0) lines_.push_back("# End of file " + env_.Source(announced_).FileName);
    return std::move(lines_);
  }

 private:
  const TSource* Loaded(int32_t source) const {
    if (source < 0 || source >= kFileTableSize) return nullptr;
    const TSource& e = env_.Source(source);
    return e.bHasText ? &e : nullptr;
  }

  void WriteRun(uint32_t first, uint32_t end, int32_t source, int32_t line) {
    const TSource* text = Loaded(source);
    if (source != announced_) {
      if (announced_ >= 0) lines_.push_back("# End of file " + env_.Source(announced_).FileName);
      // A source without text announces nothing, so a later return to the
      // previous file announces it afresh.
      announced_ = -1;
      if (text) {
        lines_.push_back("# File " + text->FileName);
        announced_ = source;
      }
    }
    std::string s = HexText(first, 4);
    for (uint32_t i = first; i < end; ++i) {
      s += ' ';
      s += HexText(image_.CellValue(i), 2);
    }
    for (uint32_t n = end - first; n < 4; ++n) s += "   ";
    if (text && line > 0 && static_cast<size_t>(line) <= text->Lines.size()) {
      s += ' ';
      s += text->Lines[line - 1];
    }
    lines_.push_back(std::move(s));
  }

  const TWriterEnv& env_;
  const TImageView& image_;
  int32_t announced_ = -1;
  std::vector<std::string> lines_;
};

}  // namespace

std::vector<std::string> BuildListingLines(const TWriterEnv& env) { return TListingBuilder(env).Build(); }

void WriteListingFile(const TWriterEnv& env, const std::string& fileName) {
  const std::string bytes = JoinTextLines(BuildListingLines(env));
  if (!fileName.empty()) SaveTextFile(env, fileName, bytes);
}

}  // namespace tevo
