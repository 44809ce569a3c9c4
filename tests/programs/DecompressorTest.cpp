// The planted decompressors: their byte tables against the Z80 sources under
// z80/ assembled by tevo itself, and compressed blocks run in an emulated Z80
// from the work address until execution reaches the execution address.
#include <gtest/gtest.h>

#include <sstream>

#include "asm/compression/Compression.h"
#include "asm/compression/ExpandBorderUnit.h"
#include "asm/compression/ExpandUnit.h"
#include "harness/CompressRequest.h"
#include "harness/Context.h"
#include "harness/ByteCorpus.h"
#include "harness/Runner.h"
#include "harness/Z80Emu.h"

namespace tevo {
namespace {

using test::BytesEq;
using test::CompressRequest;
using test::TZ80Emu;
using test::TZ80Stop;

// Name -> value of a symbol file written with option $FF ("name  decimal").
std::map<std::string, long> ReadSymbols(const std::string& text) {
  std::map<std::string, long> sym;
  std::istringstream in(text);
  std::string name, value;
  while (in >> name >> value) sym[name] = std::stol(value);
  return sym;
}

TEST(Decompressor, TablesAreWhatTheZ80SourcesAssembleTo) {
  struct Case {
    const char* Name;
    const TExpandImage* Image;
  } cases[] = {{"ExpandUnit", &ExpandUnit}, {"ExpandBorderUnit", &ExpandBorderUnit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TTempDir dir;
    const std::string name = c.Name;
    dir.Write(name + ".asm", test::ReadFile(std::string(TEVO_SOURCE_DIR) + "/z80/" + name + ".asm"));
    ASSERT_EQ(test::RunTevoExe(dir.Path(), {name + ".asm"}), 0) << test::ReadFile(dir.Path() + "/.stderr");
    const std::string table(reinterpret_cast<const char*>(c.Image->Bytes), c.Image->Size);
    EXPECT_TRUE(BytesEq(test::ReadFile(dir.Path() + "/" + name + ".bin"), table));
    auto sym = ReadSymbols(test::ReadFile(dir.Path() + "/" + name + ".sym"));
    EXPECT_EQ(sym["StreamAt"], c.Image->StreamAt);
    EXPECT_EQ(sym["UnpackAt"], c.Image->UnpackAt);
    EXPECT_EQ(sym["ExecAt"], c.Image->ExecAt);
  }
}

// The literal bytes of a stream, in order: what the border decompressor shows.
std::vector<uint8_t> Literals(const std::vector<uint8_t>& s) {
  std::vector<uint8_t> lit;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == kRunMark) {
      i += 3;
    } else if (s[i] == kRefMark) {
      i += (s[i + 1] || s[i + 2]) ? 4 : 3;
    } else {
      lit.push_back(s[i++]);
    }
  }
  return lit;
}

class DecompressorRun : public ::testing::Test {
 protected:
  void SetUp() override { TEVO_REQUIRE_Z80EX(); }

  // Assembles nothing: stores the data into a fresh image as the final pass
  // would, compresses it as the pass driver does, and returns the 64K image.
  std::string CompressedImage(const std::string& data, const TCompressRequest& r) {
    std::ostringstream out, err;
    TAssembler ctx{out, err, "/tmp"};
    const uint32_t start = static_cast<uint32_t>(r.Param[cpStart]);
    for (size_t i = 0; i < data.size(); ++i)
      ctx.Machine.Image.Store(start + static_cast<uint32_t>(i), static_cast<uint8_t>(data[i]), true, 0, true, 0, 1);
    ctx.Compression.SetResultCell(r.Param[cpWork]);
    ctx.Compression.Compress(r);
    blockEnd_ = ctx.Compression.ResultCell();
    std::string image(0x10000, '\0');
    for (uint32_t a = 0; a < 0x10000; ++a) image[a] = static_cast<char>(ctx.Machine.Image.CellValue(a));
    return image;
  }

  int32_t blockEnd_ = 0;
};

TEST_F(DecompressorRun, UnpacksEveryKindOfDataInBothLayouts) {
  struct TData {
    const char* Name;
    std::string Bytes;
  } data[] = {
      {"random", test::RandomBytes(4096, 21)},
      {"runs", test::RunBytes(12000, 22)},
      {"repetitive", test::RepetitiveBytes(12000, 23)},
  };
  struct TLayout {
    const char* Name;
    int32_t Start, Work;
    uint8_t FirstOpcodes[2];  // DI, then JP (direct) or LD HL (relocating)
  } layouts[] = {
      {"direct", 0x8000, 0x5B00, {0xF3, 0xC3}},
      {"relocating (work address inside the range)", 0x6000, 0x6100, {0xF3, 0x21}},
  };
  for (int options : {0, 1}) {
    for (const auto& l : layouts) {
      for (const auto& d : data) {
        SCOPED_TRACE(std::string(options ? "border, " : "plain, ") + l.Name + ", " + d.Name);
        const int32_t end = l.Start + static_cast<int32_t>(d.Bytes.size());
        const int32_t exec = l.Start + 0x10;
        const std::string image = CompressedImage(d.Bytes, CompressRequest(l.Start, end, exec, l.Work, options));
        ASSERT_EQ(static_cast<uint8_t>(image[l.Work]), l.FirstOpcodes[0]);
        ASSERT_EQ(static_cast<uint8_t>(image[l.Work + 1]), l.FirstOpcodes[1]);
        ASSERT_NE(image.substr(l.Start, d.Bytes.size()), d.Bytes) << "the range was not cleared";

        TZ80Emu emu;
        emu.Load(0, image);
        test::TZ80RunLimits lim;
        lim.StopAt = exec;
        lim.MaxInstructions = 5'000'000;
        const auto r = emu.Run(static_cast<uint16_t>(l.Work), lim, 0xFF00);
        ASSERT_EQ(r.Stop, TZ80Stop::zsAddress) << "execution did not reach the execution address";
        EXPECT_TRUE(BytesEq(d.Bytes, emu.Read(static_cast<uint16_t>(l.Start), d.Bytes.size())));
        EXPECT_EQ(emu.Reg(test::TZ80Reg::IFF1), 0) << "interrupts are disabled";

        // The border shows bit 1 of every literal, and only with options bit 0.
        const std::vector<uint8_t> stream =
            PackBytes(reinterpret_cast<const uint8_t*>(d.Bytes.data()), d.Bytes.size(), static_cast<uint32_t>(l.Start));
        std::vector<uint8_t> border;
        for (const auto& w : emu.PortWrites()) {
          EXPECT_EQ(w.Port & 0xFF, 0xFE);
          border.push_back(w.Value);
        }
        std::vector<uint8_t> expected;
        if (options)
          for (uint8_t b : Literals(stream)) expected.push_back(b & 2);
        EXPECT_EQ(border, expected);
      }
    }
  }
}

TEST_F(DecompressorRun, AnAssembledProgramRunsToWhatItWasBeforeCompression) {
  // The example program, assembled once plainly and once compressed (plain
  // and border decompressor): the block, loaded at 0x5B00 and run, must leave
  // the plain program's bytes at 32768 and reach its start.
  std::string program = test::ReadFile(std::string(TEVO_SOURCE_DIR) + "/examples/compress.asm");
  const size_t cut = program.find("        TEVOCOMPRESS");
  ASSERT_NE(cut, std::string::npos);
  program.resize(cut);
  const test::TRunResult plain = test::RunSource(program + "        OUTPUT_BIN \"p.bin\", start, finish-start\n");
  ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
  const std::string original = plain.Written.at("p.bin");
  for (const char* options : {"0", "1"}) {
    SCOPED_TRACE(std::string("options ") + options);
    const test::TRunResult packed = test::RunSource(
        program + "        TEVOCOMPRESS start, finish, start, $5B00, " + options +
        "\nblockend:\n        OUTPUT_BIN \"c.bin\", $5B00, blockend-$5B00\n"
        "        OUTPUT_BIN \"range.bin\", start, finish-start\n");
    ASSERT_EQ(packed.ExitCode, 0) << packed.Err;
    EXPECT_EQ(packed.Written.at("range.bin"), std::string(original.size(), '\0')) << "the range is cleared";
    TZ80Emu emu;
    emu.Load(0x5B00, packed.Written.at("c.bin"));
    test::TZ80RunLimits lim;
    lim.StopAt = 0x8000;
    lim.MaxInstructions = 1'000'000;
    ASSERT_EQ(emu.Run(0x5B00, lim, 0xFF00).Stop, TZ80Stop::zsAddress);
    EXPECT_TRUE(BytesEq(original, emu.Read(0x8000, original.size())));
  }
}

TEST_F(DecompressorRun, ARangeUpToTheTopOfMemoryUnpacksOverItsOwnMovedStream) {
  // Random bytes, then zeros, up to 0xFFC0: the moved stream overlaps the
  // range, and the unpacking catches up with it only at its end.
  const std::string data = test::RandomBytes(0xFFC0 - 0x4000 - 38400, 9) + std::string(38400, '\0');
  const std::string image = CompressedImage(data, CompressRequest(0x4000, 0xFFC0, 0x4010, 0x4000, 0));
  ASSERT_EQ(static_cast<uint8_t>(image[0x4001]), 0x21) << "relocating layout";
  TZ80Emu emu;
  emu.Load(0, image);
  test::TZ80RunLimits lim;
  lim.StopAt = 0x4010;
  lim.MaxInstructions = 5'000'000;
  ASSERT_EQ(emu.Run(0x4000, lim, 0).Stop, TZ80Stop::zsAddress);
  EXPECT_TRUE(BytesEq(data, emu.Read(0x4000, data.size())));
  // The decompressor ended at 0xFFFF after the move.
  EXPECT_EQ(emu.Peek(0xFFFF), 0x21);
}

TEST_F(DecompressorRun, TheBlockTheCompressorRefusesWouldDestroyItself) {
  // Zeros first, then random bytes: the runs put the unpacking ahead of the
  // moved stream, so it overwrites stream bytes it has not read yet.
  const std::string data = std::string(38400, '\0') + test::RandomBytes(0xFFC0 - 0x4000 - 38400, 9);
  const TCompressRequest r = CompressRequest(0x4000, 0xFFC0, 0x4010, 0x4000, 0);
  const std::vector<uint8_t> stream =
      PackBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size(), 0x4000);
  const TCompressedBlock b = BuildBlock(stream, r);
  ASSERT_FALSE(b.bRunnable);
  // Planted anyway, by hand, it does not give the data back.
  TZ80Emu emu;
  emu.Load(0x4000, std::string(b.Bytes.begin(), b.Bytes.end()));
  test::TZ80RunLimits lim;
  lim.StopAt = 0x4010;
  lim.MaxInstructions = 2'000'000;
  const auto run = emu.Run(0x4000, lim, 0);
  EXPECT_FALSE(run.Stop == TZ80Stop::zsAddress && emu.Read(0x4000, data.size()) == data);
  // And the compressor leaves such a range as it was.
  const std::string image = CompressedImage(data, r);
  EXPECT_EQ(image.substr(0x4000, data.size()), data);
}

// Code after TEVOCOMPRESS continues behind the block. With the work address
// inside the range that is inside the range too, where the code would be
// packed as range data and unpacked over: it is refused there, and code that
// an ORG puts elsewhere (also the range itself, after the statement) is not.
TEST_F(DecompressorRun, CodeAfterTheStatementIsNeverPackedAsRangeData) {
  const std::string range = " ORG $8000\nstart: DS 1000, $55\nfinish:\n";
  const std::string compress = " TEVOCOMPRESS start, finish, $1234, $8100\n";
  const std::string output = " OUTPUT_BIN \"img.bin\", $4000, $C000\n";
  const struct {
    const char* Name;
    std::string Source;
    const char* Error;  // nullptr: assembles and unpacks to 1000 x $55 with `after` kept
  } cases[] = {
      {"behind the block, inside the range", range + compress + "after: DB 1,2,3\n" + output,
       "main.asm:    5  : error: Address Error\n"},
      {"moved out by an ORG", range + compress + " ORG $9000\nafter: DB 1,2,3\n" + output, nullptr},
      {"the range after the statement", compress + range + " ORG $9000\nafter: DB 1,2,3\n" + output, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const test::TRunResult run = test::RunSource(c.Source);
    if (c.Error) {
      EXPECT_EQ(run.ExitCode, 1);
      EXPECT_NE(run.Err.find(c.Error), std::string::npos) << run.Err;
      continue;
    }
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string& image = run.Written.at("img.bin");
    TZ80Emu emu;
    emu.Load(0x4000, image);
    test::TZ80RunLimits lim;
    lim.StopAt = 0x1234;
    lim.MaxInstructions = 1'000'000;
    ASSERT_EQ(emu.Run(0x8100, lim, 0x7000).Stop, TZ80Stop::zsAddress);
    EXPECT_TRUE(BytesEq(std::string(1000, '\x55'), emu.Read(0x8000, 1000)));
    EXPECT_TRUE(BytesEq("\x01\x02\x03", emu.Read(0x9000, 3)));
  }
}

}  // namespace
}  // namespace tevo
