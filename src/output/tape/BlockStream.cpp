// The block stream of tape modes 3 and 4 and the segmented stream of mode 4.
// Both first lay the blocks out in a 128K image of the eight 16K banks, so
// that a byte's place in it says where the loader puts it and which bank it
// pages in; then they cut the used runs into records of at most 256 bytes.
// The block stream also picks a free 256-byte page for its loader (or makes
// one by moving a page's bytes to an overlay that a stub copies back), and
// mixes the loading screen's lines into the records in the chosen order.
#include <algorithm>
#include <cmath>

#include "output/tape/StreamBuffer.h"
#include "output/tape/TapeStreams.h"
#include "output/WriterEnv.h"

namespace tevo {

namespace {

constexpr uint32_t kImageSize = 0x20000;
constexpr uint32_t kBankSize = 0x4000;
constexpr uint32_t kScreenPos = 5 * kBankSize;  // bank 5 offset 0
constexpr uint32_t kScreenSize = 6912;
constexpr uint32_t kBlockEnd = 0x238000;  // blocks stop at this logical address

constexpr const char* kAddressError = "Address error in TZX parameters";
constexpr const char* kNoRoom = " TZX cannot be generated! There's not enough free room for the loader.";
constexpr const char* kNoOverlay =
    " TZX cannot be generated! There's not enough free room for the loader or even an overlay.";
constexpr const char* kBadParameter = "This TZX cannot be generated! There's a parameter byte of $7F or $FF.";

// Where an assembler address lands in the bank image (-1: in no bank).
int32_t BankPosition(uint32_t a) {
  if (a < 0x4000 || a >= 0x30000) return -1;
  static const int8_t kBank[12] = {-1, 5, 2, 0, 0, 1, 2, 3, 4, 5, 6, 7};
  return kBank[a >> 14] * static_cast<int32_t>(kBankSize) + static_cast<int32_t>(a & 0x3FFF);
}

// The Z80 address and the bank byte with which the loader reaches position p.
uint16_t Z80Address(uint32_t p) {
  static const uint16_t kBase[8] = {0xC000, 0xC000, 0x8000, 0xC000, 0xC000, 0x4000, 0xC000, 0xC000};
  return static_cast<uint16_t>(kBase[(p >> 14) & 7] + (p & 0x3FFF));
}
uint8_t BankByte(uint32_t p) {
  static const uint8_t kByte[8] = {0, 1, 0, 3, 4, 0, 6, 7};
  return kByte[(p >> 14) & 7];
}
// Position of a Z80 address in the banks the 48K view shows (5, 2, 0).
uint32_t ViewPosition(uint32_t z80) {
  return static_cast<uint32_t>(BankPosition(z80 & 0xFFFF));
}

struct TRun {
  uint32_t Pos, Len;
};

class TBankImage {
 public:
  TBankImage() : value_(kImageSize, 0), used_(kImageSize, 0) {}

  // Copies blocks [first, end) in; false when a byte lies in no bank.
  bool CopyBlocks(const TImageView& image, const std::vector<TBLOCK_DEFN>& blocks, size_t first) {
    bool bOk = true;
    for (size_t i = first; i < blocks.size(); ++i) {
      const uint64_t end = std::min<uint64_t>(uint64_t{blocks[i].Base} + blocks[i].Length, kBlockEnd);
      for (uint64_t a = blocks[i].Base; a < end; ++a) {
        const int32_t p = BankPosition(static_cast<uint32_t>(a));
        if (p < 0) {
          bOk = false;
          continue;
        }
        value_[p] = image.ByteAt(static_cast<int32_t>(a));
        used_[p] = 1;
      }
    }
    std::fill(used_.begin() + kScreenPos, used_.begin() + kScreenPos + kScreenSize, 0);
    return bOk;
  }
  bool PageUsed(uint32_t pos) const {
    return std::any_of(used_.begin() + pos, used_.begin() + pos + 256, [](uint8_t u) { return u != 0; });
  }
  std::vector<TRun> Runs() const {
    std::vector<TRun> runs;
    for (uint32_t p = 0; p < kImageSize;) {
      if (!used_[p]) {
        ++p;
        continue;
      }
      const uint32_t s = p;
      while (p < kImageSize && used_[p]) ++p;
      runs.push_back({s, p - s});
    }
    return runs;
  }
  uint8_t& Value(uint32_t p) { return value_[p]; }
  uint8_t Value(uint32_t p) const { return value_[p]; }
  uint8_t& Used(uint32_t p) { return used_[p]; }

 private:
  std::vector<uint8_t> value_;
  std::vector<uint8_t> used_;
};

// Records of the block stream's form: address, bank byte, count, bytes, checksum.
void Record(TStreamBuffer& buf, const TBankImage& img, uint32_t pos, uint32_t len) {
  buf.ResetChecksum();
  buf.Word(Z80Address(pos));
  buf.Byte(BankByte(pos));
  buf.Byte(static_cast<uint8_t>(len));
  for (uint32_t i = 0; i < len; ++i) buf.Byte(img.Value(pos + i));
  buf.Checksum();
}

// The record of a screen stretch without its leading and trailing zeros.
void TrimmedRecord(TStreamBuffer& buf, const TBankImage& img, uint32_t pos, uint32_t len) {
  uint32_t f = 0;
  while (f < len && img.Value(pos + f) == 0) ++f;
  if (f == len) return;
  uint32_t l = len;
  while (img.Value(pos + l - 1) == 0) --l;
  Record(buf, img, pos + f, l - f);
}

// Runs cut at bank boundaries into pieces of at most `cap` bytes.
std::vector<TRun> Chunks(const std::vector<TRun>& runs, uint32_t cap) {
  std::vector<TRun> out;
  for (const TRun& r : runs) {
    uint32_t p = r.Pos, left = r.Len;
    while (left > 0) {
      const uint32_t toBank = kBankSize - (p & (kBankSize - 1));
      const uint32_t n = std::min({left, cap, toBank});
      out.push_back({p, n});
      p += n;
      left -= n;
    }
  }
  return out;
}

uint32_t RoundCap(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= 1)) return 1;
  return r > 256 ? 256 : static_cast<uint32_t>(r);
}

uint32_t Total(const std::vector<TRun>& runs) {
  uint32_t t = 0;
  for (const TRun& r : runs) t += r.Len;
  return t;
}

// With no free loader page the 256 bytes of $BF00 travel in an overlay: the
// first free stretch of the banks, in order, clear of the screen, of the top
// page of bank 0 and of the page itself; a stub copies them back once the
// loader is done and enters the program. The stub leaves the program's bank
// paged at $C000 and, after the EI loader, the registers the loader gave
// back. When the overlay's bank is not the program's, paging must wait until
// the copy is done, and the stub cannot run from the overlay (paging would
// pull it away): it goes to memory that every paging shows (banks 2 and 5).
// Sets the loader's entry (the stub) and its bank; false when there is no room.
bool PlaceOverlay(TBankImage& img, bool b48K, bool bInterrupts, uint16_t ex, uint8_t execBank, uint16_t& entry,
                  uint8_t& entryBank) {
  static const uint32_t kBanks128[] = {0, 1, 2, 3, 4, 5, 6, 7};
  static const uint32_t kBanks48[] = {0, 2, 5};
  const uint32_t pagePos = ViewPosition(0xBF00);
  auto blocked = [&](uint32_t p) {
    return img.Used(p) || (p >= kScreenPos && p < kScreenPos + kScreenSize) || (p >= 0x3F00 && p < 0x4000) ||
           (p >= pagePos && p < pagePos + 256);
  };
  // The first free run of `len` bytes in the banks given, outside [skip, skip + 256).
  auto find = [&](const uint32_t* banks, size_t nBanks, uint32_t len, int64_t skip) -> int32_t {
    for (size_t bi = 0; bi < nBanks; ++bi) {
      const uint32_t base = banks[bi] * kBankSize;
      uint32_t run = 0;
      for (uint32_t p = base; p < base + kBankSize; ++p) {
        run = blocked(p) || (p >= skip && p < skip + 256) ? 0 : run + 1;
        if (run == len) return static_cast<int32_t>(p + 1 - len);
      }
    }
    return -1;
  };
  auto lo = [](uint16_t w) { return static_cast<uint8_t>(w); };
  auto hi = [](uint16_t w) { return static_cast<uint8_t>(w >> 8); };

  // The stub that sits right behind the overlay, for the program's own bank:
  // LD HL,overlay; LD DE,$BF00; LD BC,$0100; LDIR; JP exec, with the EI
  // loader inside PUSH HL; PUSH DE; PUSH BC ... POP BC; POP DE; POP HL.
  const uint32_t inlineLen = bInterrupts ? 20 : 14;
  const int32_t found = b48K ? find(kBanks48, 3, 256 + inlineLen, -1) : find(kBanks128, 8, 256 + inlineLen, -1);
  if (found < 0) return false;
  const uint32_t ov = static_cast<uint32_t>(found);
  const uint16_t ovZ80 = Z80Address(ov);
  const uint8_t ovBank = BankByte(ov);
  std::vector<uint8_t> stub;
  uint32_t stubPos = ov + 256;
  if (ovBank == execBank) {
    if (bInterrupts) stub = {0xE5, 0xD5, 0xC5};
    stub.insert(stub.end(), {0x21, lo(ovZ80), hi(ovZ80), 0x11, 0x00, 0xBF, 0x01, 0x00, 0x01, 0xED, 0xB0});
    if (bInterrupts) stub.insert(stub.end(), {0xC1, 0xD1, 0xE1});
  } else {
    // Entered with the overlay's bank paged in: copy, then page the
    // program's bank (LD BC,$7FFD; LD A,bank; OUT (C),A, the 48K BASIC ROM
    // kept as the loader keeps it). The EI form keeps BC in its last LD BC.
    const uint32_t len = bInterrupts ? 32 : 21;
    static const uint32_t kVisible[] = {2, 5};
    const int32_t at = find(kVisible, 2, len, ov);
    if (at < 0) return false;
    stubPos = static_cast<uint32_t>(at);
    const uint16_t keep = static_cast<uint16_t>(Z80Address(stubPos) + len - 5);  // the last LD BC's operand
    if (bInterrupts) stub = {0xED, 0x43, lo(keep), hi(keep), 0xE5, 0xD5};
    stub.insert(stub.end(), {0x21, lo(ovZ80), hi(ovZ80), 0x11, 0x00, 0xBF, 0x01, 0x00, 0x01, 0xED, 0xB0});
    if (bInterrupts) stub.insert(stub.end(), {0xD1, 0xE1});
    stub.insert(stub.end(), {0x01, 0xFD, 0x7F, 0x3E, static_cast<uint8_t>((execBank & 0x0F) | 0x10), 0xED, 0x79});
    if (bInterrupts) stub.insert(stub.end(), {0x01, 0x00, 0x00});
  }
  stub.insert(stub.end(), {0xC3, lo(ex), hi(ex)});

  for (uint32_t i = 0; i < 256; ++i) {
    img.Value(ov + i) = img.Value(pagePos + i);
    img.Used(ov + i) = img.Used(pagePos + i);
    img.Used(pagePos + i) = 0;
  }
  for (uint32_t i = 0; i < stub.size(); ++i) {
    img.Value(stubPos + i) = stub[i];
    img.Used(stubPos + i) = 1;
  }
  entry = Z80Address(stubPos);
  entryBank = ovBank;
  return true;
}

}  // namespace

std::vector<uint8_t> ScreenLineOrder(uint32_t order, TLineRandom& random) {
  std::vector<uint8_t> o(192);
  for (uint32_t k = 0; k < 192; ++k) {
    uint32_t y = k;
    switch (order) {
      case 1: y = 191 - k; break;
      case 2: y = (k & 1) ? 96 + k / 2 : 95 - k / 2; break;
      case 3: y = (k & 1) ? 191 - k / 2 : k / 2; break;
      default: break;
    }
    o[k] = static_cast<uint8_t>(y);
  }
  if (order >= 4 && order <= 6) {
    for (uint32_t k = 0; k < 192; ++k) {
      uint32_t j;
      if (order == 6)
        j = random.Random(192);
      else
        j = std::min<uint32_t>(k + random.Random(order == 4 ? 3 : 16), 191);
      std::swap(o[k], o[j]);
    }
  }
  return o;
}

TBlockStream BuildBlockStream(const TImageView& image, bool bInterrupts, uint32_t borderOptions, bool b48K,
                              const std::vector<TBLOCK_DEFN>& blocks, uint32_t exec, TLineRandom& random,
                              const TStreamReport& report) {
  TBlockStream result;
  TBankImage img;
  // A byte in no bank (the ROM area) cannot be loaded: refuse rather than drop it.
  if (!img.CopyBlocks(image, blocks, 0)) {
    report.Console(kAddressError);
    return result;
  }

  // The loader's page: the highest free one from the start page down to $8000.
  uint32_t page = b48K ? (bInterrupts ? 0xFD00 : 0xFE00) : 0xBF00;
  while (page >= 0x8000 && img.PageUsed(ViewPosition(page))) page -= 0x100;
  // The terminator: where the loader enters, with which bank paged in.
  const int32_t execPos = BankPosition(exec);
  const uint16_t ex = static_cast<uint16_t>(execPos >= 0 ? Z80Address(static_cast<uint32_t>(execPos)) : exec);
  const uint8_t execBank = execPos >= 0 ? BankByte(static_cast<uint32_t>(execPos)) : 0;
  uint16_t entry = ex;
  uint8_t entryBank = execBank;
  if (page < 0x8000) {
    if (b48K) report.Error246(kNoRoom);
    if (!PlaceOverlay(img, b48K, bInterrupts, ex, execBank, entry, entryBank)) {
      report.Error246(kNoOverlay);
      return result;
    }
    page = 0xBF00;
  }
  result.LoaderPage = static_cast<uint16_t>(page);

  const std::vector<TRun> runs = img.Runs();

  // The loading screen, not marked used: it goes out line by line.
  for (uint32_t i = 0; i < kScreenSize; ++i) img.Value(kScreenPos + i) = image.ByteAt(static_cast<int32_t>(0x4000 + i));
  bool rowMarked[24], lineMarked[192];
  uint32_t rows = 0, lines = 0;
  auto nonZero = [&](uint32_t pos) {
    for (uint32_t i = 0; i < 32; ++i)
      if (img.Value(pos + i)) return true;
    return false;
  };
  for (uint32_t r = 0; r < 24; ++r) rows += (rowMarked[r] = nonZero(kScreenPos + 0x1800 + 32 * r));
  for (uint32_t y = 0; y < 192; ++y) lines += (lineMarked[y] = nonZero(kScreenPos + PixelLineAddress(y) - 0x4000));
  if (lines == 0) {
    lineMarked[0] = true;
    lines = 1;
  }

  const uint32_t size = Total(Chunks(runs, 256));
  const uint32_t cap = RoundCap(1.0 + static_cast<double>(size) / static_cast<double>(rows + lines));
  std::vector<TRun> chunks;
  for (const TRun& c : Chunks(runs, 256)) {
    const std::vector<TRun> pieces = Chunks({c}, cap);
    chunks.insert(chunks.end(), pieces.begin(), pieces.end());
  }

  TStreamBuffer buf(kStreamLimit);
  bool bAddressError = false;
  size_t next = 0;
  uint64_t emitted = 0;
  auto emitChunk = [&] {
    const TRun& c = chunks[next++];
    if (c.Pos + c.Len > kImageSize) {
      bAddressError = true;
      return;
    }
    Record(buf, img, c.Pos, c.Len);
    emitted += c.Len;
  };
  const std::vector<uint8_t> order = ScreenLineOrder((borderOptions >> 24) & 7, random);
  uint32_t counted = 0;
  for (uint32_t k = 0; k < 192;) {
    const uint32_t y = order[k], r = y / 8;
    if (rowMarked[r]) {
      TrimmedRecord(buf, img, kScreenPos + 0x1800 + 32 * r, 32);
      rowMarked[r] = false;
      continue;
    }
    ++k;
    if (!lineMarked[y]) continue;
    TrimmedRecord(buf, img, kScreenPos + PixelLineAddress(y) - 0x4000, 32);
    ++counted;
    while (next < chunks.size() &&
           static_cast<double>(emitted) / size < static_cast<double>(counted) / lines)
      emitChunk();
  }
  while (next < chunks.size()) emitChunk();

  buf.ResetChecksum();
  buf.Word(entry);
  buf.Byte(static_cast<uint8_t>(entryBank | 0x80));
  buf.Checksum();

  if (bAddressError || buf.Full()) {
    report.Console(kAddressError);
    return result;
  }
  result.bOk = true;
  result.Bytes = buf.Take();
  return result;
}

TSegmentStream BuildSegmentStream(const TImageView& image, const std::vector<TBLOCK_DEFN>& blocks,
                                  uint32_t segments, uint32_t delay, int32_t extraCount,
                                  const TStreamReport& report) {
  TSegmentStream result;
  TBankImage img;
  bool bAddressError = !img.CopyBlocks(image, blocks, 1);

  // Short gaps are cheaper to load than to skip with a new record.
  uint32_t gap = 0;
  for (uint32_t p = 0; p < kImageSize; ++p) {
    if (!img.Used(p)) {
      ++gap;
      continue;
    }
    if (gap >= 1 && gap <= 5)
      for (uint32_t q = p - gap; q < p; ++q) img.Used(q) = 1;
    gap = 0;
  }

  const std::vector<TRun> runs = img.Runs();
  const uint32_t total = Total(runs);
  const uint32_t cap = segments ? RoundCap(static_cast<double>(total) / segments) : 256;
  const std::vector<TRun> chunks = Chunks(runs, cap);
  const uint32_t extra = extraCount > 0 ? static_cast<uint32_t>(extraCount) : 0;

  TStreamBuffer buf(kStreamLimit);
  size_t next = 0;
  uint64_t emitted = 0;
  auto emitChunk = [&] {
    const TRun& c = chunks[next++];
    if (c.Pos + c.Len > kImageSize) return;  // beyond the image: skipped
    Record(buf, img, c.Pos, c.Len);
    emitted += c.Len;
  };
  constexpr uint64_t kParamArea = 0x238800;
  constexpr uint64_t kDiscard = 0x239000;
  for (uint32_t j = 0; j < segments && !buf.Full(); ++j) {
    if (next < chunks.size()) {
      emitChunk();
      const double goal = std::nearbyint(static_cast<double>(total) * j / segments);
      while (next < chunks.size() && static_cast<double>(emitted) < goal && !buf.Full()) emitChunk();
    }
    const uint64_t at = kParamArea + uint64_t{j} * (uint64_t{extra} + 3);
    auto cell = [&](uint64_t i) { return image.CellValue(static_cast<uint32_t>(std::min(i, kDiscard))); };
    const uint8_t p = cell(at + 2);
    if (p == 0x7F || p == 0xFF) report.Error246(kBadParameter);
    buf.ResetChecksum();
    buf.Byte(cell(at));
    buf.Byte(cell(at + 1));
    buf.Byte(p | 0x80);
    for (uint32_t x = 0; x < extra && !buf.Full(); ++x) buf.Byte(cell(at + 3 + x));
    buf.Checksum();
    for (uint32_t d = 0; d < delay && !buf.Full(); ++d) buf.Bit(0);
    buf.Bit(0);
    buf.Bit(0);
    buf.Bit(1);
  }
  while (next < chunks.size() && !buf.Full()) emitChunk();
  buf.ResetChecksum();
  buf.Byte(0xFF);
  buf.Byte(0xFF);
  buf.Byte(0xFF);
  for (uint32_t x = 0; x < extra && !buf.Full(); ++x) buf.Byte(0xFF);
  buf.Checksum();
  buf.Byte(0x00);
  buf.PadToByte();
  if (bAddressError || buf.Full()) report.Console(kAddressError);
  result.bOk = !bAddressError && !buf.Full();
  result.Bytes = buf.Take();
  return result;
}

}  // namespace tevo
