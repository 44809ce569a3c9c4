// The compressor: the stream packer with its match search, the block layout,
// the run-time check that a block can unpack without destroying itself, and
// the TEVOCOMPRESS statement and image rewrite.
//
// Matches are searched only at the byte that ends a run, over every earlier
// position of the range, longest first and the earliest on ties. The plain
// scan for that is quadratic; the hash chains below visit the same
// candidates that can give a match worth writing (five equal bytes or more),
// in the same order, so the stream is the same.
#include "asm/compression/Compression.h"

#include <algorithm>

#include "asm/compression/ExpandBorderUnit.h"
#include "asm/compression/ExpandUnit.h"
#include "asm/image/Machine.h"
#include "asm/StatementTable.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/Sources.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"

namespace tevo {

void TCompression::Register(TStatementTable& table) {
  table.Register<&TCompression::Directive>(this, {tTEVOCOMPRESS});
}

namespace {

constexpr uint32_t kNone = UINT32_MAX;
constexpr int kHashBits = 16;
constexpr int64_t kTop = 0x10000;  // the block and the range live below it
constexpr uint32_t kMoverSize = 15;
constexpr uint32_t kJumpSize = 4;
constexpr uint32_t kCodeMarked = 16;  // leading cells of a block marked as code

struct TMatch {
  uint32_t At = 0;
  uint32_t Length = 0;  // 0 when no match of kMinMatch bytes or more exists
};

// Finds the longest earlier match for a position of the range.
class TMatchFinder {
 public:
  TMatchFinder(const uint8_t* d, size_t n, uint32_t base, TMatchSearch search)
      : d_(d), n_(n), base_(base), search_(search) {
    if (search_ == msHashChains) BuildChains();
  }

  TMatch Longest(size_t p) const {
    const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(kMaxMatch, n_ - p));
    TMatch best = search_ == msHashChains ? ChainSearch(p, limit) : PlainScan(p, limit);
    if (best.Length < kMinMatch) best.Length = 0;
    return best;
  }

 private:
  // A back-reference to address 0 would read as the end item.
  bool Usable(size_t a) const { return base_ + a != 0; }

  uint32_t Length(size_t a, size_t p, uint32_t limit) const {
    uint32_t k = 0;
    while (k < limit && d_[a + k] == d_[p + k]) ++k;
    return k;
  }

  TMatch PlainScan(size_t p, uint32_t limit) const {
    TMatch best;
    for (size_t a = 0; a < p; ++a) {
      if (!Usable(a)) continue;
      const uint32_t len = Length(a, p, limit);
      if (len > best.Length) best = {static_cast<uint32_t>(a), len};
    }
    return best;
  }

  uint32_t Hash(size_t a) const {
    uint64_t v = 0;
    for (uint32_t k = 0; k < kMinMatch; ++k) v |= uint64_t{d_[a + k]} << (8 * k);
    return static_cast<uint32_t>((v * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
  }

  // Every position with kMinMatch bytes after it, linked to the next one of
  // the same hash, so a chain is walked from the earliest position up.
  void BuildChains() {
    first_.assign(size_t{1} << kHashBits, kNone);
    std::vector<uint32_t> last(size_t{1} << kHashBits, kNone);
    next_.assign(n_, kNone);
    for (size_t a = 0; a + kMinMatch <= n_; ++a) {
      const uint32_t h = Hash(a);
      if (last[h] == kNone)
        first_[h] = static_cast<uint32_t>(a);
      else
        next_[last[h]] = static_cast<uint32_t>(a);
      last[h] = static_cast<uint32_t>(a);
    }
  }

  TMatch ChainSearch(size_t p, uint32_t limit) const {
    TMatch best;
    if (limit < kMinMatch) return best;
    for (uint32_t a = first_[Hash(p)]; a < p; a = next_[a]) {
      if (!Usable(a)) continue;
      // Only a candidate that also matches at the current best length can beat it.
      if (best.Length > 0 && d_[a + best.Length] != d_[p + best.Length]) continue;
      const uint32_t len = Length(a, p, limit);
      if (len > best.Length) {
        best = {a, len};
        if (len == limit) break;  // nothing later can be longer
      }
    }
    return best;
  }

  const uint8_t* d_;
  size_t n_;
  uint32_t base_;
  TMatchSearch search_;
  std::vector<uint32_t> first_, next_;
};

// A pending run as items: runs of more than 3, and every 0xAA or 0xAB, as run
// items of at most 256; shorter runs as literals.
void FlushRun(std::vector<uint8_t>& out, uint8_t b, uint32_t& count) {
  while (count > 0) {
    if (count > 3 || b == kRunMark || b == kRefMark) {
      const uint32_t n = std::min(count, kMaxMatch);
      out.insert(out.end(), {kRunMark, b, static_cast<uint8_t>(n & 0xFF)});
      count -= n;
    } else {
      out.insert(out.end(), count, b);
      count = 0;
    }
  }
}

void PutWord(uint8_t* at, int64_t w) {
  at[0] = static_cast<uint8_t>(w & 0xFF);
  at[1] = static_cast<uint8_t>((w >> 8) & 0xFF);
}

bool Overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) { return a0 < b1 && b0 < a1; }

// Walks the stream as the decompressor does. Each item is read whole before
// its bytes are written; a write may land on stream bytes already read, but
// not on ones still to come nor on the decompressor.
bool UnpacksClear(const std::vector<uint8_t>& s, int64_t streamAt, int64_t codeAt, int64_t codeSize,
                  int64_t start) {
  const int64_t streamEnd = streamAt + static_cast<int64_t>(s.size());
  int64_t out = start;
  size_t i = 0;
  while (i < s.size()) {
    int64_t n = 1;
    size_t len = 1;
    if (s[i] == kRunMark || s[i] == kRefMark) {
      if (i + 3 > s.size()) return false;
      if (s[i] == kRefMark && s[i + 1] == 0 && s[i + 2] == 0) return true;
      len = s[i] == kRunMark ? 3 : 4;
      if (i + len > s.size()) return false;
      n = s[i + len - 1] ? s[i + len - 1] : 256;
    }
    i += len;
    if (Overlap(out, out + n, streamAt + static_cast<int64_t>(i), streamEnd) ||
        Overlap(out, out + n, codeAt, codeAt + codeSize))
      return false;
    out += n;
  }
  return false;  // no end item
}

}  // namespace

std::vector<uint8_t> PackBytes(const uint8_t* data, size_t n, uint32_t base, TMatchSearch search) {
  std::vector<uint8_t> out;
  TMatchFinder finder(data, n, base, search);
  uint8_t runByte = 0;
  uint32_t runCount = 0;
  for (size_t p = 0; p < n; ++p) {
    const uint8_t b = data[p];
    if (runCount == 0) {
      runByte = b;
      runCount = 1;
    } else if (b == runByte) {
      ++runCount;
    } else {
      FlushRun(out, runByte, runCount);
      const TMatch m = finder.Longest(p);
      if (m.Length > 0) {
        const uint32_t at = base + m.At;
        out.insert(out.end(), {kRefMark, static_cast<uint8_t>(at & 0xFF), static_cast<uint8_t>((at >> 8) & 0xFF),
                               static_cast<uint8_t>(m.Length & 0xFF)});
        p += m.Length - 1;  // on to the match's last byte; the loop steps past it
      } else {
        runByte = b;
        runCount = 1;
      }
    }
  }
  FlushRun(out, runByte, runCount);
  out.insert(out.end(), {kRefMark, 0, 0});
  return out;
}

TCompressedBlock BuildBlock(const std::vector<uint8_t>& stream, const TCompressRequest& r) {
  const TExpandImage& x = (r.Param[cpOptions] & 1) ? ExpandBorderUnit : ExpandUnit;
  const int64_t start = r.Param[cpStart], end = r.Param[cpEnd], work = r.Param[cpWork];
  const int64_t d = x.Size, h = static_cast<int64_t>(stream.size());
  TCompressedBlock b;
  int64_t streamAt, codeAt;  // where stream and decompressor are when it runs
  if (work + d + kMoverSize + h >= start && work < end && kTop - d > end) {
    b.Layout = blRelocating;
    const int64_t length = h + d;
    streamAt = kTop - d - h;
    codeAt = kTop - d;
    b.Bytes = {0xF3, 0x21, 0, 0, 0x11, 0xFF, 0xFF, 0x01, 0, 0, 0xED, 0xB8, 0xC3, 0, 0};
    PutWord(&b.Bytes[2], work + kMoverSize + length - 1);
    PutWord(&b.Bytes[8], length);
    PutWord(&b.Bytes[13], codeAt);
  } else {
    b.Layout = blDirect;
    streamAt = work + kJumpSize;
    codeAt = streamAt + h;
    b.Bytes = {0xF3, 0xC3, 0, 0};
    PutWord(&b.Bytes[2], codeAt);
  }
  b.Bytes.insert(b.Bytes.end(), stream.begin(), stream.end());
  b.DecompressorAt = static_cast<uint32_t>(b.Bytes.size());
  b.Bytes.insert(b.Bytes.end(), x.Bytes, x.Bytes + x.Size);
  uint8_t* code = &b.Bytes[b.DecompressorAt];
  PutWord(code + x.StreamAt, streamAt);
  PutWord(code + x.UnpackAt, start);
  PutWord(code + x.ExecAt, r.Param[cpExec]);
  const int64_t size = static_cast<int64_t>(b.Bytes.size());
  b.bRunnable = work >= 0 && work + size <= kTop && start >= 0 && start <= end && end <= kTop &&
                stream.size() <= kMaxStreamSize && UnpacksClear(stream, streamAt, codeAt, d, start);
  return b;
}

void TCompression::Directive() {
  TLexer& L = env_.Lexer;
  TEvaluator& E = env_.Eval;
  const int32_t errors = env_.Pass.ErrorCount;
  TCompressRequest r;
  r.Param[cpStart] = E.EvalInteger();
  if (!L.ExpectComma()) return;
  r.Param[cpEnd] = E.EvalInteger();
  if (!L.ExpectComma()) return;
  r.Param[cpExec] = E.EvalInteger();
  if (L.IsComma()) {
    L.Take();
    r.Param[cpWork] = E.EvalInteger();
    if (L.IsComma()) {
      L.Take();
      r.Param[cpOptions] = E.EvalInteger();
    }
  }
  if (env_.Pass.ErrorCount != errors) return;
  auto within = [](int32_t v, int32_t hi) { return v >= 0 && v <= hi; };
  if (!within(r.Param[cpStart], 0x10000) || !within(r.Param[cpEnd], 0x10000) ||
      !within(r.Param[cpExec], 0xFFFF) || !within(r.Param[cpWork], 0xFFFF)) {
    env_.Msg.Error(ecRange);
    return;
  }
  // The pass after a compression that could not plant a block says so here.
  if (bNotRunnable_ && env_.Pass.bFinalPass && env_.Pass.bOutputPass) {
    env_.Msg.Error(ecAddress);
    return;
  }
  // One compression a program: a second request would silently replace the first.
  const TCompressRequest& first = env_.Pass.Compress;
  if (first.bRequested) {
    const std::string name =
        first.Source >= 0 && first.Source < kFileTableSize ? env_.Files.Entry(first.Source).ShortName : "";
    env_.Msg.ErrorWithText(ecNotSupported,
                           ": a second TEVOCOMPRESS, the first is at " + name + " line " + std::to_string(first.Line),
                           true);
    return;
  }
  r.bRequested = true;
  r.Source = env_.Files.cSourceListPos;
  r.Line = env_.Pass.StatementLine;
  env_.Pass.Compress = r;
  env_.Machine.Segments.Current().SegPC = resultCell_;
  // Behind a block of this run that lies in the range, the code that follows
  // would be packed as range data (and overwritten when it unpacks).
  if (bPlacedThisRun_ && resultCell_ >= r.Param[cpStart] && resultCell_ < r.Param[cpEnd])
    env_.Machine.GuardContinuation(static_cast<uint32_t>(resultCell_), static_cast<uint32_t>(r.Param[cpEnd]));
}

void TCompression::Compress(const TCompressRequest& request) {
  TMemoryImage& image = env_.Machine.Image;
  TCompressRequest r = request;
  const int32_t start = std::clamp(r.Param[cpStart], 0, int32_t{kTop});
  const int32_t end = std::clamp(r.Param[cpEnd], start, int32_t{kTop});  // an empty range packs to the end item
  r.Param[cpStart] = start;
  r.Param[cpEnd] = end;
  std::vector<uint8_t> data(static_cast<size_t>(end - start));
  for (size_t i = 0; i < data.size(); ++i) data[i] = image.CellValue(static_cast<uint32_t>(start) + i);
  const TCompressedBlock b = BuildBlock(PackBytes(data.data(), data.size(), static_cast<uint32_t>(start)), r);
  const uint32_t work = static_cast<uint32_t>(r.Param[cpWork]);
  const uint32_t size = static_cast<uint32_t>(b.Bytes.size());
  resultCell_ = static_cast<int32_t>(work + size);
  bPlacedThisRun_ = true;
  // Assembled bytes outside the range are kept: neither the block written
  // here nor, at run time, the moved stream and decompressor may cover them.
  auto coversAssembled = [&](uint32_t from, uint32_t to) {
    for (uint32_t a = from; a < to; ++a)
      if ((a < static_cast<uint32_t>(start) || a >= static_cast<uint32_t>(end)) && image.CellUsed(a)) return true;
    return false;
  };
  bNotRunnable_ = !b.bRunnable || coversAssembled(work, work + size) ||
                  (b.Layout == blRelocating && coversAssembled(static_cast<uint32_t>(kTop) - (size - kMoverSize),
                                                               static_cast<uint32_t>(kTop)));
  if (bNotRunnable_) return;  // the image keeps the assembled bytes
  for (int32_t a = start; a < end; ++a) image.SetCellValue(static_cast<uint32_t>(a), 0);
  for (uint32_t i = 0; i < size; ++i) {
    image.SetCellValue(work + i, b.Bytes[i]);
    image.SetCellReadable(work + i, true);
  }
  for (uint32_t i = 0; i < kCodeMarked; ++i) image.SetCellCode(work + i, true);
  for (uint32_t i = b.DecompressorAt - 1; i < size; ++i) image.SetCellCode(work + i, true);
  for (int32_t a = start; a < end; ++a) image.SetCellWritable(static_cast<uint32_t>(a), true);
}

}  // namespace tevo
