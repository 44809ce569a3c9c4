// The data list of OUTPUT_NEX_DATA. It reads like a DB list with kind
// keywords in it (DW 1000, DB 1, DS 4:$FF, DF "file", DBLW ...), but the
// bytes go into the statement's buffer, never into the memory image.
#include <fstream>

#include "output/nex/NexDirectives.h"
#include "asm/image/Machine.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"
#include "output/OutputDirectives.h"
#include "output/OutputFiles.h"
#include "platform/FileBytes.h"

namespace tevo {


void TNexDirectives::Put(uint8_t v) {
  if (buffer_.size() >= kBufferSize) {
    env_.Msg.ErrorWithText(ecOutOfResources, "", false);
    return;
  }
  buffer_.push_back(v);
}

void TNexDirectives::PutValue(uint32_t v, int width, bool bigEndian) {
  if (width == 4 && bigEndian) {  // high 16 bits first, each half high byte first
    PutValue(v >> 16, 2, true);
    PutValue(v & 0xFFFF, 2, true);
    return;
  }
  for (int i = 0; i < width; ++i) Put(static_cast<uint8_t>(v >> (8 * (bigEndian ? width - 1 - i : i))));
}

bool TNexDirectives::SpaceItem() {
  const int32_t errors = env_.Pass.ErrorCount;
  const int32_t count = env_.Eval.EvalInteger();
  if (env_.Pass.ErrorCount != errors) return false;
  if (!env_.Eval.SMCLabel.empty() || (count != 0 && env_.Machine.Segments.bInStruct)) {
    env_.Msg.Error(ecAddress);
    return false;
  }
  int32_t fill = 0;
  if (env_.Lexer.IsColon()) {
    env_.Lexer.Take();
    fill = env_.Eval.EvalByte();
  }
  // Beyond the buffer every byte is dropped: the first one is reported, and
  // the count stops there (a huge count would otherwise report each byte).
  int32_t i = 0;
  for (; i < count && buffer_.size() < kBufferSize; ++i) Put(static_cast<uint8_t>(fill));
  if (i < count) Put(static_cast<uint8_t>(fill));
  return true;
}

void TNexDirectives::FileItem(const std::string& name) {
  const std::string resolved = outputs_.ResolveOutputName(name);
  const std::string path = OutputPath(workDir_, resolved);
  if (platform::FileByteSize(path) < 0) {
    env_.Msg.ErrorWithText(ecFileNotFound, ", looking for \"" + resolved + "\"", false);
    return;
  }
  // One byte more than there is room for shows whether any is dropped.
  const uint64_t room = kBufferSize - (buffer_.size() < kBufferSize ? buffer_.size() : kBufferSize);
  std::string bytes;
  platform::ReadFileBytes(path, room + 1, bytes);
  for (char c : bytes) Put(static_cast<uint8_t>(c));
}

// A kind keyword before an item; false (nothing taken) for any other
// keyword, which belongs to the item's expression.
bool TNexDirectives::TakeKindKeyword(TNexKind& kind, TNexKind& beforeFile, bool& bFileNext,
                                     std::vector<TPendingLength>& lengths) {
  TLexer& L = env_.Lexer;
  TNexKind k = kind;
  int prefix = 0;
  switch (L.ITokVal) {
    case tDB: case tDEFB: k = TNexKind{}; break;
    case tDBTB: k = TNexKind{}; k.bTopBit = true; break;
    case tDW: case tDEFW: k = TNexKind{2, false, kind.bTopBit, false}; break;
    case tDEFWBE: k = TNexKind{2, true, kind.bTopBit, false}; break;
    case tDL: case tDEFL: k = TNexKind{4, false, kind.bTopBit, false}; break;
    case tDEFLBE: k = TNexKind{4, true, kind.bTopBit, false}; break;
    case tDS: case tDEFV: k.bSpace = true; break;
    case tDF:  // also DEFF
      if (!bFileNext) beforeFile = kind;
      bFileNext = true;
      L.Take();
      return true;
    case tDBL: prefix = 1; break;
    case tDBLW: prefix = 2; break;
    case tDBLL: prefix = 4; break;
    default: return false;
  }
  L.Take();
  if (prefix) {
    lengths.push_back({buffer_.size(), prefix});
    for (int i = 0; i < prefix; ++i) Put(0);
  } else {
    kind = k;
  }
  return true;
}

bool TNexDirectives::DataList() {
  TLexer& L = env_.Lexer;
  TNexKind kind, beforeFile;
  bool bFileNext = false;
  bool produced = false;
  std::vector<TPendingLength> lengths;
  for (;;) {
    produced = false;
    L.Peek();
    while (L.Item == I_TokenN && TakeKindKeyword(kind, beforeFile, bFileNext, lengths)) L.Peek();
    if (L.IsEndOfStatement()) break;  // a "," or a kind keyword with no item after it
    TSegment& s = env_.Machine.Segments.Current();
    s.SegItemPC = s.SegPC;
    if (kind.bSpace && !bFileNext) {
      if (!SpaceItem()) break;
    } else {
      const int32_t errors = env_.Pass.ErrorCount, undefined = env_.Pass.UndefCount;
      const TExpRes r = env_.Eval.EvalExpression();
      if (env_.Pass.ErrorCount != errors && env_.Pass.UndefCount == undefined) break;
      if (bFileNext) {
        bFileNext = false;
        kind = beforeFile;
        if (r.Sort != erString) {
          env_.Msg.Error(ecSyntax);
          break;
        }
        FileItem(r.Str);
      } else if (r.Sort == erInteger) {
        PutValue(static_cast<uint32_t>(r.Int), kind.Width, kind.bBigEndian);
      } else if (r.Sort == erString) {
        for (size_t i = 0; i < r.Str.size(); ++i) {
          uint8_t c = static_cast<uint8_t>(r.Str[i]);
          if (kind.bTopBit && i + 1 == r.Str.size()) c |= 0x80;
          Put(c);
        }
      } else {
        env_.Msg.Error(ecSyntax);  // a float, or no value
        break;
      }
    }
    produced = true;
    if (!L.IsComma()) break;
    L.Take();
  }
  // Each length field counts everything after it, to the end of the list.
  for (const TPendingLength& p : lengths) {
    const uint64_t n = buffer_.size() - p.At - static_cast<size_t>(p.Width);
    if ((p.Width == 1 && n > 255) || (p.Width == 2 && n > 65535)) {
      env_.Msg.ErrorWithText(ecRange, ": In a dbl", false);
      continue;
    }
    for (int i = 0; i < p.Width; ++i) buffer_[p.At + static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
  }
  return produced;
}

}  // namespace tevo
