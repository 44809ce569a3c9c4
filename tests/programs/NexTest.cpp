// NEX files, read back by a reader of the test's own that follows the
// format's rules (header fields, the bank list and its order, the palette
// and screen blocks the flags announce, trailing data), and the directives
// that attach screens, palettes and data, with their warnings.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "harness/Runner.h"

namespace tevo::test {
namespace {

// Low byte first: the bytes 00 FF give 0xFF00. The casts to uint8_t matter because char may be
// signed, and a low byte of 0x80 or more would then set all the upper bits. The caller sees to it
// that at + 1 lies inside s.
uint16_t Word(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}
uint8_t Byte(const std::string& s, size_t at) { return static_cast<uint8_t>(s[at]); }

// ---- An independent NEX reader.

struct TNexFile {
  // Stays false until the whole file has been read and the bank count agrees; until then Error
  // gives the reason. Tests assert it before they look at the other fields.
  bool Ok = false;
  std::string Error;
  std::string Version;
  uint8_t RamRequired = 0, BankCount = 0, Flags = 0, Border = 0;
  uint16_t SP = 0, PC = 0, ExtraFiles = 0;
  // The index is the bank number; any nonzero byte in the header counts as used.
  bool BankUsed[112] = {};
  uint8_t LoadingBar = 0, LoadingColour = 0, BankDelay = 0, LoadedDelay = 0, DontReset = 0;
  uint8_t Core[3] = {};
  uint8_t HiResColour = 0, EntryBank = 0;
  uint16_t FileHandle = 0, CmdLineBase = 0, CmdLineLength = 0;
  std::string Palette;  // 512 bytes when present
  // The screen blocks the flags announce, joined in the order of their bits.
  std::string Screen;
  // Worked out from BankUsed and the loading order, since the file stores no such list.
  // BankOrder[i] is the number of the bank held in Banks[i].
  std::vector<int> BankOrder;
  std::vector<std::string> Banks;  // in file order
  std::string Trailing;
};

// Reads the header at fixed offsets, then walks the rest with one running position: palette,
// screens, banks, remainder. The blocks carry no marks of their own, so a wrong flag in the header
// shifts everything after it and shows up as a short block or wrong contents.
TNexFile ReadNex(const std::string& f) {
  TNexFile n;
  // The length is checked first because the fields below are read without further checks, up to
  // offset 145.
  if (f.size() < 512 || f.substr(0, 4) != "Next") {
    n.Error = "no NEX header";
    return n;
  }
  n.Version = f.substr(4, 4);
  n.RamRequired = Byte(f, 8);
  n.BankCount = Byte(f, 9);
  n.Flags = Byte(f, 10);
  n.Border = Byte(f, 11);
  n.SP = Word(f, 12);
  n.PC = Word(f, 14);
  n.ExtraFiles = Word(f, 16);
  for (int b = 0; b < 112; ++b) n.BankUsed[b] = Byte(f, 18 + b) != 0;
  n.LoadingBar = Byte(f, 130);
  n.LoadingColour = Byte(f, 131);
  n.BankDelay = Byte(f, 132);
  n.LoadedDelay = Byte(f, 133);
  n.DontReset = Byte(f, 134);
  for (int i = 0; i < 3; ++i) n.Core[i] = Byte(f, 135 + i);
  n.HiResColour = Byte(f, 138);
  n.EntryBank = Byte(f, 139);
  n.FileHandle = Word(f, 140);
  n.CmdLineBase = Word(f, 142);
  n.CmdLineLength = Word(f, 144);
  size_t at = 512;
  // Cuts the next len bytes from the file and moves on. A block ending exactly at the end of the
  // file is accepted; when too little is left, neither the position nor the target changes.
  auto take = [&](size_t len, std::string& into) {
    if (at + len > f.size()) return false;
    into = f.substr(at, len);
    at += len;
    return true;
  };
  // A palette comes first for Layer 2 and low-resolution screens, unless flagged off.
  if ((n.Flags & 0x05) && !(n.Flags & 0x80) && !take(512, n.Palette)) {
    n.Error = "palette block cut short";
    return n;
  }
  // Indexed by flag bit: bit 0 announces 256 x 192 bytes, bit 1 a standard screen of 6912, bits 2
  // to 4 blocks of 12288. Bit 7 announces no block but the lack of a palette, so the loop ends at
  // bit 4.
  static const size_t kScreenSizes[5] = {49152, 6912, 12288, 12288, 12288};
  for (int bit = 0; bit < 5; ++bit) {
    if (!(n.Flags & (1 << bit))) continue;
    std::string s;
    if (!take(kScreenSizes[bit], s)) {
      n.Error = "screen block cut short";
      return n;
    }
    n.Screen += s;
  }
  int seen = 0;
  // The first eight banks have a loading order of their own; from bank 8 on the order is by
  // number.
  for (int b : {5, 2, 0, 1, 3, 4, 6, 7}) {
    if (!n.BankUsed[b]) continue;
    n.BankOrder.push_back(b);
  }
  for (int b = 8; b < 112; ++b)
    if (n.BankUsed[b]) n.BankOrder.push_back(b);
  for (int b : n.BankOrder) {
    std::string bank;
    if (!take(0x4000, bank)) {
      n.Error = "bank " + std::to_string(b) + " cut short";
      return n;
    }
    n.Banks.push_back(bank);
    ++seen;
  }
  // The count in the header is a separate field and could disagree with the bank flags, so it is
  // held against the banks really read.
  if (seen != n.BankCount) {
    n.Error = "bank count does not match the bank list";
    return n;
  }
  // When nothing is attached the position equals the file's length, and substr then gives an empty
  // string.
  n.Trailing = f.substr(at);
  n.Ok = true;
  return n;
}

// ---- Pictures for the loading screens.

std::string Le16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
// The low half goes first, so 2835, which is 0xB13, becomes the bytes 13 0B 00 00.
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A BMP of the given size and depth, stored bottom-up; pixel (x, y) of an
// 8-bit picture has index (x + 3 * y) & 255; colour i of its table is
// (r, g, b) = (i, 255 - i, i * 7).
std::string MakeBmp(int w, int h, int bpp, bool withPalette = true) {
  // BMP rows are padded to a multiple of four bytes. Five pixels of 8 bits would take (5 + 3) / 4
  // * 4 = 8 bytes; the integer division does the rounding.
  const int stride = (w * bpp / 8 + 3) / 4 * 4;
  const int colours = bpp == 8 && withPalette ? 256 : 0;
  // The pixels start after the two headers and the colour table: at 14 + 40 + 1024 = 1078 with 256
  // colours, at 54 without a table.
  const uint32_t offset = 14 + 40 + colours * 4;
  std::string s = "BM" + Le32(offset + stride * h) + Le32(0) + Le32(offset);
  s += Le32(40) + Le32(w) + Le32(h) + Le16(1) + Le16(bpp) + Le32(0) + Le32(stride * h) + Le32(2835) + Le32(2835);
  s += Le32(colours) + Le32(0);
  // A table entry is stored as blue, green, red and a zero, so colour 3 is written as 21, 252, 3,
  // 0. The braces build the string from single characters, which keeps the zero byte.
  for (int i = 0; i < colours; ++i)
    s += std::string{static_cast<char>(i * 7), static_cast<char>(255 - i), static_cast<char>(i), 0};
  // A positive height in the header means bottom-up storage, so the last row of the picture is
  // written first.
  for (int row = h - 1; row >= 0; --row) {
    // Starting from zeros gives any padding at the end of the row a fixed value.
    std::string line(stride, '\0');
    for (int x = 0; x < w; ++x) {
      if (bpp == 8) line[x] = static_cast<char>((x + 3 * row) & 255);
      else for (int k = 0; k < bpp / 8; ++k) line[x * bpp / 8 + k] = static_cast<char>(x + k);
    }
    s += line;
  }
  return s;
}

// Gives a number in the assembler's dollar notation, such as $48000 for the start of bank 2. The
// buffer has room for the sign, eight digits and the closing zero.
std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%X", v);
  return buf;
}

// The Next's bank n as the assembler addresses it.
std::string BankOrg(int n) { return " org " + Hex(0x40000 + n * 0x4000) + "\n"; }

// Stands at the head of the sources and ends its own line, so further statements can be appended
// directly. It is a plain character pointer, which is why it is turned into a std::string before
// anything is added with +.
constexpr const char* kNext = " EMULATE_SPECTRUM \"NEXT\"\n";

// Runs the files, expects success and hands the full result back through r. A file that was not
// written comes back as a TNexFile with Ok false, so the caller's own assertion reports it. EXPECT
// is used because gtest's ASSERT macros need a function returning void.
TNexFile RunNex(const TFiles& files, TRunResult& r, const std::string& name = "game.nex") {
  r = RunTevo(files);
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  auto it = r.Written.find(name);
  if (it == r.Written.end()) {
    TNexFile n;
    n.Error = "no file written";
    return n;
  }
  return ReadNex(it->second);
}

TEST(NexFile, BanksFiveAndTwoOnlyInThatOrder) {
  TRunResult r;
  // The source fills bank 2 before bank 5, so the order found in the file can't simply be that of
  // the source.
  TNexFile n = RunNex({{"main.asm", std::string(kNext) + BankOrg(2) + " db $22\n" + BankOrg(5) + " db $55\n" +
                                         " OUTPUT_NEX \"game.nex\", $FF00, $8000\n"}},
                      r);
  ASSERT_TRUE(n.Ok) << n.Error;
  EXPECT_EQ(n.Version, "V1.1");
  EXPECT_EQ(n.BankCount, 2);
  EXPECT_EQ(n.RamRequired, 0);
  EXPECT_EQ(n.Flags, 0);
  EXPECT_EQ(n.SP, 0xFF00);
  EXPECT_EQ(n.PC, 0x8000);
  EXPECT_EQ(n.BankOrder, (std::vector<int>{5, 2}));
  ASSERT_EQ(n.Banks.size(), 2u);
  EXPECT_EQ(Byte(n.Banks[0], 0), 0x55);
  EXPECT_EQ(Byte(n.Banks[1], 0), 0x22);
  // The exact size, 512 + 2 * 16384 = 33280, rules out any further block.
  EXPECT_EQ(r.Written["game.nex"].size(), 512u + 2 * 0x4000);
  // The values are unsigned, so a sum of 0 means that each part is 0.
  EXPECT_EQ(n.Core[0] + n.Core[1] + n.Core[2], 0);  // "0.0.0"
}

// The loader fills banks 5, 2, 0, 1, 3, ... from the file in that order; each
// bank is marked with its own number so that a bank in the wrong place shows.
TEST(NexFile, FirstBanksInTheOrderFiveTwoZeroOneThree) {
  std::string src = kNext;
  // The banks are filled in an order that is neither numeric nor the loader's. Bank 3, for
  // instance, starts with $13, so each block found in the file names the bank it came from.
  for (int b : {1, 3, 0, 2, 5}) src += BankOrg(b) + " db " + Hex(0x10 + b) + "\n";
  TRunResult r;
  TNexFile n = RunNex({{"main.asm", src + " OUTPUT_NEX \"game.nex\", $FF00, $8000\n"}}, r);
  ASSERT_TRUE(n.Ok) << n.Error;
  ASSERT_EQ(n.BankOrder, (std::vector<int>{5, 2, 0, 1, 3}));
  for (size_t i = 0; i < n.Banks.size(); ++i) EXPECT_EQ(Byte(n.Banks[i], 0), 0x10 + n.BankOrder[i]) << "place " << i;
}

TEST(NexFile, HighBankNeedsTheLargerRamAndComesLast) {
  TRunResult r;
  // Bank 48 is assembled first yet must come last in the file. It is also what raises the RAM
  // field to 1, which stays 0 in the test with banks 5 and 2.
  TNexFile n = RunNex({{"main.asm", std::string(kNext) + BankOrg(48) + " db 48\n" + BankOrg(7) + " db 7\n" +
                                         BankOrg(0) + " db 1\n OUTPUT_NEX \"game.nex\", $FF00, $8000\n"}},
                      r);
  ASSERT_TRUE(n.Ok) << n.Error;
  EXPECT_EQ(n.RamRequired, 1);
  EXPECT_EQ(n.BankOrder, (std::vector<int>{0, 7, 48}));
  EXPECT_EQ(Byte(n.Banks[2], 0), 48);
}

TEST(NexFile, HeaderFieldsAndVersionChoice) {
  // The version stays V1.1 until a field of the newer header is used: either the file handle
  // symbol is defined or the entry bank is not 0. The numbers after the core text are, in order,
  // entry bank, bank delay, loaded delay, the no-reset flag and the border.
  struct {
    const char* Extra;
    const char* Directive;
    const char* Version;
    uint16_t Handle;
    uint8_t EntryBank;
  } cases[] = {
      {"", " OUTPUT_NEX \"game.nex\", $FF00, $C000, \"2.0.28\", 0, 3, 4, 1, 6\n", "V1.1", 0, 0},
      {"pu8NEXFileHandle equ $5B00\n", " OUTPUT_NEX \"game.nex\", $FF00, $C000, \"2.0.28\", 0, 3, 4, 1, 6\n", "V1.2",
       0x5B00, 0},
      {"", " OUTPUT_NEX \"game.nex\", $FF00, $C000, \"2.0.28\", 9, 3, 4, 1, 6\n", "V1.2", 0, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Directive);
    TRunResult r;
    TNexFile n = RunNex({{"main.asm", std::string(kNext) + c.Extra + BankOrg(5) + " db 1\n" + c.Directive}}, r);
    ASSERT_TRUE(n.Ok) << n.Error;
    EXPECT_EQ(n.Version, c.Version);
    EXPECT_EQ(n.FileHandle, c.Handle);
    EXPECT_EQ(n.EntryBank, c.EntryBank);
    EXPECT_EQ(n.Core[0], 2);
    EXPECT_EQ(n.Core[1], 0);
    EXPECT_EQ(n.Core[2], 28);
    EXPECT_EQ(n.BankDelay, 3);
    EXPECT_EQ(n.LoadedDelay, 4);
    EXPECT_EQ(n.DontReset, 1);
    EXPECT_EQ(n.Border, 6);
    EXPECT_EQ(n.ExtraFiles, 0);
  }
}

TEST(NexFile, CoreTextThatDoesNotParseWritesNoFile) {
  // The core text needs three numbers and this one has two. The message is looked for in the
  // ordinary output, not among the errors.
  TRunResult r = RunSource(std::string(kNext) + " OUTPUT_NEX \"game.nex\", $FF00, $8000, \"1.2\"\n");
  EXPECT_EQ(r.Written.count("game.nex"), 0u);
  EXPECT_NE(r.Out.find("Core string format error"), std::string::npos) << r.Out;
}

TEST(NexFile, NotWrittenWhenTheRunFails) {
  // The directive is in order and stands before the line that fails, so writing has to wait until
  // the outcome of the whole run is known.
  TRunResult r = RunSource(std::string(kNext) + " OUTPUT_NEX \"game.nex\", $FF00, $8000\n ld a,undefinedlabel\n");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Written.count("game.nex"), 0u);
}

TEST(NexFile, UnwritableFileIsOneLineAndExitOne) {
  // "blocked" exists as an ordinary file, so no file can be created beneath it and the write must
  // fail.
  TRunResult r = RunTevo({{"main.asm", std::string(kNext) + " OUTPUT_NEX \"blocked/game.nex\", $FF00, $8000\n"},
                          {"blocked", "a file"}});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("game.nex"), std::string::npos) << r.Err;
}

// ---- Loading screens.

std::string ScreenSource(const std::string& screenArgs, const std::string& extra = "") {
  // The extra lines come after the screen directive because a palette is refused while its file
  // has no screen. Bank 5 is the one bank filled, which keeps the bank list at {5}.
  return std::string(kNext) + BankOrg(5) + " db 1\n OUTPUT_NEX \"game.nex\", $FF00, $8000\n OUTPUT_NEX_SCREEN \"game.nex\", " +
         screenArgs + "\n" + extra;
}

TEST(NexScreen, StandardScreenFileHasNoPaletteBlock) {
  std::string scr(6912, '\0');
  // Multiplying by the odd number 13 makes 256 neighbouring bytes all different, so a shifted or
  // shortened copy would not match.
  for (size_t i = 0; i < scr.size(); ++i) scr[i] = static_cast<char>(i * 13);
  TRunResult r;
  TNexFile n = RunNex({{"main.asm", ScreenSource("\"title.scr\", 1, 2")}, {"title.scr", scr}}, r);
  ASSERT_TRUE(n.Ok) << n.Error;
  // 0x82 is 0x02 for the standard screen plus 0x80 for no palette.
  EXPECT_EQ(n.Flags, 0x82);
  EXPECT_TRUE(n.Palette.empty());
  EXPECT_TRUE(BytesEq(scr, n.Screen));
  EXPECT_EQ(n.LoadingBar, 1);
  EXPECT_EQ(n.LoadingColour, 2);
  EXPECT_EQ(n.BankOrder, (std::vector<int>{5}));
}

TEST(NexScreen, IndexedBitmapsBecomeLayer2AndLowResolutionScreens) {
  struct {
    int W, H;
    uint8_t Flags;
    size_t Size;
  } cases[] = {{256, 192, 0x01, 49152}, {128, 96, 0x04, 12288}};
  // The size of the picture decides the kind: 256 x 192 gives flag 0x01, 128 x 96 gives 0x04. Bit
  // 7 is clear in both because the bitmap's own colour table is used.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.W);
    TRunResult r;
    TNexFile n = RunNex({{"main.asm", ScreenSource("\"pic.bmp\", 0, 0")}, {"pic.bmp", MakeBmp(c.W, c.H, 8)}}, r);
    ASSERT_TRUE(n.Ok) << n.Error;
    EXPECT_EQ(n.Flags, c.Flags);
    ASSERT_EQ(n.Screen.size(), c.Size);
    // Top row first, left to right.
    EXPECT_EQ(Byte(n.Screen, 0), 0);
    EXPECT_EQ(Byte(n.Screen, 5), 5);
    // Row 2, column 1 has index 1 + 3 * 2 = 7. Had the rows been left bottom-up, this byte would
    // differ.
    EXPECT_EQ(Byte(n.Screen, c.W * 2 + 1), (1 + 3 * 2) & 255);
    EXPECT_EQ(Byte(n.Screen, c.Size - 1), ((c.W - 1) + 3 * (c.H - 1)) & 255);
    // The bitmap's colours, 24-bit to 9-bit: colour 3 is (3, 252, 21),
    // colour 200 is (200, 55, 120).
    ASSERT_EQ(n.Palette.size(), 512u);
    // An entry takes two bytes, so colour 3 starts at byte 6. The first byte holds three bits of
    // red, three of green and two of blue: for (3, 252, 21) these are 0, 7 and 0, and 7 shifted
    // left by two is 0x1C. The second byte holds the third blue bit.
    EXPECT_EQ(Byte(n.Palette, 6), 0x1C);
    EXPECT_EQ(Byte(n.Palette, 7), 0);  // 21 has no bit 5
    // Colour 200 starts at byte 400. Red 200 gives 6, green 55 gives 1 and blue 120 gives 1, which
    // makes 0xC0 + 0x04 + 0x01 = 0xC5.
    EXPECT_EQ(Byte(n.Palette, 400), 0xC5);
    EXPECT_EQ(Byte(n.Palette, 401), 1);  // 120 has bit 5
  }
}

TEST(NexScreen, GivenPaletteReplacesTheBitmapOnes) {
  std::string pal256(256, '\0');
  // This form has one byte per colour, with 255 - i for colour i. Colour 1 is therefore 254, and
  // the file must hold it widened to two bytes, 254 and 1.
  for (int i = 0; i < 256; ++i) pal256[i] = static_cast<char>(255 - i);
  // With 512 bytes the palette already has two bytes per colour and is taken over unchanged.
  std::string pal512(512, '\x33');
  struct {
    const char* File;
    std::string Bytes;
    uint8_t Entry1Hi, Entry1Lo;
  } cases[] = {{"p.pal", pal256, 254, 1}, {"p.nxp", pal512, 0x33, 0x33}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TRunResult r;
    // The picture is made without a colour table, so the 512 bytes can come from nowhere but the
    // directive's file, and the no-palette flag must be clear.
    TNexFile n = RunNex({{"main.asm", ScreenSource("\"pic.bmp\", 0, 0", std::string(" OUTPUT_NEX_PALETTE \"game.nex\", \"") +
                                                                             c.File + "\"\n")},
                         {"pic.bmp", MakeBmp(256, 192, 8, false)},
                         {c.File, c.Bytes}},
                        r);
    ASSERT_TRUE(n.Ok) << n.Error;
    EXPECT_EQ(n.Flags, 0x01);
    ASSERT_EQ(n.Palette.size(), 512u);
    EXPECT_EQ(Byte(n.Palette, 2), c.Entry1Hi);
    EXPECT_EQ(Byte(n.Palette, 3), c.Entry1Lo);
  }
}

TEST(NexScreen, BitmapWithoutPaletteIsFlaggedSo) {
  TRunResult r;
  TNexFile n = RunNex({{"main.asm", ScreenSource("\"pic.bmp\", 0, 0")}, {"pic.bmp", MakeBmp(256, 192, 8, false)}}, r);
  ASSERT_TRUE(n.Ok) << n.Error;
  // The picture is still used as a Layer 2 screen, 0x01, and 0x80 tells the loader that no palette
  // block precedes it.
  EXPECT_EQ(n.Flags, 0x81);
  EXPECT_TRUE(n.Palette.empty());
  EXPECT_EQ(n.Screen.size(), 49152u);
}

TEST(NexScreen, TimexHiResColourFromTheScreenOrTheDirective) {
  // The file holds 12288 bytes of screen and one more for the colour. That last byte supplies the
  // colour unless the directive gives a fourth operand, as the 9 in the second case does.
  std::string scr(12289, '\x11');
  scr.back() = 5;
  struct {
    const char* Args;
    uint8_t Colour;
  } cases[] = {{"\"hr.scr\", 0, 0", 5}, {"\"hr.scr\", 0, 0, 9", 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    TRunResult r;
    TNexFile n = RunNex({{"main.asm", ScreenSource(c.Args)}, {"hr.scr", scr}}, r);
    ASSERT_TRUE(n.Ok) << n.Error;
    EXPECT_EQ(n.Flags, 0x88);
    EXPECT_EQ(n.HiResColour, c.Colour);
    // The colour byte goes to the header and must not turn up in the screen block.
    EXPECT_EQ(n.Screen.size(), 12288u);
  }
}

TEST(NexScreen, ScreenFromMemoryAndKindsBySize) {
  // The length alone selects the kind. 64 bytes more than 6912 or 12288 keep the kind and clear
  // the no-palette flag; 12353, which is 12288 + 64 + 1, gives the hi-res kind. Lengths that fit
  // no kind, 0 among them, give no screen.
  struct {
    int Length;
    uint8_t Flags;
    size_t Size;
  } cases[] = {{6912, 0x82, 6912}, {6976, 0x02, 6912}, {12288, 0x90, 12288}, {12352, 0x10, 12288},
               {12353, 0x08, 12288}, {100, 0x00, 0}, {0, 0x00, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Length);
    // Bank 9 of the Next, physical cells $64000 upward, holds the screen.
    TRunResult r;
    // An empty file name makes the directive read from memory, at the address and length that
    // follow. The whole bank is filled with $AB, and the longest case, 12353 bytes, stays inside
    // its 16384.
    TNexFile n = RunNex({{"main.asm", std::string(kNext) + BankOrg(9) + " ds 16384,$AB\n" +
                                           " OUTPUT_NEX \"game.nex\", $FF00, $8000\n OUTPUT_NEX_SCREEN \"game.nex\", \"\", "
                                           "$64000, " + std::to_string(c.Length) + ", 0, 0\n"}},
                        r);
    ASSERT_TRUE(n.Ok) << n.Error;
    EXPECT_EQ(n.Flags, c.Flags);
    EXPECT_EQ(n.Screen, std::string(c.Size, '\xAB'));
  }
}

TEST(NexScreen, BadInputGivesWarningsAndNoScreen) {
  struct {
    const char* Name;
    std::string Bytes;  // empty: the file is missing
    // Where this is null, the output is not looked at and the test checks just that no screen was
    // attached.
    const char* Warning;
  } cases[] = {
      {"missing.scr", "", "File Not Found, looking for \"missing.scr\""},
      {"missing.bmp", "", "File Not Found, looking for \"missing.bmp\""},
      {"cut.bmp", MakeBmp(256, 192, 8).substr(0, 3000), "This nex screen picture can't be read"},
      {"rgb.bmp", MakeBmp(256, 192, 24), "A nex screen.bmp file doesn't appear to be an indexed file. Can't use it"},
      {"odd.scr", std::string(777, '\x01'), nullptr},
      {"big.bmp", MakeBmp(100, 50, 8), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFiles files = {{"main.asm", ScreenSource(std::string("\"") + c.Name + "\", 0, 0")}};
    // Leaving the entry out of the file set is what makes the file missing; an empty entry would
    // be a file of length 0.
    if (!c.Bytes.empty()) files[c.Name] = c.Bytes;
    TRunResult r;
    TNexFile n = RunNex(files, r);
    ASSERT_TRUE(n.Ok) << n.Error;
    // A picture that can't be used costs the file its screen and nothing else: the run succeeds
    // and the rest reads back in order.
    EXPECT_EQ(n.Flags, 0);
    EXPECT_TRUE(n.Screen.empty());
    if (c.Warning) {
      EXPECT_NE(r.Out.find(c.Warning), std::string::npos) << r.Out;
    }
  }
}

TEST(NexScreen, DirectiveWarnings) {
  struct {
    // The rows fix the order the directives need: OUTPUT_NEX for the same name first, then one
    // screen, then one palette. A screen directive with length 0 still counts as the screen, which
    // lets the palette rows get past that check. 256 is a valid palette length, 300 is not.
    std::string Lines;
    const char* Warning;
  } cases[] = {
      {" OUTPUT_NEX_SCREEN \"other.nex\", \"\", 0, 0, 0, 0\n", "warning: This file has no corresponding output_nex block!"},
      {" OUTPUT_NEX_PALETTE \"other.nex\", \"\", 0, 256\n", "warning: This file has no corresponding output_nex block\n"},
      {" OUTPUT_NEX_DATA \"other.nex\", 1\n", "warning: This file has no corresponding output_nex block!"},
      {" OUTPUT_NEX_SCREEN \"game.nex\", \"\", 0, 0, 0, 0\n OUTPUT_NEX_SCREEN \"game.nex\", \"\", 0, 0, 0, 0\n",
       "This nex file already has a screen defined!"},
      {" OUTPUT_NEX_PALETTE \"game.nex\", \"\", 0, 256\n", "Must have a screen before you can have a palette!"},
      {" OUTPUT_NEX_SCREEN \"game.nex\", \"\", 0, 0, 0, 0\n OUTPUT_NEX_PALETTE \"game.nex\", \"\", 0, 256\n"
       " OUTPUT_NEX_PALETTE \"game.nex\", \"\", 0, 256\n",
       "This nex file already has a palette defined!"},
      {" OUTPUT_NEX_SCREEN \"game.nex\", \"\", 0, 0, 0, 0\n OUTPUT_NEX_PALETTE \"game.nex\", \"\", 0, 300\n",
       "This isn't a recognised palette file type!"},
      {" OUTPUT_NEX_SCREEN \"game.nex\", \"\", 0, 0, 0, 0\n OUTPUT_NEX_PALETTE \"game.nex\", \"none.pal\"\n",
       "This isn't a recognised palette file type!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lines);
    TRunResult r = RunSource(std::string(kNext) + " OUTPUT_NEX \"game.nex\", $FF00, $8000\n" + c.Lines);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find(c.Warning), std::string::npos) << r.Out;
    // The file is written in spite of the warning; the offending directive is the one thing
    // dropped.
    EXPECT_EQ(r.Written.count("game.nex"), 1u);
  }
}

// ---- Attached data.

TEST(NexData, ListKindsAndLengthPrefixes) {
  struct {
    // A kind applies to the items after it until another kind is named; DW 1000, DB 1 gives E8 03
    // 01. A length prefix counts what follows it, nested prefixes included: in DBL DBL 1, 2 the
    // inner length is 2 and the outer one 3.
    const char* List;
    // Texts containing zero bytes are given an explicit length, because the string would otherwise
    // end at the first zero. Some literals are split in two so that a following a, b or c is not
    // read as part of the hexadecimal escape.
    std::string Bytes;
  } cases[] = {
      {"DBLW \"abc\", 1", std::string("\x04\x00" "abc\x01", 6)},
      {"DW 1000, DB 1", "\xE8\x03\x01"},
      {"1, \"ab\", DEFWBE $1234, DEFLBE $11223344, DL 5", std::string("\x01" "ab\x12\x34\x11\x22\x33\x44\x05\x00\x00\x00", 13)},
      {"DBTB \"ab\", DB \"cd\"", "a\xE2" "cd"},
      {"DS 3:7, 2, DB 9", std::string("\x07\x07\x07\x00\x00\x09", 6)},
      {"DW \"ab\", 2", std::string("ab\x02\x00", 4)},
      {"DBL DBL 1, 2", std::string("\x03\x02\x01\x02", 4)},
      {"DBLL 1", std::string("\x01\x00\x00\x00\x01", 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.List);
    TRunResult r;
    TNexFile n = RunNex({{"main.asm", std::string(kNext) + " OUTPUT_NEX \"game.nex\", $FF00, $8000\n OUTPUT_NEX_DATA \"game.nex\", " +
                                           c.List + "\n"}},
                        r);
    ASSERT_TRUE(n.Ok) << n.Error;
    EXPECT_TRUE(BytesEq(c.Bytes, n.Trailing));
  }
}

TEST(NexData, FileInclusionAndItsFailures) {
  // 70000 bytes is more than 16 bits can count. The pattern repeats every 251 bytes, which doesn't
  // divide any power of two, so a misplaced block of such a size would show.
  std::string blob(70000, '\0');
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>(i % 251);
  TRunResult r;
  TNexFile n = RunNex({{"main.asm", std::string(kNext) + " OUTPUT_NEX \"game.nex\", $FF00, $8000\n"
                                         " OUTPUT_NEX_DATA \"game.nex\", DW 1, DF \"blob.bin\", 2\n"},
                       {"blob.bin", blob}},
                      r);
  ASSERT_TRUE(n.Ok) << n.Error;
  // The word kind returns after the file.
  EXPECT_TRUE(BytesEq(std::string("\x01\x00", 2) + blob + std::string("\x02\x00", 2), n.Trailing));

  // A missing data file is an error and fails the run, unlike a missing screen, which gives a
  // warning.
  TRunResult missing = RunSource(std::string(kNext) + " OUTPUT_NEX \"game.nex\", $FF00, $8000\n"
                                                       " OUTPUT_NEX_DATA \"game.nex\", DF \"gone.bin\"\n");
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_NE(missing.Err.find("error: File Not Found, looking for \"gone.bin\""), std::string::npos) << missing.Err;
}

TEST(NexData, ErrorsInTheList) {
  struct {
    // The two range rows go one past what the length prefix can hold: 255 in the one byte of DBL,
    // 65535 in the two bytes of DBLW.
    const char* List;
    const char* Error;
  } cases[] = {
      {"1,", "Syntax Error"},
      {"1, DW", "Syntax Error"},
      {"1.5", "Syntax Error"},
      {"DBL DS 256", "Range Error: In a dbl"},
      {"DBLW DS 65536", "Range Error: In a dbl"},
      {"DS [lbl] 2", "Address Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.List);
    TRunResult r = RunSource(std::string(kNext) + " OUTPUT_NEX \"game.nex\", $FF00, $8000\n OUTPUT_NEX_DATA \"game.nex\", " +
                             c.List + "\n");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find(std::string("error: ") + c.Error), std::string::npos) << r.Err;
  }
  // A comma with nothing after it is an error in its own right, before any item has been read.
  TRunResult empty = RunSource(std::string(kNext) + " OUTPUT_NEX \"game.nex\", $FF00, $8000\n OUTPUT_NEX_DATA \"game.nex\",\n");
  EXPECT_NE(empty.Err.find("Syntax Error"), std::string::npos) << empty.Err;
}

TEST(NexData, TheBufferHoldsThreeMegabytes) {
  const std::string head = std::string(kNext) + " OUTPUT_NEX \"game.nex\", $FF00, $8000\n";
  TRunResult full;
  // 3145727 bytes of filler and one more byte make 3145728, exactly 3 * 1024 * 1024. Finding the 2
  // at the very end shows that the last place can be used.
  TNexFile n = RunNex({{"main.asm", head + " OUTPUT_NEX_DATA \"game.nex\", DS 3145727:1, DB 2\n"}}, full);
  ASSERT_TRUE(n.Ok) << n.Error;
  ASSERT_EQ(n.Trailing.size(), 3145728u);
  EXPECT_EQ(n.Trailing.back(), '\x02');
  // The filler now takes the whole buffer, so the single byte after it is the one that no longer
  // fits.
  TRunResult over = RunSource(head + " OUTPUT_NEX_DATA \"game.nex\", DS 3145728:1, DB 2\n");
  EXPECT_EQ(over.ExitCode, 1);
  EXPECT_NE(over.Err.find("error: Ran out of resources - endless loop?"), std::string::npos) << over.Err;
  // A count far beyond the buffer stops at its end: one error, not one per byte.
  TRunResult huge = RunSource(head + " OUTPUT_NEX_DATA \"game.nex\", DS 2000000000:1, DB 2\n");
  EXPECT_EQ(huge.ExitCode, 1);
  EXPECT_NE(huge.Err.find("error: Ran out of resources - endless loop?"), std::string::npos) << huge.Err;
}

TEST(NexData, SizeFunctionCountsWhatIsAttachedSoFarInEveryPass) {
  // The size is known in every pass, so a label computed from it settles.
  TRunResult r = RunSource(std::string(kNext) + " OUTPUT_NEX \"game.nex\", $FF00, $8000\n"
                                                 "before = OUTPUT_NEX_DATA(\"game.nex\")\n"
                                                 " OUTPUT_NEX_DATA \"game.nex\", DS 4, DW 1, 2, 3\n"
                                                 "after = OUTPUT_NEX_DATA(\"game.nex\")\n"
                                                 " org $8000\n db after - before\n EXPORT_SYM \"s.sym\", $bc\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  auto syms = ParseSymbolFile(r.Written["s.sym"]);
  // The count has to start from 0 in each pass; data left over from an earlier pass would make
  // this value larger.
  EXPECT_EQ(syms["before"], "$0000");
  // DS 4 attaches four bytes and the three words six, which makes 10, or $000A.
  EXPECT_EQ(syms["after"], "$000A");
  TRunResult unknown = RunSource(" x = OUTPUT_NEX_DATA(\"nothing.nex\")\n");
  EXPECT_NE(unknown.Err.find("File Not Found"), std::string::npos) << unknown.Err;
}

}  // namespace
}  // namespace tevo::test

namespace tevo::test {
namespace {

TEST(NexExample, BuildsAndReadsBack) {
  TRunOptions o;
  // The source is not called main.asm here, so its name has to be passed as an argument.
  o.Args = {"nex.asm"};
  // The example is read from the source tree, so a change to examples/nex.asm can make the
  // expectations below fail.
  TRunResult r = RunTevo({{"nex.asm", ReadFile(std::string(TEVO_SOURCE_DIR) + "/examples/nex.asm")}}, o);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  TNexFile n = ReadNex(r.Written["nex.nex"]);
  ASSERT_TRUE(n.Ok) << n.Error;
  EXPECT_EQ(n.Flags, 0x82);
  EXPECT_EQ(n.BankOrder, (std::vector<int>{5, 9, 20}));
  EXPECT_EQ(n.PC, 0x6000);
  // The first word is the length 13: nine bytes of "level one" and the words 1000 and 2000. With
  // the prefix itself that makes 15 bytes, a length given explicitly because the second byte is
  // zero.
  EXPECT_EQ(n.Trailing, std::string("\x0D\x00level one\xE8\x03\xD0\x07", 15));
}

}  // namespace
}  // namespace tevo::test
