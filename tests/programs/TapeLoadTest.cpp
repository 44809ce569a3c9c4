// Self-loading tapes are loaded in an emulated Spectrum: the BASIC loader's
// program is placed where the ROM's LOAD puts it, its machine code is started
// at 23760 as RANDOMIZE USR would, and the rest of the tape is played into
// the EAR bit. A load passes when execution reaches the execute address with
// every byte of the program and the loading screen in place.
#include <gtest/gtest.h>

#include <cstdio>

#include "harness/Runner.h"
#include "harness/SpectrumTape.h"
#include "output/tape/TapeStreams.h"

namespace tevo::test {
namespace {

// A pseudo-random byte sequence, the same for the same seed.
std::string Bytes(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = static_cast<char>(seed >> 16);
  }
  return s;
}

std::string DbLines(uint32_t address, const std::string& bytes) {
  std::string out;
  char buf[32];
  std::snprintf(buf, sizeof buf, " ORG $%X\n", address);
  out += buf;
  for (size_t i = 0; i < bytes.size(); i += 16) {
    out += " DB ";
    for (size_t k = i; k < bytes.size() && k < i + 16; ++k) {
      std::snprintf(buf, sizeof buf, "%s%u", k == i ? "" : ",", static_cast<uint8_t>(bytes[k]));
      out += buf;
    }
    out += "\n";
  }
  return out;
}

// A loading screen with some lines drawn, a line whose only ink is its last
// byte, and a few attribute rows.
std::string Screen() {
  std::string s(6912, '\0');
  for (uint32_t y : {0u, 1u, 9u, 64u, 130u, 191u})
    for (uint32_t i = 3; i < 29; ++i) s[PixelLineAddress(y) - 0x4000 + i] = static_cast<char>(0x81 + y + i);
  s[PixelLineAddress(100) - 0x4000 + 31] = 0x55;
  for (uint32_t r : {0u, 8u, 23u})
    for (uint32_t i = 0; i < 32; ++i) s[0x1800 + 32 * r + i] = static_cast<char>(0x38 + (i & 7));
  return s;
}

struct TBlock {
  uint32_t Logical;  // assembler address
  int Bank;          // where it lands on the 128K (-1: the 48K view)
  uint16_t Z80;      // CPU address when its bank is paged in
  std::string Data;
};

struct TLoadCase {
  bool b128K = false;
  std::vector<TBlock> Blocks;
  std::string Directive;  // the OUTPUT_... line
  uint16_t Exec = 0x8000;
  int ExecBank = -1;
};

std::string Source(const TLoadCase& c) {
  std::string src = c.b128K ? " EMULATE_SPECTRUM \"128K\"\n" : "";
  src += DbLines(0x4000, Screen());
  for (const TBlock& b : c.Blocks) src += DbLines(b.Logical, b.Data);
  return src + c.Directive + "\n";
}

// The index of the block after the BASIC loader's data block.
int StreamBlockIndex(const std::vector<TTapeBlockInfo>& blocks) {
  for (size_t i = 0; i + 1 < blocks.size(); ++i)
    if (blocks[i].Data.size() == 19 && blocks[i].Data[0] == 0 && blocks[i].Data[1] == 0) return static_cast<int>(i + 2);
  return -1;
}

struct TLoadResult {
  bool bReached = false;
  std::string Error;
};

// Places the loader, plays the tape and checks memory when the execute
// address is reached.
class TapeLoadTest : public ::testing::Test {
 protected:
  void SetUp() override { TEVO_REQUIRE_SPECTRUM_TAPE(); }

  std::string Assemble(const TLoadCase& c, const std::string& file) {
    TRunResult r = RunSource(Source(c));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(r.Written.count(file)) << r.Err;
    return r.Written[file];
  }

  // Loads `image` (the whole tape as written, or with its stream blocks
  // replaced by `streams`) and reports whether the execute address was reached.
  void Load(const TLoadCase& c, const std::string& image, TSpectrumTape& zx, const std::string& playImage = "") {
    std::vector<TTapeBlockInfo> blocks;
    std::string error;
    ASSERT_TRUE(ReadTapeBlocks(image, blocks, error)) << error;
    const int first = StreamBlockIndex(blocks);
    ASSERT_GT(first, 1);
    const std::string& program = blocks[first - 1].Data;
    ASSERT_GT(program.size(), 2u);
    zx.PlaceBasicProgram(program.substr(1, program.size() - 2));
    ASSERT_TRUE(zx.InsertTape(playImage.empty() ? image : playImage, first));
    uint64_t dataBytes = 0;
    for (size_t i = first; i < blocks.size(); ++i) dataBytes += blocks[i].Data.size();
    const uint64_t copies = playImage.empty() ? 1 : 2;
    zx.Cpu().SetReg(TZ80Reg::BC, 0x1234);
    zx.Cpu().SetReg(TZ80Reg::DE, 0x5678);
    zx.Cpu().SetReg(TZ80Reg::HL, 0x9ABC);
    zx.Cpu().SetReg(TZ80Reg::IX, 0xDEF0);
    zx.Cpu().SetReg(TZ80Reg::IY, 0x5C3A);
    zx.Cpu().SetReg(TZ80Reg::BC_, 0x2468);
    bReached_ = zx.RunUntil(0x5CD0, 0xFF40, c.Exec, copies * (25'000'000 + dataBytes * 8 * 3500));
  }

  void ExpectLoaded(const TLoadCase& c, TSpectrumTape& zx) {
    ASSERT_TRUE(bReached_) << "the execute address was not reached; PC=" << std::hex << zx.Cpu().Reg(TZ80Reg::PC);
    EXPECT_TRUE(BytesEq(Screen(), zx.Bank(5).substr(0, 6912))) << "loading screen";
    for (const TBlock& b : c.Blocks) {
      const int bank = b.Bank >= 0 ? b.Bank : (b.Z80 >= 0xC000 ? 0 : b.Z80 >= 0x8000 ? 2 : 5);
      EXPECT_TRUE(BytesEq(b.Data, zx.Bank(bank).substr(b.Z80 & 0x3FFF, b.Data.size())))
          << "block at $" << std::hex << b.Logical;
    }
    if (c.ExecBank >= 0) {
      EXPECT_EQ(zx.Port7FFD() & 7, c.ExecBank);
    }
  }

  void ExpectCallerState(TSpectrumTape& zx, bool bBlockLoader) {
    EXPECT_EQ(zx.Cpu().Reg(TZ80Reg::SP), 0xFF40);
    EXPECT_EQ(zx.Cpu().Reg(TZ80Reg::BC), 0x1234);
    EXPECT_EQ(zx.Cpu().Reg(TZ80Reg::DE), 0x5678);
    EXPECT_EQ(zx.Cpu().Reg(TZ80Reg::HL), 0x9ABC);
    EXPECT_EQ(zx.Cpu().Reg(TZ80Reg::IX), 0xDEF0);
    EXPECT_EQ(zx.Cpu().Reg(TZ80Reg::IY), 0x5C3A);
    if (bBlockLoader) {
      EXPECT_EQ(zx.Cpu().Reg(TZ80Reg::BC_), 0x2468);
    }
    EXPECT_EQ(zx.Cpu().Reg(TZ80Reg::IFF1), 1);
  }

  bool bReached_ = false;
};

TLoadCase Program48(const std::string& directive) {
  TLoadCase c;
  c.Blocks = {{0x8000, -1, 0x8000, Bytes(700, 1)}};
  c.Directive = directive;
  return c;
}

// Mode 1: the DI and EI screen loaders, with several border options.
TEST_F(TapeLoadTest, ScreenLoaderLoadsProgramAndScreen) {
  struct TRow {
    const char* Directive;
    const char* File;
    bool bEI;
  };
  const TRow rows[] = {
      {" OUTPUT_TAP \"t.tap\", \"screen\", \"\", $8000, 700, 1", "t.tap", true},
      {" OUTPUT_TZX \"t.tzx\", \"screen\", \"\", $8000, 700, 1, $8000, $00452376", "t.tzx", true},
      {" OUTPUT_TAP_AUTO \"t.tap\", \"screen\", \"\", 1, $8000", "t.tap", false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Directive);
    TLoadCase c = Program48(row.Directive);
    TSpectrumTape zx(false);
    Load(c, Assemble(c, row.File), zx);
    ExpectLoaded(c, zx);
    if (row.bEI) {
      ExpectCallerState(zx, false);
    } else {
      EXPECT_EQ(zx.Cpu().Reg(TZ80Reg::IFF1), 0);
    }
  }
}

// The border shows pair 1 while the leader plays and pair 2 with the
// single colours while data loads; nothing else but the white restart.
TEST_F(TapeLoadTest, BorderColoursComeFromTheOptions) {
  // Pair 1: 2 and 6; pair 2: 3 and 3; single colours 1 and 4.
  TLoadCase c = Program48(" OUTPUT_TAP \"t.tap\", \"b\", \"\", $8000, 700, 1, $8000, $00413362");
  TSpectrumTape zx(false);
  Load(c, Assemble(c, "t.tap"), zx);
  ExpectLoaded(c, zx);
  std::vector<bool> seen(8, false);
  for (uint8_t b : zx.Borders()) seen[b] = true;
  EXPECT_TRUE(seen[2] && seen[6] && seen[7]);
  // Data colours: 3, then ((3 ^ 1) + 4) & 7 = 6, then ((6 ^ 1) + 4) & 7 = 3, ...
  EXPECT_TRUE(seen[3]);
  for (int colour : {0, 1, 4, 5}) EXPECT_FALSE(seen[colour]) << colour;
}

// Mode 3 on the 48K: EI and DI block loaders, line orders, and a loader page
// pushed down by a program that uses the default one.
TEST_F(TapeLoadTest, BlockLoaderLoads48K) {
  struct TRow {
    const char* Directive;
    bool bEI;
  };
  const TRow rows[] = {
      {" OUTPUT_TAP \"t.tap\", \"blocks\", \"\", $8000, 700, 3, $8000, $00010001, $E000, 300", true},
      {" OUTPUT_TZX \"t.tap\", \"blocks\", \"\", $8000, 700, 3, $8000, $01010001, $E000, 300", true},
      {" OUTPUT_TAP \"t.tap\", \"blocks\", \"\", $8000, 700, 3, $8000, $02010001, $E000, 300, $FE10, 100", false},
      {" OUTPUT_TAP \"t.tap\", \"blocks\", \"\", $8000, 700, 3, $8000, $03010001, $E000, 300, $5B00, 40", false},
      {" OUTPUT_TAP \"t.tap\", \"blocks\", \"\", $8000, 700, 3, $8000, $05010001, $E000, 300", true},
      {" OUTPUT_TAP \"t.tap\", \"blocks\", \"\", $8000, 700, 3, $8000, $06010001, $E000, 300", true},
      {" OUTPUT_TAP_AUTO \"t.tap\", \"blocks\", \"\", 3, $8000", false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Directive);
    TLoadCase c = Program48(row.Directive);
    c.Blocks.push_back({0xE000, -1, 0xE000, Bytes(300, 2)});
    if (std::string(row.Directive).find("$FE10") != std::string::npos)
      c.Blocks.push_back({0xFE10, -1, 0xFE10, Bytes(100, 3)});
    if (std::string(row.Directive).find("$5B00") != std::string::npos)
      c.Blocks.push_back({0x5B00, -1, 0x5B00, Bytes(40, 4)});
    TSpectrumTape zx(false);
    Load(c, Assemble(c, "t.tap"), zx);
    ExpectLoaded(c, zx);
    if (row.bEI) {
      ExpectCallerState(zx, true);
    } else {
      EXPECT_EQ(zx.Cpu().Reg(TZ80Reg::IFF1), 0);
    }
  }
}

// Mode 3 on the 128K: blocks in banks 0, 1, 2 and 3 and the program entered
// with its bank paged in; also with the block list found automatically.
TEST_F(TapeLoadTest, BlockLoaderLoads128KBanks) {
  const char* directives[] = {
      " OUTPUT_TAP \"t.tap\", \"banks\", \"\", $8000, 700, 3, $1C010, $04010001, $14000, 300, $1C000, 200, $C000, 150",
      " OUTPUT_TZX_AUTO \"t.tap\", \"banks\", \"\", 3, $1C010",
  };
  for (const char* d : directives) {
    SCOPED_TRACE(d);
    TLoadCase c;
    c.b128K = true;
    c.Blocks = {{0x8000, 2, 0x8000, Bytes(700, 5)},
                {0x14000, 1, 0xC000, Bytes(300, 6)},
                {0x1C000, 3, 0xC000, Bytes(200, 7)},
                {0xC000, 0, 0xC000, Bytes(150, 8)}};
    c.Directive = d;
    c.Exec = 0xC010;
    c.ExecBank = 3;
    TSpectrumTape zx(true);
    TRunResult r = RunSource(Source(c));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    Load(c, r.Written["t.tap"], zx);
    ExpectLoaded(c, zx);
    EXPECT_EQ(zx.Cpu().Reg(TZ80Reg::IFF1), 0);
  }
}

// A program filling $8000-$BFFF leaves no page for the loader on the 128K:
// the page's bytes travel in an overlay and a stub puts them back. The
// program starts with its own bank at $C000 wherever the overlay went, and
// after the EI loader with the caller's registers.
// One used byte in every 256-byte page of [from, to): no page is free.
std::vector<TBlock> EveryPage(uint32_t from, uint32_t to, int bank, uint32_t seed) {
  std::vector<TBlock> blocks;
  for (uint32_t a = from; a < to; a += 0x100)
    blocks.push_back({a + 0x80, bank, static_cast<uint16_t>(0xC000 + ((a + 0x80) & 0x3FFF)), Bytes(1, seed + a)});
  if (bank == 2)
    for (TBlock& b : blocks) b.Z80 = static_cast<uint16_t>(b.Logical);
  return blocks;
}

TEST_F(TapeLoadTest, OverlayRestoresTheLoaderPage) {
  struct TRow {
    const char* Why;
    std::vector<TBlock> Blocks;
    const char* Exec;
    uint16_t StopAt;
    int ExecBank;
    bool bEI;
  };
  std::vector<TBlock> bank2And0 = EveryPage(0x8000, 0xC000, 2, 1), bank2And3 = bank2And0;
  for (const TBlock& b : EveryPage(0xC000, 0x10000, 0, 2)) bank2And0.push_back(b);
  bank2And3.push_back({0x1C000, 3, 0xC000, Bytes(0x100, 13)});
  const TRow rows[] = {
      {"EI, overlay in bank 0", EveryPage(0x8000, 0xC000, 2, 1), "$8080", 0x8080, 0, true},
      {"EI, the program in bank 3", EveryPage(0x8000, 0xC000, 2, 1), "$1C010", 0xC010, 3, true},
      {"DI, no room in bank 0: overlay in bank 1", bank2And0, "$8080", 0x8080, 0, false},
      {"DI, overlay in bank 0, the program in bank 3", bank2And3, "$1C010", 0xC010, 3, false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Why);
    TLoadCase c;
    c.b128K = true;
    c.Blocks = row.Blocks;
    // Every block named, so that the EI loader is chosen when they allow it.
    char first[64];
    std::snprintf(first, sizeof first, "$%X, %zu, 3, ", row.Blocks[0].Logical, row.Blocks[0].Data.size());
    c.Directive = std::string(" OUTPUT_TZX \"t.tzx\", \"full\", \"\", ") + first + row.Exec + ", $10001";
    for (size_t i = 1; i < row.Blocks.size(); ++i) {
      std::snprintf(first, sizeof first, ", $%X, %zu", row.Blocks[i].Logical, row.Blocks[i].Data.size());
      c.Directive += first;
    }
    c.Exec = row.StopAt;
    c.ExecBank = row.ExecBank;
    TSpectrumTape zx(true);
    Load(c, Assemble(c, "t.tzx"), zx);
    // Stopped at the original execute address, after the stub's copy.
    ExpectLoaded(c, zx);
    if (row.bEI) {
      ExpectCallerState(zx, true);
    } else {
      EXPECT_EQ(zx.Cpu().Reg(TZ80Reg::IFF1), 0);
    }
  }
}

// Mode 4: the block loader loads block 0 and the screen; the second stream
// is for the program's own code.
TEST_F(TapeLoadTest, Mode4LoadsBlockZero) {
  for (const char* file : {"t.tap", "t.tzx"}) {
    TLoadCase c = Program48(std::string(" OUTPUT_") + (std::string(file) == "t.tap" ? "TAP" : "TZX") + " \"" + file +
                            "\", \"m4\", \"\", $8000, 700, 4, $8000, $00010001, 3, 2, $E000, 300");
    TLoadCase loaded = c;
    c.Blocks.push_back({0xE000, -1, 0xE000, Bytes(300, 2)});
    TSpectrumTape zx(false);
    Load(c, Assemble(c, file), zx);
    ExpectLoaded(loaded, zx);
    EXPECT_EQ(zx.Cpu().Reg(TZ80Reg::IFF1), 0);
  }
}

// One TAP block around `data`.
std::string TapBlock(const std::string& data) {
  std::string b;
  b += static_cast<char>(data.size() & 0xFF);
  b += static_cast<char>(data.size() >> 8);
  return b + data;
}

// A byte changed in the stream makes the loader start again: with nothing
// after it the program is never entered; with a good copy following, it
// loads from that copy.
TEST_F(TapeLoadTest, CorruptedStreamRestartsTheLoader) {
  struct TRow {
    const char* Directive;
    size_t FlipAt;  // stream byte to change: inside the first program bytes
  };
  const TRow rows[] = {
      {" OUTPUT_TAP \"t.tap\", \"c\", \"\", $8000, 700, 1", 3},
      {" OUTPUT_TAP \"t.tap\", \"c\", \"\", $8000, 700, 3", 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Directive);
    TLoadCase c = Program48(row.Directive);
    const std::string image = Assemble(c, "t.tap");
    std::vector<TTapeBlockInfo> blocks;
    std::string error;
    ASSERT_TRUE(ReadTapeBlocks(image, blocks, error)) << error;
    const int first = StreamBlockIndex(blocks);
    ASSERT_EQ(first, 2);
    std::string stream = blocks[2].Data;
    size_t flip = row.FlipAt;
    if (flip == 0) {
      // Block stream: the first record that loads at $8000 or above.
      size_t p = 0;
      while (p + 4 < stream.size()) {
        const uint16_t a = static_cast<uint8_t>(stream[p]) | (static_cast<uint8_t>(stream[p + 1]) << 8);
        const size_t n = static_cast<uint8_t>(stream[p + 3]) ? static_cast<uint8_t>(stream[p + 3]) : 256;
        if (a >= 0x8000) {
          flip = p + 5;
          break;
        }
        p += 4 + n + 1;
      }
      ASSERT_GT(flip, 0u);
    }
    std::string bad = stream;
    bad[flip] = static_cast<char>(bad[flip] ^ 0x10);
    const std::string head = TapBlock(blocks[0].Data) + TapBlock(blocks[1].Data);
    {
      TSpectrumTape zx(false);
      Load(c, image, zx, head + TapBlock(bad));
      EXPECT_FALSE(bReached_) << "corrupt data was run";
    }
    {
      TSpectrumTape zx(false);
      Load(c, image, zx, head + TapBlock(bad) + TapBlock(stream));
      ExpectLoaded(c, zx);
    }
  }
}

// Mode 2 needs no tape after the BASIC loader: its stub moves the program.
TEST_F(TapeLoadTest, CopyStubMovesTheProgram) {
  for (uint32_t start : {0x5CD0u, 0x5CD5u, 0x6000u, 0x9000u}) {
    SCOPED_TRACE(start);
    TLoadCase c;
    c.Blocks = {{start, -1, static_cast<uint16_t>(start), Bytes(500, start)}};
    char d[128];
    std::snprintf(d, sizeof d, " OUTPUT_TAP \"t.tap\", \"stub\", \"\", $%X, 500, 2, $%X", start, start + 0x40);
    c.Directive = d;
    c.Exec = static_cast<uint16_t>(start == 0x5CD0 ? 0x5CD0 : start + 0x40);
    const std::string image = Assemble(c, "t.tap");
    std::vector<TTapeBlockInfo> blocks;
    std::string error;
    ASSERT_TRUE(ReadTapeBlocks(image, blocks, error)) << error;
    ASSERT_EQ(blocks.size(), 2u);
    TSpectrumTape zx(false);
    zx.PlaceBasicProgram(blocks[1].Data.substr(1, blocks[1].Data.size() - 2));
    if (start != 0x5CD0) {
      ASSERT_TRUE(zx.RunUntil(0x5CD0, 0xFF40, c.Exec, 1'000'000));
    }
    EXPECT_TRUE(BytesEq(c.Blocks[0].Data, zx.Read(static_cast<uint16_t>(start), 500)));
  }
}

// The stream block of a TZX image (its last block) played faster or slower:
// a turbo block with every pulse scaled.
std::string ScaledStream(const std::string& tzx, const TTapeBlockInfo& last, double scale) {
  const size_t headerSize = last.Type == 0x10 ? 5 : 19;
  std::string out = tzx.substr(0, tzx.size() - headerSize - last.Data.size());
  auto word = [&](uint32_t w) {
    out += static_cast<char>(w & 0xFF);
    out += static_cast<char>((w >> 8) & 0xFF);
  };
  out += '\x11';
  for (uint32_t pulse : {2168u, 667u, 735u, 855u, 1710u}) word(static_cast<uint32_t>(pulse * scale + 0.5));
  word(3223);
  out += '\x08';
  word(0);
  word(static_cast<uint32_t>(last.Data.size()));
  out += static_cast<char>(last.Data.size() >> 16);
  return out + last.Data;
}

// The loaders keep the ROM's tolerance of tape speed.
TEST_F(TapeLoadTest, LoadsFasterAndSlowerTapes) {
  const char* directives[] = {" OUTPUT_TZX \"t.tzx\", \"s\", \"\", $8000, 700, 1",
                              " OUTPUT_TZX \"t.tzx\", \"s\", \"\", $8000, 700, 3"};
  for (const char* d : directives) {
    for (double scale : {0.88, 1.12}) {
      SCOPED_TRACE(std::string(d) + " at " + std::to_string(scale));
      TLoadCase c = Program48(d);
      const std::string image = Assemble(c, "t.tzx");
      std::vector<TTapeBlockInfo> blocks;
      std::string error;
      ASSERT_TRUE(ReadTapeBlocks(image, blocks, error)) << error;
      TSpectrumTape zx(false);
      Load(c, image, zx, ScaledStream(image, blocks.back(), scale));
      ExpectLoaded(c, zx);
    }
  }
}

// The tape examples load and reach their programs.
TEST_F(TapeLoadTest, ExamplesLoad) {
  struct TRow {
    const char* Example;
    const char* Tape;
    bool b128K;
  };
  const TRow rows[] = {{"tape-mode1.asm", "tape-mode1.tzx", false},
                       {"tape-mode3.asm", "tape-mode3.tzx", true},
                       {"tape-mode4.asm", "tape-mode4.tzx", false}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Example);
    TRunResult r = RunSource(ReadFile(std::string(TEVO_SOURCE_DIR) + "/examples/" + row.Example));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    TLoadCase c;
    c.b128K = row.b128K;
    TSpectrumTape zx(row.b128K);
    Load(c, r.Written[row.Tape], zx);
    EXPECT_TRUE(bReached_);
    EXPECT_EQ(static_cast<uint8_t>(zx.Bank(5)[0]), 0xFF);  // the screen's first line
    if (row.b128K) {
      EXPECT_EQ(zx.Bank(1)[0], 3);
    }
  }
}

}  // namespace
}  // namespace tevo::test
