// Used-byte searches, the BASIC loader, the loader patching and the mode-2
// copy stub. Everything reads the image through the writers' view.
#include "output/tape/TapeLoaders.h"

#include "asm/image/Machine.h"
#include "output/tape/LoaderImages.h"
#include "output/WriterEnv.h"

namespace tevo {

namespace {

// The Next counts as paged here, so both searches over the 128K bank addresses have to exclude it
// themselves.
bool IsPagedModel(int32_t model) {
  return model == 2 || model == 3 || model == 4 || model == 5 || model == 6 || model == 7 || model == mmNext;
}

// The logical pages searched beyond the 48K view: banks 1, 3, 4, 6 and 7.
constexpr uint32_t kHighBankPages[] = {0x14000, 0x1C000, 0x20000, 0x28000, 0x2C000};

void Word(std::string& s, uint32_t w) {
  s += static_cast<char>(w & 0xFF);
  s += static_cast<char>((w >> 8) & 0xFF);
}

std::string PaddedName(const std::string& name) {
  std::string n = name.substr(0, 10);
  n.resize(10, ' ');
  return n;
}

// An offset past the end is ignored, so patching never changes the body's length.
void PatchByte(std::string& body, size_t offset, uint8_t value) {
  if (offset < body.size()) body[offset] = static_cast<char>(value);
}

}  // namespace

// Gives one span from the first to the last used byte, gaps included: bytes used at $8000 and
// $8010 alone give start $8000, length 17. Without the screen the search begins at $5B00, just
// behind the attributes.
void FindUsedBytesInBase48K(const TImageView& image, uint32_t& start, uint32_t& length, bool bWithScreen) {
  int32_t first = -1;
  for (int32_t a = bWithScreen ? 0x4000 : 0x5B00; a <= 0xFFFF; ++a)
    if (image.UsedAt(a)) {
      first = a;
      break;
    }
  if (first < 0) {
    // With nothing used, the result is still a valid range of one byte, so the length is never 0.
    start = 0xFFFF;
    length = 1;
    return;
  }
  // The downward search needs no lower bound: it stops at `first` at the latest.
  int32_t last = 0xFFFF;
  while (!image.UsedAt(last)) --last;
  start = static_cast<uint32_t>(first);
  length = static_cast<uint32_t>(last - first + 1);
}

// Each 16K page is searched on its own and every unbroken run of used bytes becomes a block.
// Blocks come out in page order, and no block crosses a page: a run over $7FFF/$8000 gives two.
std::vector<TBLOCK_DEFN> FindUsedBytesInAllBlocks(const TImageView& image, int32_t model) {
  // The Next sees no memory at the 128K bank addresses; its 48K view is saved.
  const bool bView48 = Is48KModel(model) || model == mmNext || !IsPagedModel(model);
  std::vector<uint32_t> pages;
  if (bView48) {
    pages = {0x4000, 0x8000, 0xC000};
  } else {
    // Banks 5, 2 and 0 at their 128K addresses, in the order in which the 48K view shows them.
    pages = {0x24000, 0x18000, 0x10000};
    pages.insert(pages.end(), std::begin(kHighBankPages), std::end(kHighBankPages));
  }
  std::vector<TBLOCK_DEFN> blocks;
  for (uint32_t page : pages) {
    uint32_t runStart = 0;
    bool bInRun = false;
    for (uint32_t a = page; a < page + 0x4000; ++a) {
      const bool bUsed = image.UsedAt(static_cast<int32_t>(a));
      if (bUsed && !bInRun) {
        runStart = a;
        bInRun = true;
      } else if (!bUsed && bInRun) {
        blocks.push_back({runStart, a - runStart});
        bInRun = false;
      }
    }
    // A run that reaches the page's last byte has no unused byte behind it to close it, so it is
    // closed here.
    if (bInRun) blocks.push_back({runStart, page + 0x4000 - runStart});
  }
  return blocks;
}

bool ThereAreUsedBytesInHighPages(const TImageView& image, int32_t model) {
  if (!IsPagedModel(model) || model == mmNext) return false;
  for (uint32_t page : kHighBankPages)
    for (uint32_t a = page; a < page + 0x4000; ++a)
      if (image.UsedAt(static_cast<int32_t>(a))) return true;
  return false;
}

bool InterruptsMayStayOn(uint32_t start, uint32_t length, const TBLOCK_DEFN* blocks, int32_t count) {
  // The end is exclusive and must stay below $FD00: from $8000 a length of $7CFF passes and $7D00
  // does not. The 64-bit sum cannot wrap. Blocks at 128K bank addresses, $10000 and up, fail this
  // test too.
  auto fits = [](uint32_t s, uint32_t l) { return s >= 0x5CDE && uint64_t{s} + l < 0xFD00; };
  if (!fits(start, length)) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!fits(blocks[i].Base, blocks[i].Length)) return false;
  return true;
}

uint8_t XorOf(const std::string& bytes) {
  uint8_t x = 0;
  for (char c : bytes) x ^= static_cast<uint8_t>(c);
  return x;
}

std::string StandardBlock(uint8_t flag, const std::string& data) {
  std::string b;
  b.reserve(data.size() + 2);
  b += static_cast<char>(flag);
  b += data;
  // The checksum covers the flag as well as the data.
  b += static_cast<char>(XorOf(b));
  return b;
}

std::string TapeHeader(uint8_t type, const std::string& name, uint16_t dataLength, uint16_t param1,
                       uint16_t param2) {
  std::string h;
  h += static_cast<char>(type);
  h += PaddedName(name);
  Word(h, dataLength);
  Word(h, param1);
  Word(h, param2);
  return StandardBlock(0x00, h);
}

TBasicLoader BuildBasicLoader(const std::string& tapeName, const std::string& body) {
  const uint32_t L = static_cast<uint32_t>(body.size());
  std::string prog;
  // 1 REM <body>
  prog += '\x00';
  prog += '\x01';
  // The line length counts the REM token and the closing $0D besides the body. The line number
  // before it is stored high byte first, the length low byte first.
  Word(prog, L + 2);
  prog += '\xEA';
  prog += body;
  prog += '\x0D';
  // 2 RANDOMIZE USR 23760
  static const uint8_t kLine2[] = {0x00, 0x02, 0x0E, 0x00, 0xF9, 0xC0, '2',  '3',  '7',
                                   '6',  '0',  0x0E, 0x00, 0x00, 0xD0, 0x5C, 0x00, 0x0D};
  prog.append(reinterpret_cast<const char*>(kLine2), sizeof kLine2);
  // Taken before the variables are appended: the header needs the length of the program alone as
  // well as the total, and the difference tells the ROM where the variables start. The other
  // parameter, 2, is the autostart line, which skips the REM.
  const uint32_t progLength = static_cast<uint32_t>(prog.size());
  // The variable "state" holding 1.
  static const uint8_t kVars[] = {0xB3, 0x74, 0x61, 0x74, 0xE5, 0x00, 0x00, 0x01, 0x00, 0x00};
  prog.append(reinterpret_cast<const char*>(kVars), sizeof kVars);
  TBasicLoader b;
  b.Header = TapeHeader(0x00, tapeName, static_cast<uint16_t>(prog.size()), 2, static_cast<uint16_t>(progLength));
  b.Data = StandardBlock(0xFF, prog);
  return b;
}

// A pair becomes its first colour and the exclusive-or that switches to the second, with the top
// five bits set. A low byte of $42 has colours 2 and 4 and gives $02, $FE. Bit 3 of each nibble is
// ignored.
void BorderColourBytes(uint32_t o, uint8_t out[6]) {
  auto pair = [&](int shift, uint8_t* p) {
    const uint8_t a = (o >> shift) & 0x0F, b = (o >> (shift + 4)) & 0x0F;
    p[0] = a & 7;
    p[1] = static_cast<uint8_t>(((a ^ b) & 7) | 0xF8);
  };
  pair(0, out);
  pair(8, out + 2);
  out[4] = (o >> 16) & 7;
  out[5] = (o >> 20) & 7;
}

std::string PrepareScreenLoader(uint8_t n, uint16_t start, uint32_t borderOptions, bool bInterrupts) {
  const TLoaderImage& img = bInterrupts ? LoaderUnitEI : LoaderUnitDI;
  // Patches go into this copy; the shared constant image stays as it is.
  std::string body(reinterpret_cast<const char*>(img.Bytes), img.BodySize);
  const uint8_t* table = img.Bytes + img.BodySize;
  auto offset = [&](int i) { return static_cast<size_t>(table[2 * i] | (table[2 * i + 1] << 8)); };
  PatchByte(body, offset(0), n);
  PatchByte(body, offset(1), static_cast<uint8_t>(start));
  PatchByte(body, offset(1) + 1, static_cast<uint8_t>(start >> 8));
  uint8_t colours[6];
  BorderColourBytes(borderOptions, colours);
  for (int i = 0; i < 6; ++i) PatchByte(body, offset(2 + i), colours[i]);
  return body;
}

std::string PrepareBlockLoader(bool bInterrupts, uint32_t borderOptions, uint16_t page) {
  const TLoaderImage& img = bInterrupts ? LoaderUnit2EI : LoaderUnit2DI;
  std::string body(reinterpret_cast<const char*>(img.Bytes), img.BodySize);
  const uint8_t* table = img.Bytes + img.BodySize;
  const uint8_t* end = img.Bytes + img.Size;
  uint8_t colours[6];
  BorderColourBytes(borderOptions, colours);
  for (int i = 0; i < 6; ++i) PatchByte(body, table[i], colours[i]);
  // This is page - $7F00, the distance from the page the body was written for. For page $BF00 it
  // is $4000, so a word $7F12 becomes $BF12.
  const uint16_t amount = static_cast<uint16_t>(page + 0x100 - 0x8000);
  // Behind the six colour offsets, the list ends at a 0 or at the end of the image, whichever
  // comes first.
  for (const uint8_t* p = table + 6; p < end && *p != 0; ++p) {
    const size_t at = *p;
    if (at + 1 >= body.size()) continue;
    const uint16_t w = static_cast<uint16_t>(static_cast<uint8_t>(body[at]) | (static_cast<uint8_t>(body[at + 1]) << 8));
    const uint16_t r = static_cast<uint16_t>(w + amount);
    body[at] = static_cast<char>(r & 0xFF);
    body[at + 1] = static_cast<char>(r >> 8);
  }
  return body;
}

namespace {

// LD HL,from : LD DE,to : LD BC,length : LDIR or LDDR (its second byte) : JP exec
void CopyAndJump(std::string& s, uint32_t from, uint32_t to, uint32_t length, char ldOp, uint32_t exec) {
  s += '\x21';
  Word(s, from);
  s += '\x11';
  Word(s, to);
  s += '\x01';
  Word(s, length);
  s += '\xED';
  s += ldOp;
  s += '\xC3';
  Word(s, exec);
}

}  // namespace

std::string BuildCopyStub(uint32_t start, uint32_t length, uint32_t exec, bool bInterrupts,
                          const std::string& range) {
  // The REM body already loads at $5CD0 (23760), so this range is in place and needs no copy.
  if (start == 0x5CD0) return range;
  std::string s;
  if (start <= 0x5CDE) {
    // The second half moves itself to $FFF2, out of the way of the copy.
    static const uint8_t kMover[] = {0xF3, 0x21, 0xDF, 0x5C, 0x11, 0xF2, 0xFF, 0x01,
                                     0x0E, 0x00, 0xED, 0xB0, 0xC3, 0xF2, 0xFF};
    // The mover fills $5CD0-$5CDE and the 14-byte copy code follows at $5CDF, so the range begins
    // at $5CED. Moved to $FFF2, the copy code ends exactly at $FFFF.
    s.append(reinterpret_cast<const char*>(kMover), sizeof kMover);
    CopyAndJump(s, 0x5CED, start, length, '\xB0', exec);
  } else {
    // The destination lies above the source: copy from the top down.
    s += bInterrupts ? '\x00' : '\xF3';
    // One byte, NOP or DI, plus 14 puts the range at $5CDF in both cases. Since start is at least
    // $5CDF, the copy cannot overwrite the running stub. For start $8000 and length $100, LDDR
    // runs from $5DDE to $80FF downwards.
    CopyAndJump(s, 0x5CDF + length - 1, start + length - 1, length, '\xB8', exec);
  }
  return s + range;
}

}  // namespace tevo
