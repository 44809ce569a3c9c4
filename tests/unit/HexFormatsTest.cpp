// The plain text formats: exact Intel HEX, S-record, db, dh and dump text,
// and srec_cat reading every Intel HEX and S-record file the dispatcher
// writes back into the same bytes as the binary of the same range.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "asm/image/Machine.h"
#include "harness/Context.h"
#include "harness/Host.h"
#include "harness/Runner.h"
#include "output/Dispatcher.h"
#include "output/OutputDirectives.h"
#include "output/plain/PlainFormats.h"

namespace tevo {
namespace {

// The cast narrows each int to a char, so byte values of 0x80 and above, such as 0xAA, can stand
// in the braces as plain integers.
std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

// Byte i is first + i, and the cast keeps only its low eight bits, so the count runs on past 0xFF:
// Counting(4, 0xFE) gives FE FF 00 01.
std::string Counting(size_t n, int first = 1) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(first + static_cast<int>(i));
  return s;
}

// Only the first record is shortened, to end at the next multiple of Width; the later ones start
// on a multiple. With 20 bytes from 0x8008 and width 16, the first takes 8 bytes up to 0x8010 and
// the second the other 12.
TEST(HexFormats, RecordSplitting) {
  struct TCase {
    uint32_t Start, Length, Width;
    std::vector<std::pair<uint32_t, uint32_t>> Records;  // address, count
  } cases[] = {
      {0x8008, 20, 16, {{0x8008, 8}, {0x8010, 12}}},
      {0x8000, 32, 16, {{0x8000, 16}, {0x8010, 16}}},
      {0x8003, 5, 16, {{0x8003, 5}}},
      {0x8010, 80, 32, {{0x8010, 16}, {0x8020, 32}, {0x8040, 32}}},
      {0x8000, 0, 16, {}},
      {0xFFFFFFF8u, 16, 16, {{0xFFFFFFF8u, 8}, {0, 8}}},  // wraps without faulting
  };
  for (const TCase& c : cases) {
    std::vector<std::pair<uint32_t, uint32_t>> got;
    uint32_t expectOffset = 0;
    // The offset handed to the callback must equal the sum of the earlier counts. This shows that
    // no data byte is skipped or repeated, even in the case where the address itself wraps to 0.
    SplitRecords(c.Start, c.Length, c.Width, [&](uint32_t a, uint32_t off, uint32_t n) {
      EXPECT_EQ(off, expectOffset);
      expectOffset += n;
      got.emplace_back(a, n);
    });
    EXPECT_EQ(got, c.Records) << std::hex << c.Start;
  }
}

TEST(HexFormats, IntelHex) {
  // The extended address record comes first even when the upper half of the address is zero. A
  // record's last byte makes the sum of all its bytes zero: 02 + 04 is 06, hence FA, and 08 + 80 +
  // 08 plus the data 1 to 8 ($24) is B4, hence 4C.
  EXPECT_EQ(IntelHexText(0x8008, Counting(20)),
            ":020000040000FA\r\n"
            ":0880080001020304050607084C\r\n"
            ":0C8010000" "90A0B0C0D0E0F1011121314" "B6\r\n"
            ":00000001FF\r\n");
  // A second extended address record before the record at $10000.
  EXPECT_EQ(IntelHexText(0xFFF8, std::string(16, '\0')),
            ":020000040000FA\r\n"
            ":08FFF8000000000000000000" "01\r\n"
            ":020000040001F9\r\n"
            ":080000000000000000000000F8\r\n"
            ":00000001FF\r\n");
  // Without data the upper address half ($0012) is still written, followed directly by the end
  // record.
  EXPECT_EQ(IntelHexText(0x123456, ""), ":020000040012E8\r\n:00000001FF\r\n");
}

TEST(HexFormats, SRecordsChooseAddressSizeByEnd) {
  // The address of the last byte picks one record type for the whole file. One byte at $FFFF still
  // fits S1 with S9; a second byte lies at $10000, so even the record at $FFFF becomes S2, and the
  // end record S8.
  EXPECT_EQ(SRecordText(0xFFFF, Bytes({0xAA})), "S00600004844521B\r\nS104FFFFAA53\r\nS9030000FC\r\n");
  EXPECT_EQ(SRecordText(0xFFFF, Bytes({0xAA, 0x55})),
            "S00600004844521B\r\nS20500FFFFAA52\r\nS20501000055A4\r\nS804000000FB\r\n");
  EXPECT_EQ(SRecordText(0xFFFFFF, Bytes({0x01, 0x02})),
            "S00600004844521B\r\nS30600FFFFFF01FB\r\nS306010000000" "2F6\r\nS70500000000FA\r\n");
  EXPECT_EQ(SRecordText(0x8000, ""), "S00600004844521B\r\nS9030000FC\r\n");
}

TEST(HexFormats, DbAndDhListings) {
  const std::string ind(16, ' ');
  // Lines break at multiples of 16, so two bytes fill the line at $800E and the rest start a new
  // one at $8010.
  EXPECT_EQ(DbListingText(0x800E, Counting(4, 0xFE)),
            ind + "org $00800E\r\n\r\n" + ind + "db $FE,$FF ; 00800E\r\n" + ind + "db $00,$01 ; 008010\r\n");
  auto rep = [](const std::string& t, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += t;
    return r;
  };
  // The first line again stops at a multiple of the width: 16 bytes from $8010 to $8020, then two
  // lines of 32. Each byte takes two digits.
  EXPECT_EQ(DhListingText(0x8010, std::string(80, '\x5A'), 32),
            ind + "org $008010\r\n\r\n" + ind + "dh \"" + rep("5A", 16) + "\"\r\n" + ind + "dh \"" +
                rep("5A", 32) + "\"\r\n" + ind + "dh \"" + rep("5A", 32) + "\"\r\n");
  // Width 0 counts as 16, above 1024 as 1024.
  EXPECT_EQ(DhListingText(0, std::string(17, '\0'), 0),
            ind + "org $000000\r\n\r\n" + ind + "dh \"" + std::string(32, '0') + "\"\r\n" + ind + "dh \"00\"\r\n");
  // The quotes at both ends of the searched text pin the line to exactly 2048 digits, which is
  // 1024 bytes; byte 1025 falls on the next line.
  std::string wide = DhListingText(0, std::string(1025, '\0'), 5000);
  EXPECT_NE(wide.find(std::string("\"") + std::string(2048, '0') + "\"\r\n" + ind + "dh \"00\"\r\n"), std::string::npos);
}

// The third argument is the number of address digits and the fourth the bytes per line. Zero
// digits drop the address column, a number too small for the address widens to fit it, and zero
// bytes per line act as one.
TEST(HexFormats, HexDump) {
  EXPECT_EQ(HexDumpText(0x8000, Counting(5), 4, 2), "8000 01 02\r\n8002 03 04\r\n8004 05\r\n");
  EXPECT_EQ(HexDumpText(0x1234, Counting(2), 2, 16), "1234 01 02\r\n");  // at least 2 digits
  EXPECT_EQ(HexDumpText(0x5, Counting(3), 0, 16), "01 02 03\r\n");
  EXPECT_EQ(HexDumpText(0x5, Counting(2), 3, 0), "005 01\r\n006 02\r\n");
  EXPECT_EQ(HexDumpText(0x5, Counting(2), 0, 1), "01\r\n02\r\n");
  EXPECT_EQ(HexDumpText(0, "", 4, 16), "");
}

// A CR LF pair counts as one line end, while a lone CR or LF becomes a pair. Empty lines are kept,
// and a last line without an end gets one.
TEST(HexFormats, TextFile) {
  EXPECT_EQ(TextFileText("a\r\nb\r\n"), "a\r\nb\r\n");
  EXPECT_EQ(TextFileText("a\rb\nc"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(TextFileText("a\n\nb"), "a\r\n\r\nb\r\n");
}

// --- srec_cat as the oracle ---

bool HaveSrecord() { return std::system("command -v srec_cat >/dev/null 2>&1 && command -v srec_info >/dev/null 2>&1") == 0; }

int Shell(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

TEST(HexFormatsOracle, SrecCatReadsBackEveryFile) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("the oracle srecord (srec_cat, srec_info)");
#else
  ASSERT_TRUE(HaveSrecord()) << "srec_cat/srec_info not found: install the Debian package srecord";
  test::TTempDir dir;
  std::ostringstream out, err;
  TAssembler ctx{out, err, dir.Path()};
  TOutputTable table;
  // The recorder and the dispatcher share the table: the output calls below only enter requests in
  // it, and the files are read back only after Dispatch.
  TOutputDirectives rec{ctx.OutputDirectivesEnv, table};
  TOutputDispatcher dispatch{ctx.WriterEnv, table};
  ctx.MachineModel = mmMSX;  // flat: every address below the discard cell is itself
  ctx.Pass.bFinalPass = true;
  ctx.Machine.BeginPass();
  // A fixed seed gives the same memory image in every run, and unsigned arithmetic may wrap
  // without harm. The bytes come from bits 16 to 23 because the low bits of such a generator
  // repeat after short periods.
  uint32_t x = 12345;
  for (int32_t a = 0; a < 0x238000; a += 7) {
    x = x * 1103515245u + 12345u;
    ctx.Machine.StoreCell(a, static_cast<uint8_t>(x >> 16), false, 0, true);
  }
  // The ranges cover unaligned starts and crossings of 64K boundaries. The one at 0xFFFFF8 passes
  // the 24-bit limit, where S-records need four address bytes.
  struct TRange {
    uint32_t Start, Length;
  } ranges[] = {{0x8008, 20}, {0, 0x10000}, {0xFFF8, 0x48}, {0x1FFF3, 0x100}, {0x1FFFF0, 0x40},
                {0xFFFFF8, 16}, {0x230000, 0x9000}};
  // (An empty range is checked by its exact text: srec_cat refuses a file without data.)
  for (size_t i = 0; i < std::size(ranges); ++i) {
    const std::string n = std::to_string(i);
    const auto [s, l] = ranges[i];
    rec.OutputBin(n + ".bin", static_cast<int32_t>(s), static_cast<int32_t>(l), std::nullopt);
    rec.OutputRange(ftIntelHex, n + ".hex", static_cast<int32_t>(s), static_cast<int32_t>(l));
    rec.OutputRange(ftSrecHex, n + ".s", static_cast<int32_t>(s), static_cast<int32_t>(l));
  }
  dispatch.Dispatch();
  for (size_t i = 0; i < std::size(ranges); ++i) {
    const std::string p = dir.Path() + "/" + std::to_string(i);
    char offset[32];
    // A negative offset moves the first record to address 0; otherwise the binary that srec_cat
    // writes would begin with filler up to the start of the range.
    std::snprintf(offset, sizeof offset, "-0x%X", ranges[i].Start);
    const std::string bin = test::ReadFile(p + ".bin");
    ASSERT_EQ(bin.size(), ranges[i].Length);
    for (const char* fmt : {"-Intel", "-Motorola"}) {
      const std::string file = p + (fmt[1] == 'I' ? ".hex" : ".s");
      EXPECT_EQ(Shell("srec_info '" + file + "' " + fmt), 0) << file;
      // This must stop the test on failure: both formats write the same .back file, so going on
      // could compare the copy left by the other format.
      ASSERT_EQ(Shell("srec_cat '" + file + "' " + fmt + " -offset " + offset + " -o '" + p + ".back' -Binary"), 0)
          << file;
      EXPECT_TRUE(test::BytesEq(bin, test::ReadFile(p + ".back"))) << file;
    }
  }
  // The oracle does catch a bad checksum.
  std::string bad = test::ReadFile(dir.Path() + "/0.hex");
  // The match is the end of the first record, and 12 characters on lies the low digit of the
  // second record's first data byte, after the colon, count, address and type. Changing it while
  // keeping the old checksum makes the record wrong.
  bad[bad.find("\r\n:") + 12] ^= 1;
  dir.Write("bad.hex", bad);
  EXPECT_NE(Shell("srec_info '" + dir.Path() + "/bad.hex' -Intel"), 0);
#endif
}

}  // namespace
}  // namespace tevo
