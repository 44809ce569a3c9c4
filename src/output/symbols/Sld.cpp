// Builds and saves the SLD file of OUTPUT_SLD.
//
// Where a byte is: the image holds physical cells, the debugger wants the
// page (16K bank, 8K Next page or 64K block) and the address the processor
// sees it at. Each model is cut into windows of cells that share a page and
// a run-time address; a cell's place is its window's plus its offset.
//
// What a byte came from: each cell carries the statement that stored it
// (for a macro expansion, the line that invoked it). A stretch of cells from
// one line gets a trace record at its start and, over instruction bytes, at
// every instruction, so stepping through a line of several statements, a
// loop body or a macro stays on that line.
#include "output/symbols/Sld.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

#include "asm/image/Machine.h"
#include "driver/Sources.h"
#include "output/Formats.h"
#include "output/OutputDirectives.h"
#include "output/OutputOperands.h"
#include "platform/Paths.h"
#include "output/WriterEnv.h"
#include "symbols/SymbolTable.h"

namespace tevo {

namespace {

// A byte of base-only instructions followed by n operand bytes.
int PlainLength(uint8_t op) {
  switch (op) {
    case 0x01: case 0x11: case 0x21: case 0x31: case 0x22: case 0x2A: case 0x32: case 0x3A:
    case 0xC2: case 0xC3: case 0xC4: case 0xCA: case 0xCC: case 0xCD: case 0xD2: case 0xD4:
    case 0xDA: case 0xDC: case 0xE2: case 0xE4: case 0xEA: case 0xEC: case 0xF2: case 0xF4:
    case 0xFA: case 0xFC:
      return 3;
    case 0x06: case 0x0E: case 0x16: case 0x1E: case 0x26: case 0x2E: case 0x36: case 0x3E:
    case 0x10: case 0x18: case 0x20: case 0x28: case 0x30: case 0x38: case 0xC6: case 0xCE:
    case 0xD6: case 0xDE: case 0xE6: case 0xEE: case 0xF6: case 0xFE: case 0xD3: case 0xDB:
      return 2;
    default:
      return 1;
  }
}

// An opcode that reads or writes (HL), which an index prefix turns into (IX+d).
bool UsesHLMemory(uint8_t op) {
  if (op == 0x34 || op == 0x35 || op == 0x36) return true;
  if (op >= 0x40 && op < 0x80) return op != 0x76 && ((op & 7) == 6 || (op & 0x38) == 0x30);
  return op >= 0x80 && op < 0xC0 && (op & 7) == 6;
}

int EdLength(uint8_t op) {
  switch (op) {
    case 0x43: case 0x4B: case 0x53: case 0x5B: case 0x63: case 0x6B: case 0x73: case 0x7B:
    case 0x34: case 0x35: case 0x36:  // ADD rr,nn
    case 0x8A:                        // PUSH nn
    case 0x91:                        // NEXTREG n,n
      return 4;
    case 0x27:  // TEST n
    case 0x92:  // NEXTREG n,A
      return 3;
    default:
      return 2;
  }
}

int FullLength(const uint8_t* b, int n) {
  switch (b[0]) {
    case 0xCB: return 2;
    case 0xED: return n > 1 ? EdLength(b[1]) : 2;
    case 0xDD: case 0xFD:
      if (n < 2) return 1;
      if (b[1] == 0xCB) return 4;
      if (b[1] == 0xDD || b[1] == 0xFD || b[1] == 0xED) return 1;  // a prefix standing alone
      return 1 + PlainLength(b[1]) + (UsesHLMemory(b[1]) ? 1 : 0);
    default: return PlainLength(b[0]);
  }
}

enum TSldModel { smZX48, smZX128, smNext, smFlat };

TSldModel ModelOf(int32_t model) {
  if (model >= mmSpectrum48 && model < mmCPM) return model < mmSpectrum128 ? smZX48 : smZX128;
  return model == mmNext ? smNext : smFlat;
}

const char* ModelData(TSldModel m) {
  switch (m) {
    case smZX48: return "pages.size:16384,pages.count:4,slots.count:4,slots.adr:0,16384,32768,49152";
    case smZX128: return "pages.size:16384,pages.count:8,slots.count:4,slots.adr:0,16384,32768,49152";
    case smNext:
      return "pages.size:8192,pages.count:224,slots.count:8,"
             "slots.adr:0,8192,16384,24576,32768,40960,49152,57344";
    default: return "pages.size:65536,pages.count:32,slots.count:1,slots.adr:0";
  }
}

// Cells [Base, Base + Size) seen by the processor in page Page from Address on.
struct TWindow {
  uint32_t Base, Size;
  int32_t Page, Address;
};

struct TPlace {
  int32_t Page = -1;
  int32_t Address = 0;
};

class TSldBuilder {
 public:
  explicit TSldBuilder(const TWriterEnv& env) : env_(env), image_(env.Image()), model_(ModelOf(env.MachineModel())) {
    const std::string folder = env.OutputPath(env.FirstSourceFolder());
    // The folder with the host's separator after it, as the source names have it.
    base_ = folder.empty() || folder.back() == '/' || folder.back() == '\\' ? folder : platform::JoinPath(folder, "");
    SetUpWindows();
  }

  std::string Build() {
    FindKeywordComments();
    out_ = "|SLD.data.version|1\r\n||K|KEYWORDS|WPMEM,LOGPOINT,ASSERTION\r\n";
    const TSource* first = env_.LoadedSource(0);
    Record(first ? 0 : -1, 1, TPlace{}, -1, 'Z', ModelData(model_));
    for (const TWindow& w : windows_) Traces(w);
    Labels();
    Keywords();
    return std::move(out_);
  }

 private:
  void Add(uint32_t base, uint32_t size, int32_t page, int32_t address) {
    if (base < kDiscardCell) windows_.push_back({base, size, page, address});
  }

  void SetUpWindows() {
    switch (model_) {
      case smZX48:
        Add(kROM48Area, 0x4000, 0, 0);
        for (int32_t s = 1; s < 4; ++s) Add(static_cast<uint32_t>(s) * 0x4000, 0x4000, s, s * 0x4000);
        break;
      case smZX128:
        for (int32_t n = 0; n < 8; ++n) {
          // Banks 5 and 2 are fixed at 4000h and 8000h; the others are paged in at C000h.
          const int32_t at = n == 5 ? 0x4000 : n == 2 ? 0x8000 : 0xC000;
          Add(image_.PageBase(2 * n), 0x2000, n, at);
          Add(image_.PageBase(2 * n + 1), 0x2000, n, at + 0x2000);
        }
        break;
      case smNext:
        for (int32_t p = 0; p < kNextPageCount; ++p) Add(image_.PageBase(p), 0x2000, p, NextPageAddress(p));
        break;
      case smFlat:
        for (int32_t p = 0; p < 32; ++p) Add(static_cast<uint32_t>(p) * 0x10000, 0x10000, p, 0);
        break;
    }
    sorted_ = windows_;
    std::sort(sorted_.begin(), sorted_.end(), [](const TWindow& a, const TWindow& b) { return a.Base < b.Base; });
  }

  // The slot a Next page is seen in: the first slot of the memory map the
  // run ends with that holds it (the default map shows banks 5, 2 and 0),
  // else the top 16K, where a paged bank usually runs.
  int32_t NextPageAddress(int32_t p) const {
    const uint32_t base = image_.PageBase(p);
    for (int32_t k = 0; k < 8; ++k)
      if (image_.NextSlot(k) == base) return k * 0x2000;
    return 0xC000 + (p & 1) * 0x2000;
  }

  const TWindow* WindowOf(uint32_t i) const {
    auto it = std::upper_bound(sorted_.begin(), sorted_.end(), i,
                               [](uint32_t x, const TWindow& w) { return x < w.Base; });
    if (it == sorted_.begin()) return nullptr;
    --it;
    return i - it->Base < it->Size ? &*it : nullptr;
  }

  // A label's value: the page of the cell it names; the address is the
  // value itself where it is a 64K address, else where that cell runs.
  TPlace PlaceOfValue(int32_t v) const {
    const uint32_t i = image_.MapAddress(v);
    const TWindow* w = i < kDiscardCell ? WindowOf(i) : nullptr;
    if (!w) return TPlace{-1, v};
    return TPlace{w->Page, v >= 0 && v < 0x10000 ? v : w->Address + static_cast<int32_t>(i - w->Base)};
  }

  void Traces(const TWindow& w) {
    const uint32_t end = w.Base + w.Size;
    uint32_t i = w.Base;
    while (i < end) {
      const int32_t s = image_.CellSource(i), l = image_.CellLine(i);
      uint32_t runEnd = i + 1;
      while (runEnd < end && SameStatement(runEnd, s, l)) ++runEnd;
      if (s >= 0 && l > 0) {
        // An instruction of the window before may end in this one (a Next
        // page follows the page before it in the image).
        const bool carried =
            i == w.Base && carry_.Source == s && carry_.Line == l && carry_.At > i && carry_.At - i < 4;
        Run(w, i, carried ? carry_.At : i, runEnd, s, l);
      }
      i = runEnd;
    }
  }

  bool SameStatement(uint32_t i, int32_t s, int32_t l) const {
    return image_.CellSource(i) == s && image_.CellLine(i) == l;
  }

  void Run(const TWindow& w, uint32_t first, uint32_t from, uint32_t to, int32_t s, int32_t l) {
    if (!wanted_.empty()) lineStarts_[s].emplace(l, TPlace{w.Page, w.Address + static_cast<int32_t>(first - w.Base)});
    uint32_t j = from;
    while (j < to) {
      Record(s, l, TPlace{w.Page, w.Address + static_cast<int32_t>(j - w.Base)}, -1, 'T', "");
      if (image_.CellCode(j)) {
        // The instruction's bytes, also past the window's end.
        uint8_t b[4];
        int n = 0;
        while (n < 4 && SameStatement(j + n, s, l)) {
          b[n] = image_.CellValue(j + n);
          ++n;
        }
        j += static_cast<uint32_t>(Z80InstructionLength(b, n));
      } else {
        while (j < to && !image_.CellCode(j)) ++j;
      }
    }
    carry_ = {j, s, l};
  }

  void Labels() {
    for (const TRec* p = env_.FirstSymbol(); p; p = p->AllSymbolsNext) {
      if (p->Mode != T_Addr || p->bInternal || p->Val.Sort != erInteger) continue;
      const int32_t v = p->Val.Int;
      std::string data = ",";
      const size_t dot = p->Name.find('.');
      data += p->Name.substr(0, dot);
      data += ',';
      if (dot != std::string::npos) data += p->Name.substr(dot + 1);
      if (p->bEqu) data += ",+equ";
      if (p->RefCount > 0) data += ",+used";
      int32_t s = p->SourceID, l = p->Line;
      TPlace place{-1, v};
      if (!p->bEqu) {
        place = PlaceOfValue(v);
        // The line that stored the byte at the label: its declaration may
        // be an earlier forward reference.
        const uint32_t i = image_.MapAddress(v);
        if (i < kDiscardCell && image_.CellSource(i) >= 0 && image_.CellLine(i) > 0) {
          s = image_.CellSource(i);
          l = image_.CellLine(i);
        }
      }
      Record(s, l, place, place.Address, 'L', data);
    }
  }

  // A comment's start on a line, or npos: a ";" outside quotes. The quote
  // of AF' opens no string.
  static size_t CommentStart(std::string_view t) {
    char quote = 0;
    for (size_t k = 0; k < t.size(); ++k) {
      const char c = t[k];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == ';') {
        return k;
      } else if (c == '"') {
        quote = c;
      } else if (c == '\'' && !(k >= 2 && (t[k - 1] | 0x20) == 'f' && (t[k - 2] | 0x20) == 'a')) {
        quote = c;
      }
    }
    return std::string_view::npos;
  }

  static bool HasWord(std::string_view t, std::string_view w) {
    auto isName = [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    for (size_t k = t.find(w); k != std::string_view::npos; k = t.find(w, k + 1)) {
      const size_t e = k + w.size();
      if ((k == 0 || !isName(t[k - 1])) && (e == t.size() || !isName(t[e]))) return true;
    }
    return false;
  }

  void FindKeywordComments() {
    for (int32_t s = 0; s < kFileTableSize; ++s) {
      const TSource* src = env_.LoadedSource(s);
      if (!src) continue;
      for (size_t n = 0; n < src->Lines.size(); ++n) {
        const std::string_view t = src->Lines[n];
        const size_t c = CommentStart(t);
        if (c == std::string_view::npos) continue;
        const std::string_view comment = t.substr(c);
        if (HasWord(comment, "WPMEM") || HasWord(comment, "LOGPOINT") || HasWord(comment, "ASSERTION"))
          wanted_.push_back({s, static_cast<int32_t>(n + 1), std::string(comment)});
      }
    }
  }

  // At the address of the comment's line, or of the next line of its file
  // that stored bytes (a comment standing alone names what follows).
  void Keywords() {
    for (const TComment& k : wanted_) {
      TPlace place{-1, 0};
      const auto f = lineStarts_.find(k.Source);
      if (f != lineStarts_.end()) {
        const auto at = f->second.lower_bound(k.Line);
        if (at != f->second.end()) place = at->second;
      }
      Record(k.Source, k.Line, place, place.Address, 'K', k.Text);
    }
  }

  // The file field: a name below the first source's folder relative to it.
  std::string FileField(int32_t s) const {
    const TSource* src = env_.LoadedSource(s);
    if (!src) return std::string();
    const std::string name = env_.OutputPath(src->FileName);
    if (!base_.empty() && name.size() > base_.size() && name.compare(0, base_.size(), base_) == 0)
      return name.substr(base_.size());
    return name;
  }

  void Record(int32_t s, int32_t l, TPlace place, int32_t value, char type, std::string_view data) {
    out_ += FileField(s);
    out_ += '|';
    out_ += std::to_string(l);
    out_ += "||0|";
    out_ += std::to_string(place.Page);
    out_ += '|';
    out_ += std::to_string(type == 'T' ? place.Address : value);
    out_ += '|';
    out_ += type;
    out_ += '|';
    out_ += data;
    out_ += "\r\n";
  }

  struct TComment {
    int32_t Source, Line;
    std::string Text;
  };

  const TWriterEnv& env_;
  const TImageView& image_;
  const TSldModel model_;
  std::string base_;
  std::vector<TWindow> windows_, sorted_;
  std::vector<TComment> wanted_;
  std::map<int32_t, std::map<int32_t, TPlace>> lineStarts_;  // first place of each line, when comments need it
  std::string out_;
  struct {
    uint32_t At = 0;
    int32_t Source = -1, Line = 0;
  } carry_;  // where the last run's decoding stopped
};

}  // namespace

int Z80InstructionLength(const uint8_t* b, int n) {
  if (n < 1) return 1;
  return std::min(FullLength(b, n), n);
}

std::string SldText(const TWriterEnv& env) { return TSldBuilder(env).Build(); }

namespace {

// OUTPUT_SLD name
void ReadSld(TOutputOperands& in, TFileKind kind) {
  std::string name;
  if (!in.FileName(name)) return;
  in.Directives().Record(kind, in.Directives().ResolveOutputName(name), false);
}

}  // namespace

void RegisterSldFormat(TFormatRegistry& r) {
  const TWriterEnv* env = &r.Env();
  const TFileKind kind = r.NewKind();
  r.Keyword(tOUTPUT_SLD, kind, ReadSld);
  r.Writer(kind, [env](const TFILE_Def& e) { env->WriteFile(e.FileName, SldText(*env)); });
}

}  // namespace tevo
