// The compressor: stream items, the match search against the plain scan,
// the block layouts and their run-time check, the image rewrite with its cell
// marks. Whole runs of TEVOCOMPRESS: tests/programs/CompressionRunTest.cpp.
#include <gtest/gtest.h>

#include <sstream>

#include "asm/compression/Compression.h"
#include "asm/compression/ExpandBorderUnit.h"
#include "asm/compression/ExpandUnit.h"
#include "harness/CompressRequest.h"
#include "harness/Context.h"
#include "harness/ByteCorpus.h"
#include "harness/Runner.h"
#include "harness/Z80Forms.h"

namespace tevo {
namespace {

using test::BytesEq;
using test::CompressRequest;
using test::HexToBytes;
using test::RandomBytes;
using test::Repeat;
using test::RepetitiveBytes;

// The stream and block functions work on byte vectors while the literals and BytesEq work on
// strings, so these two convert between them. Both copy by iterator range, so zero bytes survive.
std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The base is the address the first byte of data is taken to lie at. Back-references in the stream
// hold absolute addresses, so the same data packs to different bytes at another base: offset 3 is
// written as 03 80 at 0x8000 and as 03 90 at 0x9000.
std::string Pack(const std::string& data, uint32_t base = 0x8000, TMatchSearch s = msHashChains) {
  return Str(PackBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size(), base, s));
}

// The streams use three items besides plain literals: AA value count is a run, AB low high length
// copies bytes already unpacked, and AB 00 00 ends the stream. A count or length of 0 stands for
// 256. For 1000 equal bytes that gives three full runs, 768 bytes, and a last one of 0xE8 = 232.
TEST(CompressionStream, Items) {
  struct Case {
    const char* Name;
    // The bytes to pack. In the case with the overlapping match they are 23 bytes: five go out as
    // literals, and a reference to offset 3 with length 0x12 = 18 makes the rest, reading bytes
    // that the same copy has just written.
    std::string Data;
    // Decides whether offset 0 can be referenced at all. At base 0 such a reference would begin AB
    // 00 00, the same as the end item, so that case expects literals although an equal match is
    // packed at 0x8000.
    uint32_t Base;
    const char* Stream;
  } cases[] = {
      {"1000 equal bytes: runs of 256 written with count 0", std::string(1000, '\x07'), 0x8000,
       "AA 07 00 AA 07 00 AA 07 00 AA 07 E8 AB 00 00"},
      {"01 02 five times: a back-reference to the start of length 8", Repeat("\x01\x02", 5), 0x8000,
       "01 02 AB 00 80 08 AB 00 00"},
      {"a literal 0xAA is a run of one", "\x01\xAA\x02", 0x8000, "01 AA AA 01 02 AB 00 00"},
      {"a literal 0xAB is a run of one", "\xAB", 0x8000, "AA AB 01 AB 00 00"},
      {"runs of up to 3 are literals, 4 is a run", "\x05\x05\x05\x06\x06\x06\x06", 0x8000,
       "05 05 05 AA 06 04 AB 00 00"},
      {"257 equal bytes: a full run and one literal", std::string(257, '\x09'), 0x8000, "AA 09 00 09 AB 00 00"},
      {"a run of 0xAA is split like any run", std::string(258, '\xAA'), 0x8000, "AA AA 00 AA AA 02 AB 00 00"},
      {"a 4-byte match is not worth a back-reference", "\x01\x02\x03\x04\x09\x01\x02\x03\x04", 0x8000,
       "01 02 03 04 09 01 02 03 04 AB 00 00"},
      {"a 5-byte match is", "\x01\x02\x03\x04\x05\x09\x01\x02\x03\x04\x05", 0x8000,
       "01 02 03 04 05 09 AB 00 80 05 AB 00 00"},
      {"the earliest of equally long matches wins", "\x01\x02\x03\x04\x05\x09\x01\x02\x03\x04\x05\x08\x01\x02\x03\x04\x05",
       0x8000, "01 02 03 04 05 09 AB 00 80 05 08 AB 00 80 05 AB 00 00"},
      {"the longer match wins over the earlier one",
       "\x01\x02\x03\x04\x05\x09\x01\x02\x03\x04\x05\x06\x08\x01\x02\x03\x04\x05\x06", 0x8000,
       "01 02 03 04 05 09 AB 00 80 05 06 08 AB 06 80 06 AB 00 00"},
      {"matches are searched only where a run ends", "\x03\x03\x01\x02\x03\x04\x05\x03\x03\x01\x02\x03\x04\x05",
       0x8000, "03 03 01 02 03 04 05 AB 00 80 07 AB 00 00"},
      {"a match may not run past the end", "\x11\x12\x13\x14\x15\x16\x11\x12\x13\x14\x15", 0x8000,
       "11 12 13 14 15 16 AB 00 80 05 AB 00 00"},
      {"a match overlapping its own output", "\x01\x02\x03" + Repeat("\x04\x05", 10), 0x9000,
       "01 02 03 04 05 AB 03 90 12 AB 00 00"},
      {"an empty range is the end item", "", 0x8000, "AB 00 00"},
      {"a match at the start of the range", "\x01\x02\x03\x04\x05\x07\x01\x02\x03\x04\x05", 0x8000,
       "01 02 03 04 05 07 AB 00 80 05 AB 00 00"},
      {"but no back-reference to address 0, which would read as the end",
       "\x01\x02\x03\x04\x05\x07\x01\x02\x03\x04\x05", 0, "01 02 03 04 05 07 01 02 03 04 05 AB 00 00"},
  };
  // Both searches are held to the same literal stream, so a change to the rules for choosing a
  // match has to be made in both of them.
  for (const auto& c : cases) {
    EXPECT_TRUE(BytesEq(HexToBytes(c.Stream), Pack(c.Data, c.Base))) << c.Name;
    EXPECT_TRUE(BytesEq(HexToBytes(c.Stream), Pack(c.Data, c.Base, msPlainScan))) << c.Name;
  }
}

// The length byte can express at most 256, so long periodic data needs several references. The
// expected stream adds up as 7 literals + 256 + 1 + 256 + 1 + 179 = 700 bytes, with 179 written as
// B3.
TEST(CompressionStream, MatchesAreCappedAt256) {
  const std::string pattern = "\x01\x02\x03\x04\x05\x06\x07";
  const std::string data = Repeat(pattern, 100);  // 700 bytes
  // 01..07 and a back-reference of 256 to the start; the next byte (05)
  // starts a run, so the next search is at the 06 after it, whose earliest
  // match is at offset 5; then 03 and the rest, 179 bytes, from offset 3.
  EXPECT_TRUE(BytesEq(HexToBytes("01 02 03 04 05 06 07 AB 00 80 00 05 AB 05 80 00 03 AB 03 80 B3 AB 00 00"),
                      Pack(data)));
}

// The plain scan serves as the reference for the faster hash chains. The streams must be identical
// byte for byte, not merely unpack to the same data, so ties between equally long matches have to
// be resolved alike too.
TEST(CompressionStream, HashChainsGiveThePlainScansStream) {
  struct Case {
    const char* Name;
    std::string Data;
  } cases[] = {
      {"random bytes", RandomBytes(6000, 1)},
      {"random over four values", RandomBytes(6000, 2, 4)},
      {"random over two values", RandomBytes(4000, 3, 2)},
      {"repetitive with mutations", RepetitiveBytes(8000, 4)},
      {"repetitive, another seed", RepetitiveBytes(8000, 5)},
      {"a short period", Repeat("\x10\x20\x30", 2000)},
      {"runs", test::RunBytes(8000, 7)},
      {"markers only", RandomBytes(3000, 6, 2) + std::string(300, '\xAB')},
  };
  // The loop takes the cases by non-const reference because the marker case is rewritten in place
  // before packing.
  for (auto& c : cases) {
    // In the marker case nonzero bytes become 0xAA and zero bytes 0xAB, so the data consists of
    // the two values that the stream itself uses as marks. The appended tail of 300 bytes is
    // nonzero and turns into one long stretch of 0xAA, which is longer than a single run item can
    // hold.
    for (char& ch : c.Data)
      if (std::string(c.Name) == "markers only") ch = static_cast<char>(ch ? 0xAA : 0xAB);
    const std::string fast = Pack(c.Data, 0x4000), plain = Pack(c.Data, 0x4000, msPlainScan);
    EXPECT_TRUE(BytesEq(plain, fast)) << c.Name;
    // The end item alone takes three bytes, so this rules out two searches agreeing merely because
    // neither packed anything.
    EXPECT_GT(fast.size(), 3u) << c.Name;
  }
}

// ---- Blocks.

std::string Patched(const TExpandImage& x, uint16_t stream, uint16_t start, uint16_t exec) {
  // Builds the decompressor as it should appear in a finished block: a copy of the assembled image
  // with three address words filled in, namely where the stream lies, where unpacking starts and
  // where to jump afterwards. The offsets of those words come from the image, so the tests hold
  // for either unit.
  std::string b(reinterpret_cast<const char*>(x.Bytes), x.Size);
  // Writes the low byte first, the order in which the Z80 reads a 16-bit operand.
  auto put = [&](uint32_t at, uint16_t w) {
    b[at] = static_cast<char>(w & 0xFF);
    b[at + 1] = static_cast<char>(w >> 8);
  };
  put(x.StreamAt, stream);
  put(x.UnpackAt, start);
  put(x.ExecAt, exec);
  return b;
}

// The work address 0x5B00 lies well away from the range, so the block can unpack from where it
// stands. It begins with four bytes of DI and JP, then the stream, then the decompressor.
TEST(CompressionBlock, DirectLayout) {
  const std::vector<uint8_t> stream = Bytes(HexToBytes("01 02 AB 00 80 08 AB 00 00"));
  // The arguments are the range start, the first address after the range, the address to run
  // afterwards and the work address. The start 0x8000 and the run address 0x8001 differ so that
  // swapping the two words would show.
  const TCompressedBlock b = BuildBlock(stream, CompressRequest(0x8000, 0x800A, 0x8001, 0x5B00));
  EXPECT_EQ(b.Layout, blDirect);
  EXPECT_TRUE(b.bRunnable);
  // An offset within the block, not an address: 4 bytes of jump and 9 of stream give 13, hence the
  // jump target 0x5B0D in the expected bytes.
  EXPECT_EQ(b.DecompressorAt, 4u + 9u);
  // DI; JP 0x5B00+4+9; the stream; the decompressor with stream 0x5B04.
  const std::string expected = HexToBytes("F3 C3 0D 5B") + Str(stream) + Patched(ExpandUnit, 0x5B04, 0x8000, 0x8001);
  EXPECT_TRUE(BytesEq(expected, Str(b.Bytes)));
}

// When the block sits inside the range it would be overwritten while unpacking. It therefore
// starts with a 15-byte mover that copies the stream and the decompressor to the top of memory and
// jumps there.
TEST(CompressionBlock, RelocatingLayoutWhenTheWorkAddressLiesInTheRange) {
  const std::vector<uint8_t> stream = Bytes(HexToBytes("01 02 AB 00 80 08 AB 00 00"));
  // The option value picks the unit, and the units may differ in size, so the lengths and
  // addresses below are computed from the chosen image instead of being written out.
  for (int options : {0, 1}) {
    const TExpandImage& x = options ? ExpandBorderUnit : ExpandUnit;
    const TCompressedBlock b = BuildBlock(stream, CompressRequest(0x8000, 0x9000, 0x8000, 0x8100, options));
    EXPECT_EQ(b.Layout, blRelocating);
    EXPECT_TRUE(b.bRunnable);
    // The moved part is the 9 stream bytes followed by the decompressor. Subtracting only the
    // decompressor's size from 0x10000 gives its own new start, which is the mover's jump target.
    const uint16_t length = static_cast<uint16_t>(9 + x.Size), codeAt = static_cast<uint16_t>(0x10000 - x.Size);
    // The mover uses LDDR, which copies downwards from the last byte, so HL has to start at the
    // end of the block: 15 bytes of mover plus the moved length, minus one. Copying from the top
    // keeps the source intact when it overlaps a higher destination.
    const uint16_t last = static_cast<uint16_t>(0x8100 + 15 + length - 1);
    // In order: DI, LD HL with the last source byte, LD DE,0xFFFF, LD BC with the length, LDDR,
    // and JP. The zero words are placeholders that the next three lines fill, low byte first.
    std::string mover = HexToBytes("F3 21 00 00 11 FF FF 01 00 00 ED B8 C3 00 00");
    mover[2] = static_cast<char>(last & 0xFF), mover[3] = static_cast<char>(last >> 8);
    mover[8] = static_cast<char>(length & 0xFF), mover[9] = static_cast<char>(length >> 8);
    mover[13] = static_cast<char>(codeAt & 0xFF), mover[14] = static_cast<char>(codeAt >> 8);
    // After the move the decompressor ends at 0xFFFF and the stream sits just below it.
    const std::string expected = mover + Str(stream) + Patched(x, static_cast<uint16_t>(codeAt - 9), 0x8000, 0x8000);
    EXPECT_TRUE(BytesEq(expected, Str(b.Bytes))) << "options " << options;
    EXPECT_EQ(b.DecompressorAt, 15u + 9u);
  }
}

// Layout and runnability are separate answers: a block can get a layout and still be unable to
// run, because the unpacking would overwrite stream bytes not yet read or because the block does
// not fit below 0x10000.
TEST(CompressionBlock, LayoutChoiceAndRunnability) {
  // Six bytes that unpack to three, so the writing stays behind the reading even when the block
  // lies in the range. In the touching case the range starts at 0x5B00 + 57 + 15 + 6 = 0x5B4E.
  const std::vector<uint8_t> small = Bytes(HexToBytes("01 02 03 AB 00 00"));
  // 20 runs of 256: 5120 bytes out of 63 read.
  std::vector<uint8_t> runs;
  // A run item reads 3 bytes and writes 256, so the writing gains 253 bytes on the reading with
  // each one. That is what makes a direct block inside its own range destroy itself.
  for (int i = 0; i < 20; ++i) runs.insert(runs.end(), {kRunMark, 0x55, 0});
  runs.insert(runs.end(), {kRefMark, 0, 0});
  // 38400 zero bytes, then random ones up to 0xFFC0: the runs put the
  // unpacking ahead of the moved stream's reading.
  std::string tricky = std::string(38400, '\0') + RandomBytes(0xFFC0 - 0x4000 - 38400, 9);
  const std::vector<uint8_t> overtaken = Bytes(Pack(tricky, 0x4000));
  // The same two parts in the opposite order. Literals move reading and writing on together, and
  // the 150 zero runs, 150 * 256 = 38400, come when little of the stream is left to be
  // overwritten.
  std::string gentle = RandomBytes(0xFFC0 - 0x4000 - 38400, 9) + std::string(38400, '\0');
  const std::vector<uint8_t> inPlace = Bytes(Pack(gentle, 0x4000));
  struct Case {
    const char* Name;
    // A pointer, so that several cases can share one stream; the vectors above outlive the table.
    const std::vector<uint8_t>* Stream;
    TCompressRequest R;
    TBlockLayout Layout;
    bool bRunnable;
  } cases[] = {
      {"block below the range", &small, CompressRequest(0x8000, 0x9000, 0, 0x5B00), blDirect, true},
      {"block just touching the range start counts as overlapping", &small,
       CompressRequest(0x5B00 + 57 + 15 + 6, 0x9000, 0, 0x5B00), blRelocating, true},
      {"block after the range", &small, CompressRequest(0x6000, 0x7000, 0, 0x7000), blDirect, true},
      {"no room at the top: direct, and the unpacking would overwrite the stream", &runs,
       CompressRequest(0x5B00, 0xFFC8, 0, 0x5B00), blDirect, false},
      {"a range ending at 0x10000 - 57 leaves no room either", &runs, CompressRequest(0x5B00, 0x10000 - 57, 0, 0x5B00),
       blDirect, false},
      {"unpacking into the block in place is fine while it stays behind the reading", &small,
       CompressRequest(0x5B00, 0xFFC7, 0, 0x5B00), blDirect, true},
      {"a block past 0xFFFF cannot be written", &small, CompressRequest(0x8000, 0x9000, 0, 0xFFE0), blDirect, false},
      {"a moved stream the unpacking would overtake", &overtaken, CompressRequest(0x4000, 0xFFC0, 0, 0x4000),
       blRelocating, false},
      {"a moved stream the unpacking reaches only at the end", &inPlace, CompressRequest(0x4000, 0xFFC0, 0, 0x4000),
       blRelocating, true},
  };
  for (const auto& c : cases) {
    const TCompressedBlock b = BuildBlock(*c.Stream, c.R);
    EXPECT_EQ(b.Layout, c.Layout) << c.Name;
    EXPECT_EQ(b.bRunnable, c.bRunnable) << c.Name;
  }
}

// ---- The image rewrite.

class CompressionImageTest : public ::testing::Test {
 protected:
  // Puts bytes into the machine image through Store, the way the tests set up a program to
  // compress. Cells filled like this count as used data and not as code, which the mark checks
  // below build on.
  void Fill(uint32_t at, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
      ctx.Machine.Image.Store(at + static_cast<uint32_t>(i), static_cast<uint8_t>(bytes[i]), false, 0, false, 0, 1);
  }
  std::string Read(uint32_t at, size_t n) const {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(ctx.Machine.Image.CellValue(at + static_cast<uint32_t>(i)));
    return s;
  }
  // Declared before the assembler, which is constructed with these streams and must not outlive
  // them; members are destroyed in reverse order of declaration.
  std::ostringstream out, err;
  TAssembler ctx{out, err, "/tmp"};
};

TEST_F(CompressionImageTest, ClearsTheRangeWritesTheBlockAndMarksTheCells) {
  const std::string data = Repeat("\x01\x02", 5);
  Fill(0x8000, data + "\x33");  // and one cell after the range
  // The result cell is set to the work address beforehand; after the compression it has to point
  // just past the block.
  ctx.Compression.SetResultCell(0x5B00);
  ctx.Compression.Compress(CompressRequest(0x8000, 0x800A, 0x8000, 0x5B00));
  const std::string stream = HexToBytes("01 02 AB 00 80 08 AB 00 00");
  const std::string block = HexToBytes("F3 C3 0D 5B") + stream + Patched(ExpandUnit, 0x5B04, 0x8000, 0x8000);
  EXPECT_TRUE(BytesEq(block, Read(0x5B00, block.size())));
  EXPECT_TRUE(BytesEq(std::string(10, '\0'), Read(0x8000, 10)));
  EXPECT_EQ(ctx.Compression.ResultCell(), static_cast<int32_t>(0x5B00 + block.size()));
  const TMemoryImage& im = ctx.Machine.Image;
  // The block is 4 bytes of jump, 9 of stream and the decompressor, so this is 0x5B0C, the last
  // stream byte, one cell before the decompressor.
  const uint32_t codeFrom = 0x5B00 + 4 + static_cast<uint32_t>(stream.size()) - 1;
  for (uint32_t a = 0x5B00; a < 0x5B00 + block.size(); ++a) {
    EXPECT_TRUE(im.CellReadable(a));
    EXPECT_FALSE(im.CellUsed(a)) << "used is not changed";
  }
  // The first 16 cells, and the decompressor with the cell before it, are code;
  // stream cells between them keep what they had (code, as cleared).
  for (uint32_t a = codeFrom; a < 0x5B00 + block.size(); ++a) EXPECT_TRUE(im.CellCode(a));
  // The range is zeroed but will be written again when the block unpacks, so its cells have to be
  // writable and stay used.
  for (uint32_t a = 0x8000; a < 0x800A; ++a) {
    EXPECT_TRUE(im.CellWritable(a));
    EXPECT_TRUE(im.CellUsed(a));
    EXPECT_FALSE(im.CellCode(a)) << "the range keeps its data mark";
  }
  EXPECT_FALSE(im.CellWritable(0x800A)) << "nothing past the range";
}

// Only 16 cells remain between 0xFFF0 and the end of memory, too few for a block. The request must
// then change nothing: the range keeps its bytes, and the cell at 0x10000 shows that no part of
// the block spilled over.
TEST_F(CompressionImageTest, ABlockThatCannotRunLeavesTheImageAlone) {
  const std::string data = RandomBytes(0x100, 7);
  Fill(0xFF00, data);
  ctx.Compression.SetResultCell(0xFFF0);
  ctx.Compression.Compress(CompressRequest(0xFF00, 0x10000, 0xFF00, 0xFFF0));
  EXPECT_TRUE(BytesEq(data, Read(0xFF00, 0x100)));
  EXPECT_EQ(ctx.Machine.Image.CellValue(0x10000), 0);
}

}  // namespace
}  // namespace tevo
