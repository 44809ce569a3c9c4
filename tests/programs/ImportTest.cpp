// Imports: IMPORT_BIN and IMPORT_COMPARISON ranges and placement, the data-file
// name rule, IMPORT_HEX in every record format (checked against files that
// srec_cat writes), the hex line decoder, and IMPORT_CPM through a drive made
// by a first run.
#include <gtest/gtest.h>

#include <random>

#include "asm/directives/HexRecords.h"
#include "harness/Oracle.h"
#include "harness/PassFixture.h"
#include "harness/Runner.h"

namespace tevo::test {
namespace {

const std::string kTen = "0123456789";

std::string Bytes(const TMachine& m, int32_t a, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(m.ReadByte(a + i)));
  return s;
}

TEST(ImportBin, PlacementAndRanges) {
  const TRunResult r = RunTevo({{"main.asm",
                                 " ORG 0x8000\n IMPORT_BIN \"ten.bin\"\nafter:\n"
                                 " IMPORT_BIN \"ten.bin\", 0xC000\n IMPORT_BIN \"ten.bin\", 0xC010, 2, 4\n"
                                 " IMPORT_BIN \"ten.bin\", 0xC020, 100, 8\n"
                                 " TEVOASSERT after = 0x800A\n TEVOASSERT $ = 0x800A\n"
                                 " OUTPUT_BIN \"a.bin\", 0x8000, 10\n OUTPUT_BIN \"b.bin\", 0xC000, 0x22\n"},
                                {"ten.bin", kTen}});
  ASSERT_EQ(0, r.ExitCode) << r.Err;
  EXPECT_TRUE(BytesEq(kTen, r.Written.at("a.bin")));
  EXPECT_TRUE(BytesEq(kTen + std::string(6, '\0') + "45" + std::string(14, '\0') + "89", r.Written.at("b.bin")));
}

// Bytes at SegPC are data that is not writable; bytes at a start address are writable data.
TEST(ImportBin, CellAttributes) {
  TPassFixture f;
  f.dir.Write("ten.bin", kTen);
  f.AssemblePass(" ORG 0x8000\n IMPORT_BIN \"ten.bin\"\n IMPORT_BIN \"ten.bin\", 0x9000, 1\n");
  EXPECT_EQ("", f.err.str());
  const TMemoryImage& im = f.ctx.Machine.Image;
  const uint32_t a = f.ctx.Machine.MapAddress(0x8000), b = f.ctx.Machine.MapAddress(0x9000);
  EXPECT_TRUE(im.CellUsed(a));
  EXPECT_FALSE(im.CellCode(a));
  EXPECT_FALSE(im.CellWritable(a));
  EXPECT_FALSE(im.CellCode(b));
  EXPECT_TRUE(im.CellWritable(b));
  EXPECT_EQ('0', im.CellValue(b));
}

// Stored at a start address only in the final pass; SegPC advances in every pass.
TEST(ImportBin, StoresOnlyInTheFinalPass) {
  TPassFixture f;
  f.dir.Write("ten.bin", kTen);
  f.AssemblePass(" ORG 0x8000\n IMPORT_BIN \"ten.bin\", 0x9000\n IMPORT_BIN \"ten.bin\"\n", 2, {}, false);
  EXPECT_FALSE(f.ctx.Machine.Image.CellUsed(f.ctx.Machine.MapAddress(0x9000)));
  EXPECT_EQ(0x800A, f.ctx.Machine.Segments.Current().SegPC);
}

TEST(ImportBin, Failures) {
  const struct {
    const char* Statement;
    const char* Error;
  } cases[] = {
      {" IMPORT_BIN \"ten.bin\", 0xC000, 2, 10", "main.asm:    1  : error: Syntax Error"},
      {" IMPORT_BIN \"empty.bin\"", "main.asm:    1  : error: Syntax Error"},
      {" IMPORT_BIN 5", "main.asm:    1  : error: Syntax Error"},
      {" IMPORT_BIN \"missing.bin\"", "main.asm:    1  : error: File Not Found"},
      {" zoSupportStringEscapes = 0\n IMPORT_BIN \"missing.bin\"", "main.asm:    2  : error: File Not Found"},
      {" IMPORT_BIN \"ten.bin\", -1",
       "main.asm:    1  : error: Range Error: Start must be positive (was -1 or $FFFFFFFFFFFFFFFF)"},
      {" IMPORT_BIN \"ten.bin\", 0, -2",
       "main.asm:    1  : error: Range Error: Length must be positive (was -2 or $FFFFFFFFFFFFFFFE)"},
      {" IMPORT_BIN \"ten.bin\", 0, 2, -3",
       "main.asm:    1  : error: Range Error: Offset must be positive (was -3 or $FFFFFFFFFFFFFFFD)"},
      {" IMPORT_COMPARISON \"ten.bin\"", "main.asm:    1  : error: Syntax Error"},
      // The hint about escapes only where the line has a "\\" that an escape may have eaten.
      {" IMPORT_COMPARISON \"missing.bin\", 0", "main.asm:    1  : error: File Not Found"},
      {" IMPORT_BIN \"dir\\new.bin\"",
       "main.asm:    1  : error: File Not Found - zoSupportStringEscapes is enabled, have you used \\ where you "
       "should have used \\\\?"},
      {" IMPORT_BIN \"ten.bin\", 0 0", "main.asm:    1  : error: Syntax Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Statement);
    const TRunResult r =
        RunTevo({{"main.asm", std::string(c.Statement) + "\n"}, {"ten.bin", kTen}, {"empty.bin", ""}});
    EXPECT_EQ(1, r.ExitCode);
    EXPECT_EQ(c.Error, FirstErrorLine(r)) << r.Err;
  }
}

// A name with a folder part that is not found from the working folder is
// placed next to the first source (IMPORT_HEX looks for it the same way).
TEST(ImportBin, DataFileNextToTheFirstSource) {
  TRunOptions options;
  options.Args = {"src/main.asm"};
  const TRunResult r = RunTevo({{"src/main.asm",
                                 " ORG 0x8000\n IMPORT_BIN \"data\\\\ten.bin\", 0x8000, 3\n"
                                 " IMPORT_BIN \"data/ten.bin\", 0x8003, 3, 7\n IMPORT_HEX \"data/a.hex\", 0x8006\n"
                                 " OUTPUT_BIN \"out.bin\", 0x8000, 7\n"},
                                {"src/data/ten.bin", kTen},
                                {"src/data/a.hex", ":0100000041BE\n"}},
                               options);
  ASSERT_EQ(0, r.ExitCode) << r.Err;
  ASSERT_EQ(1u, r.Written.count("out.bin"));
  EXPECT_TRUE(BytesEq("012789A", r.Written.at("out.bin")));
}

// More bytes than the address space holds are refused without reading them.
TEST(ImportBin, HugeRangeIsARangeError) {
  TTempDir dir;
  const std::string big = dir.Path() + "/big.bin";
  std::FILE* f = std::fopen(big.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fseek(f, 0x300000, SEEK_SET);
  std::fputc(1, f);
  std::fclose(f);
  const TRunResult r = RunSource(" IMPORT_BIN @\"" + big + "\"\n IMPORT_BIN @\"" + big + "\", 0, 4, 0x300000\n");
  EXPECT_EQ(1, r.ExitCode);
  EXPECT_TRUE(TextEq("main.asm:    1  : error: Range Error\n", ErrorLines(r)));
}

TEST(ImportComparison, WritesOnlyTheComparisonBytes) {
  TPassFixture f;
  f.dir.Write("ten.bin", kTen);
  f.AssemblePass(" ORG 0x8000\n IMPORT_COMPARISON \"ten.bin\", 0x9000, 3, 1\n");
  EXPECT_EQ("", f.err.str());
  const TMachine& m = f.ctx.Machine;
  EXPECT_EQ('1', m.Image.CellCompare(m.MapAddress(0x9000)));
  EXPECT_EQ('3', m.Image.CellCompare(m.MapAddress(0x9002)));
  EXPECT_EQ(0, m.Image.CellCompare(m.MapAddress(0x9003)));
  EXPECT_FALSE(m.Image.CellUsed(m.MapAddress(0x9000)));
  EXPECT_EQ(0x8000, m.Segments.Current().SegPC);
  EXPECT_TRUE(f.ctx.Imports.ComparisonStored());
}

// ---- IMPORT_HEX.

TEST(HexRecords, DecodeLines) {
  const struct {
    const char* Line;
    THexLineKind Kind;
    uint32_t Address;
    const char* Data;
  } cases[] = {
      {":0300300002337A1E", hlData, 0x0030, "\x02\x33\x7A"},
      {":03003000023", hlMalformed, 0, ""},
      {":0300300002337G1E", hlMalformed, 0, ""},
      {":00000001FF", hlNone, 0, ""},
      {"S1061000414243F0", hlData, 0x1000, "ABC"},
      {"S206123456414200", hlData, 0x123456, "AB"},
      {"S30712345678414200", hlData, 0x12345678, "AB"},
      {"S0030000FC", hlNone, 0, ""},
      {"S9031000EC", hlNone, 0, ""},
      {"S102", hlMalformed, 0, ""},
      {";0310004142430000", hlData, 0x1000, "ABC"},
      {";0000010001", hlNone, 0, ""},
      {"/1000030C414243C6", hlData, 0x1000, "ABC"},
      {"/100003", hlMalformed, 0, ""},
      {"8000 41 42 43 44 45 46 47 48 49", hlData, 0x8000, "ABCDEFGH"},
      {"A000:41:42", hlData, 0xA000, "AB"},
      {"x anything", hlNone, 0, ""},
      {"", hlNone, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    uint32_t offset = 0;
    THexRecord rec;
    EXPECT_EQ(c.Kind, DecodeHexLine(c.Line, offset, rec));
    if (c.Kind == hlData) {
      EXPECT_EQ(c.Address, rec.Address);
      EXPECT_EQ(c.Data, rec.Data);
    }
  }
}

TEST(HexRecords, IntelOffsetRecords) {
  uint32_t offset = 0;
  THexRecord rec;
  EXPECT_EQ(hlNone, DecodeHexLine(":020000040001F9", offset, rec));
  EXPECT_EQ(0x10000u, offset);
  EXPECT_EQ(hlData, DecodeHexLine(":01001000AA45", offset, rec));
  EXPECT_EQ(0x10010u, rec.Address);
  EXPECT_EQ(hlNone, DecodeHexLine(":020000021000EC", offset, rec));
  EXPECT_EQ(0x10000u, offset);
  EXPECT_EQ(hlNone, DecodeHexLine(":0400000300003800C1", offset, rec));  // a start address
  EXPECT_EQ(0x10000u, offset);
}

// Records are placed relative to the first data record, at start + offset.
TEST(ImportHex, PlacementLengthAndOffsetRecords) {
  TPassFixture f;
  f.ctx.MachineModel = mmCPM;  // a flat memory: addresses above 64K are cells of their own
  f.dir.Write("a.hex",
              ":02100000414263\n"       // 0x1000: AB
              ":02101000434451\n"       // 0x1010: CD
              ":020000040001F9\n"       // offset 0x10000
              ":01100000457A\n");       // 0x11000: E
  f.AssemblePass(" ORG 0x4000\n IMPORT_HEX \"a.hex\", 0x8000\n IMPORT_HEX \"a.hex\", 0x9000, 3\n"
                 " IMPORT_HEX \"a.hex\", 0x100, 100, 0x200\n IMPORT_HEX \"a.hex\"\n");
  EXPECT_EQ("", f.err.str());
  const TMachine& m = f.ctx.Machine;
  EXPECT_EQ("AB", Bytes(m, 0x8000, 2));
  EXPECT_EQ("CD", Bytes(m, 0x8010, 2));
  EXPECT_EQ("E", Bytes(m, 0x18000, 1));
  EXPECT_EQ("AB", Bytes(m, 0x9000, 2));
  EXPECT_EQ("C", Bytes(m, 0x9010, 1));
  EXPECT_FALSE(m.Image.CellUsed(m.MapAddress(0x9011)));
  EXPECT_FALSE(m.Image.CellUsed(m.MapAddress(0x19000)));
  EXPECT_EQ("AB", Bytes(m, 0x300, 2));
  EXPECT_EQ("AB", Bytes(m, 0x4000, 2));  // at SegPC, which does not move
  EXPECT_EQ(0x4000, m.Segments.Current().SegPC);
  EXPECT_TRUE(m.Image.CellWritable(m.MapAddress(0x8000)));
  EXPECT_FALSE(m.Image.CellCode(m.MapAddress(0x8000)));
}

TEST(ImportHex, Failures) {
  const struct {
    const char* Statement;
    const char* Error;
  } cases[] = {
      {" IMPORT_HEX \"missing.hex\"", "main.asm:    1  : error: File Not Found"},
      {" IMPORT_HEX 1", "main.asm:    1  : error: Syntax Error"},
      {" IMPORT_HEX \"bad.hex\", 0x8000", "main.asm:    1  : error: Syntax Error : \"bad.hex\" line 3"},
      {" IMPORT_HEX \"good.hex\", -5",
       "main.asm:    1  : error: Range Error: Start must be positive (was -5 or $FFFFFFFFFFFFFFFB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Statement);
    const TRunResult r = RunTevo({{"main.asm", std::string(c.Statement) + "\n"},
                                  {"good.hex", ":0100000041BE\n"},
                                  {"bad.hex", ":0100000041BE\n# a comment line\n:0400000041\n"}});
    EXPECT_EQ(1, r.ExitCode);
    EXPECT_EQ(c.Error, FirstErrorLine(r)) << r.Err;
  }
}

// Files written by srec_cat in four formats import to the same bytes.
TEST(ImportHex, ReadsWhatSrecCatWrites) {
  TEVO_REQUIRE_TOOL("srec_cat", "srecord");
  TTempDir dir;
  std::mt19937 rng(11);
  std::string a(300, '\0'), b(40, '\0');
  for (char& c : a) c = static_cast<char>(rng());
  for (char& c : b) c = static_cast<char>(rng());
  dir.Write("a.bin", a);
  dir.Write("b.bin", b);
  // Two blocks 0x200 apart, low in memory for the 16-bit formats and above
  // 64K for the ones with longer addresses.
  const struct {
    const char* Format;
    const char* Base;
  } formats[] = {{"-Intel", "0x1000"}, {"-Motorola", "0x1000"}, {"-MOS_Technologies", "0x1000"},
                 {"-Tektronix", "0x1000"}, {"-Intel", "0x21000"}, {"-Motorola", "0x21000"}};
  for (const auto& fm : formats) {
    SCOPED_TRACE(std::string(fm.Format) + " at " + fm.Base);
    const unsigned long base = std::stoul(fm.Base, nullptr, 16);
    const TToolRun run = RunTool({"srec_cat", "a.bin", "-binary", "-offset", std::to_string(base), "b.bin",
                                  "-binary", "-offset", std::to_string(base + 0x200), "-o", "x.hex", fm.Format},
                                 dir.Path());
    ASSERT_EQ(0, run.ExitCode) << run.Output;
    const TRunResult r = RunTevo({{"main.asm",
                                   " IMPORT_HEX \"x.hex\", 0x8000\n OUTPUT_BIN \"out.bin\", 0x8000, 0x228\n"},
                                  {"x.hex", ReadFile(dir.Path() + "/x.hex")}});
    ASSERT_EQ(0, r.ExitCode) << r.Err;
    EXPECT_TRUE(BytesEq(a + std::string(0x200 - a.size(), '\0') + b, r.Written.at("out.bin")));
  }
}

// ---- IMPORT_CPM.

TEST(ImportCpm, WithoutADriveTheFileIsNotFound) {
  const TRunResult r = RunSource(" IMPORT_CPM \"A:GAME.COM\"\n");
  EXPECT_EQ(1, r.ExitCode);
  EXPECT_EQ("main.asm:    1  : error: File Not Found", FirstErrorLine(r));
  EXPECT_EQ("main.asm:    1  : error: Range Error: User must be positive (was -1 or $FFFFFFFFFFFFFFFF)",
            FirstErrorLine(RunSource(" IMPORT_CPM \"A:GAME.COM\", 0, 1, -1\n")));
}

// A file written to a drive by one run is read back by IMPORT_CPM in the next.
TEST(ImportCpm, ReadsAFileOfTheDrive) {
  const std::string settings =
      " EMULATE_SPECTRUM \"CPM\"\n"
      "Tevo_cpm_drives = \"cpm.img\"\nTevo_cpm_create = 1\nTevo_cpm_sec_per_track = 32\n"
      "Tevo_cpm_sec_per_block = 16\nTevo_cpm_blocks_per_disk = 128\nTevo_cpm_dir_cnt = 64\n"
      "Tevo_cpm_res_tracks_0 = 2\nTevo_cpm_disk_cnt = 1\n";
  const TRunResult made = RunSource(settings + " ORG $100\nstart: DB \"0123456789\"\nfinish:\n"
                                               " OUTPUT_CPM \"A:TEN.COM\", start, finish-start\n");
  ASSERT_EQ(0, made.ExitCode) << made.Err;
  ASSERT_EQ(1u, made.Written.count("cpm.img"));
  const TRunResult ok = RunTevo({{"main.asm", settings +
                                                  " ORG $4000\n IMPORT_CPM \"A:TEN.COM\", $5000, 4, 0, 2\n"
                                                  " IMPORT_CPM \"A:TEN.COM\"\nloaded:\n TEVOASSERT loaded - $4000 >= 10\n"
                                                  " OUTPUT_BIN \"a.bin\", $5000, 4\n OUTPUT_BIN \"b.bin\", $4000, 10\n"},
                                 {"cpm.img", made.Written.at("cpm.img")}});
  ASSERT_EQ(0, ok.ExitCode) << ok.Err;
  ASSERT_EQ(1u, ok.Written.count("a.bin")) << ok.Out << ok.Err;
  ASSERT_EQ(1u, ok.Written.count("b.bin"));
  EXPECT_TRUE(BytesEq("2345", ok.Written.at("a.bin")));
  EXPECT_TRUE(BytesEq("0123456789", ok.Written.at("b.bin")));
}

}  // namespace
}  // namespace tevo::test
