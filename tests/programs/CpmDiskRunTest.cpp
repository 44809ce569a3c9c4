// Files written by OUTPUT_CPM into the drive file, checked in its bytes
// (directory entries, block numbers, the user number, rewriting and removal,
// failures), and read back by IMPORT_CPM in a later run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "harness/Runner.h"

namespace tevo {
namespace {

using test::RunTevo;
using test::FormattedDefaultDrive;
using test::TextEq;

// Each test assembles a generated source with RunTevo, passing the drive image in as a file and
// taking the changed image from Written. Program builds the source and ProgramBytes the same
// memory in C++, so the saved data can be checked byte for byte, while Entry and BlockNumber16
// pick directory fields out of the image. Tests about rewriting, users and importing feed the
// image of one run into the next, so their runs depend on that order.
constexpr const char* kSummary = "nErrors = 0 nRedef = 0 nUndef = 0\n";

// With 128-byte sectors a track is 4096 bytes and a block 2048, so two reserved tracks put the
// directory at 8192. Its 64 entries of 32 bytes fill block 0, and data starts with block 1 at
// 10240. Of 128 blocks, 4 are reserved and 1 is the directory, which leaves 123.
constexpr const char* kSmallDiskSettings =
    "Tevo_cpm_sec_per_track = 32\n"
    "Tevo_cpm_sec_per_block = 16\n"
    "Tevo_cpm_blocks_per_disk = 128\n"
    "Tevo_cpm_dir_cnt = 64\n"
    "Tevo_cpm_res_tracks_0 = 2\n"
    "Tevo_cpm_disk_cnt = 1\n";

// A program whose bytes from 0 are "hello world" followed by fill bytes that
// change every 4096 bytes (1, 2, 3, ...), up to 0x30000.
std::string Program(const std::string& settings, const std::string& outputs) {
  // The caller's settings come after the drive name and before org, so they can override it. They
  // must end in a newline, or the org line would run into them. The first fill is 11 bytes short
  // to make room for the text.
  std::string s = " EMULATE_SPECTRUM \"CPM\"\n Tevo_cpm_drives = \"drive.img\"\n" + settings + " org 0\n db \"hello world\"\n ds 4096-11,1\n";
  // Together with the first block this makes 15 * 4096 = 61440 bytes. A different fill in each
  // block shows when blocks are stored in the wrong order.
  for (int i = 2; i <= 15; ++i) s += " ds 4096," + std::to_string(i) + "\n";
  return s + outputs;
}
// Must be kept in step with Program. It holds 61440 bytes, and a larger n returns just those,
// without an error.
std::string ProgramBytes(size_t n) {
  std::string s = "hello world" + std::string(4096 - 11, '\1');
  for (int i = 2; i <= 15; ++i) s += std::string(4096, static_cast<char>(i));
  return s.substr(0, n);
}

// A directory entry is 32 bytes and i counts from 0. The image must reach at least to the start of
// the entry, since substr throws beyond the end.
std::string Entry(const std::string& drive, int64_t dirStart, int i) {
  return drive.substr(static_cast<size_t>(dirStart + 32 * i), 32);
}

// Reads the low byte first, from the eight two-byte slots that start at byte 16. The casts keep a
// byte above 127 from turning negative and spoiling the upper bits. It does not fit the small
// disk, whose block numbers take one byte.
int BlockNumber16(const std::string& e, int slot) {
  return static_cast<uint8_t>(e[16 + 2 * slot]) | static_cast<uint8_t>(e[17 + 2 * slot]) << 8;
}

TEST(CpmWriteTest, TenByteFileOnTheDefaultDisk) {
  auto r = RunTevo({{"main.asm", Program("", " OUTPUT_CPM \"A:TEN.TXT\", 0, 10\n")}, {"drive.img", FormattedDefaultDrive()}});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(TextEq(kSummary, r.Err));
  const std::string& d = r.Written["drive.img"];
  // Block numbers count from the directory at 16384, so block 4 is at 16384 + 4 * 4096 = 32768.
  // The image ends right after that block.
  ASSERT_EQ(d.size(), 32768u + 4096u);  // block 4, the first after the directory
  const std::string e = Entry(d, 16384, 0);
  EXPECT_EQ(e.substr(0, 12), std::string("\0TEN     TXT", 12));
  EXPECT_EQ(e[12], 0);
  // Byte 13 is the number of bytes used in the last 128-byte record and byte 15 the number of
  // records: 10 bytes are one record with 10 in use.
  EXPECT_EQ(e[13], 10);
  EXPECT_EQ(e[14], 0);
  EXPECT_EQ(e[15], 1);
  EXPECT_EQ(BlockNumber16(e, 0), 4);
  EXPECT_EQ(e.substr(18), std::string(14, '\0'));
  EXPECT_EQ(Entry(d, 16384, 1)[0], '\xE5');
  EXPECT_TRUE(test::BytesEq(ProgramBytes(10) + std::string(4086, '\xFF'), d.substr(32768)));
}

TEST(CpmWriteTest, FileOfTwoEntries) {
  auto r = RunTevo({{"main.asm", Program("", " OUTPUT_CPM \"A:BIG.BIN\", 0, 40000\n")}, {"drive.img", FormattedDefaultDrive()}});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string& d = r.Written["drive.img"];
  const std::string e0 = Entry(d, 16384, 0), e1 = Entry(d, 16384, 1);
  EXPECT_EQ(e0[12], 1);  // 32768 bytes: logical extents 0 and 1
  // Zero here means that the last record is full, as 32768 is a multiple of 128.
  EXPECT_EQ(e0[13], 0);
  EXPECT_EQ(static_cast<uint8_t>(e0[15]), 128);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(BlockNumber16(e0, i), 4 + i);
  EXPECT_EQ(e1.substr(0, 12), e0.substr(0, 12));
  EXPECT_EQ(e1[12], 2);
  // The first entry covers 8 blocks, or 32768 bytes, and leaves 7232. That is 56 full records and
  // 64 bytes more, so 57 records with 64 in the last, held in blocks 12 and 13.
  EXPECT_EQ(e1[13], 64);
  EXPECT_EQ(e1[15], 57);
  EXPECT_EQ(BlockNumber16(e1, 0), 12);
  EXPECT_EQ(BlockNumber16(e1, 1), 13);
  EXPECT_EQ(BlockNumber16(e1, 2), 0);
  std::string blocks = d.substr(32768, 10 * 4096);
  EXPECT_TRUE(test::BytesEq(ProgramBytes(40000) + std::string(10 * 4096 - 40000, '\xFF'), blocks));
}

TEST(CpmWriteTest, SmallDiskUsesByteBlockNumbers) {
  auto r = RunTevo({{"main.asm", Program(kSmallDiskSettings, " OUTPUT_CPM \"A:S.BIN\", 0, 5000\n")},
                    {"drive.img", std::string(8192 + 2048, '\xE5')}});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string& d = r.Written["drive.img"];
  const std::string e = Entry(d, 8192, 0);
  // 5000 bytes need three blocks of 2048. With only 128 blocks on the disk each number fits in one
  // byte, so the entry has 16 slots instead of 8.
  EXPECT_EQ(e.substr(16), std::string("\1\2\3\0\0\0\0\0\0\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(e[13], 5000 & 127);
  // 39 records hold 4992 bytes, and the last 8 need a 40th.
  EXPECT_EQ(e[15], 40);
  EXPECT_TRUE(test::BytesEq(ProgramBytes(5000), d.substr(8192 + 2048, 5000)));
}

TEST(CpmWriteTest, RewritingReplacesTheOldCopyAndLengthZeroRemovesIt) {
  // The drive letter is accepted in either case, but the file name keeps its case, so these are
  // two files with an entry each.
  const std::string twoNames = " OUTPUT_CPM \"A:HELLO.COM\", 0, 5000\n OUTPUT_CPM \"a:hello.com\", 0, 10\n";
  auto r1 = RunTevo({{"main.asm", Program("", twoNames)}, {"drive.img", FormattedDefaultDrive()}});
  ASSERT_EQ(r1.ExitCode, 0) << r1.Err;
  const std::string d1 = r1.Written["drive.img"];
  EXPECT_EQ(Entry(d1, 16384, 0).substr(1, 11), "HELLO   COM");
  EXPECT_EQ(Entry(d1, 16384, 1).substr(1, 11), "hello   com");  // a different name

  auto r2 = RunTevo({{"main.asm", Program("", " OUTPUT_CPM \"A:HELLO.COM\", 0, 100\n")}, {"drive.img", d1}});
  ASSERT_EQ(r2.ExitCode, 0) << r2.Err;
  const std::string d2 = r2.Written["drive.img"];
  EXPECT_EQ(Entry(d2, 16384, 0).substr(0, 12), std::string("\0HELLO   COM", 12));  // the freed entry, reused
  EXPECT_EQ(Entry(d2, 16384, 0)[15], 1);
  // The old copy held blocks 4 and 5. Getting block 4 again shows that they are released before
  // the new copy is placed.
  EXPECT_EQ(BlockNumber16(Entry(d2, 16384, 0), 0), 4);  // its blocks were freed too
  EXPECT_EQ(Entry(d2, 16384, 1).substr(1, 11), "hello   com");
  EXPECT_EQ(Entry(d2, 16384, 2)[0], '\xE5');

  auto r3 = RunTevo({{"main.asm", Program("", " OUTPUT_CPM \"A:HELLO.COM\", 0, 0\n")}, {"drive.img", d2}});
  ASSERT_EQ(r3.ExitCode, 0) << r3.Err;
  const std::string d3 = r3.Written["drive.img"];
  // A removed entry is the free mark, 11 spaces for the name and 20 zero bytes, 32 in total.
  const std::string freed = std::string(1, '\xE5') + std::string(11, ' ') + std::string(20, '\0');
  EXPECT_EQ(Entry(d3, 16384, 0), freed);
  EXPECT_EQ(Entry(d3, 16384, 1).substr(1, 11), "hello   com");
}

TEST(CpmWriteTest, UserNumberOfTheEntry) {
  auto r1 = RunTevo({{"main.asm", Program("Tevo_cpm_user = 3\n", " OUTPUT_CPM \"A:U.COM\", 0, 10\n")},
                     {"drive.img", FormattedDefaultDrive()}});
  ASSERT_EQ(r1.ExitCode, 0) << r1.Err;
  EXPECT_EQ(Entry(r1.Written["drive.img"], 16384, 0)[0], 3);
  // User 0 writing the same name leaves user 3's copy alone.
  auto r2 = RunTevo({{"main.asm", Program("", " OUTPUT_CPM \"A:U.COM\", 0, 10\n")}, {"drive.img", r1.Written["drive.img"]}});
  const std::string& d = r2.Written["drive.img"];
  EXPECT_EQ(Entry(d, 16384, 0)[0], 3);
  EXPECT_EQ(Entry(d, 16384, 1)[0], 0);
  // Block 4 still belongs to user 3, so the search for free blocks has to count the files of other
  // users too.
  EXPECT_EQ(BlockNumber16(Entry(d, 16384, 1), 0), 5);
}

TEST(CpmWriteTest, FailuresPrintTheirLinesAndLeaveTheRunClean) {
  const std::string failed = "CP/M write file: \"A:F.BIN\" - failed\n";
  const std::string invalid = "These CP/M settings are incorrect or not supported, sorry\nThe CP/M settings seem to be invalid\n";
  // Lines is what follows the summary in the error output. These failures are not counted in
  // nErrors and leave the exit code at 0.
  struct TCase {
    const char* What;
    std::string Settings;
    std::string Name;
    int32_t Length;
    std::string Lines;
  } cases[] = {
      {"bad name", "", "A:BAD*.COM", 10, "Error in CP/M filename: \"A:BAD*.COM\"\n"},
      {"name with two dots", "", "A:HELLO.COM.X", 10, "Error in CP/M filename: \"A:HELLO.COM.X\"\n"},
      {"disk beyond the drive", "", "I:X.COM", 10, "Illegal CP/M disk\nError in CP/M filename: \"I:X.COM\"\n"},
      {"sectors per block", "Tevo_cpm_sec_per_block = 12\n", "A:F.BIN", 10, invalid},
      {"user", "Tevo_cpm_user = 16\n", "A:F.BIN", 10, invalid},
      {"directory entries", "Tevo_cpm_dir_cnt = 2048\n", "A:F.BIN", 10, invalid},
      {"full directory", std::string(kSmallDiskSettings) + "Tevo_cpm_dir_cnt = 2\n", "A:F.BIN", 3 * 32768, failed},
      {"full disk", kSmallDiskSettings, "A:F.BIN", 124 * 2048, failed},  // 123 free blocks
  };
  for (const auto& c : cases) {
    const std::string drive(8192 + 2048, '\xE5');
    auto r = RunTevo({{"main.asm", Program(c.Settings, " OUTPUT_CPM \"" + c.Name + "\", 0, " + std::to_string(c.Length) + "\n")},
                      {"drive.img", drive}});
    EXPECT_EQ(r.ExitCode, 0) << c.What;
    EXPECT_TRUE(TextEq(kSummary + c.Lines, r.Err)) << c.What;
    // The directory is written back only for a file that fits.
    const auto it = r.Written.find("drive.img");
    if (it != r.Written.end()) {
      // The image may have grown by data blocks, but its original part must be unchanged. On the
      // small disk that part is exactly the reserved tracks and the directory. In the
      // full-directory case, 3 * 32768 bytes need three entries of 16 blocks and only two exist.
      EXPECT_EQ(it->second.substr(0, drive.size()), drive) << c.What;
    }
  }
}

TEST(CpmWriteTest, MissingDriveFile) {
  // The second round replaces the drive name by a number, which has to give the same message as a
  // file that does not exist.
  for (const std::string settings : {"", " Tevo_cpm_drives = 5\n"}) {
    auto r = test::RunSource(" Tevo_cpm_drives = \"none.img\"\n" + settings + " OUTPUT_CPM \"A:X.COM\", 0, 10\n");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_TRUE(TextEq(std::string(kSummary) + "Can't write a CP/M file without a virtual CP/M drive file\n", r.Err));
    EXPECT_TRUE(r.Written.empty());
  }
}

TEST(CpmWriteTest, CreationSettingMakesAFormattedDrive) {
  // The disk count here comes after the one in kSmallDiskSettings and replaces it.
  const std::string settings = std::string(kSmallDiskSettings) + "Tevo_cpm_disk_cnt = 2\nTevo_cpm_create = 1\n";
  auto r = RunTevo({{"main.asm", Program(settings, " OUTPUT_CPM \"B:NEW.COM\", 0, 10\n")}});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(TextEq(kSummary, r.Err));
  const std::string& d = r.Written["drive.img"];
  // A created drive has its full size from the start, 524288 bytes for two disks, instead of
  // growing with the files.
  ASSERT_EQ(d.size(), 2u * 128 * 2048);
  EXPECT_EQ(d.substr(8192, 2048), std::string(2048, '\xE5'));  // A's directory, free
  const size_t b = 128 * 2048;                                   // B: no reserved tracks
  EXPECT_EQ(d.substr(b, 12), std::string("\0NEW     COM", 12));
  EXPECT_EQ(d.substr(b + 32, 2048 - 32), std::string(2048 - 32, '\xE5'));
  EXPECT_EQ(d.substr(b + 2048, 10), ProgramBytes(10));

  // An existing drive is left as it is.
  auto again = RunTevo({{"main.asm", Program(settings, " OUTPUT_CPM \"B:NEW.COM\", 0, 10\n")}, {"drive.img", d}});
  EXPECT_TRUE(again.Written.empty());
}

// ---- IMPORT_CPM through the whole assembler ----

TEST(CpmImportTest, ReadsAFileAnEarlierAssemblyWrote) {
  auto w = RunTevo({{"main.asm", Program("", " OUTPUT_CPM \"A:GAME.COM\", 0, 5000\n")}, {"drive.img", FormattedDefaultDrive()}});
  ASSERT_EQ(w.ExitCode, 0) << w.Err;
  auto r = RunTevo({{"main.asm",
                     " Tevo_cpm_drives = \"drive.img\"\n org $100\nfirst: IMPORT_CPM \"A:GAME.COM\"\nlast:\n"
                     " OUTPUT_BIN \"game.bin\", first, last-first\n"},
                    {"drive.img", w.Written["drive.img"]}});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // 5000 is no multiple of 128, so an import rounded up to whole records would give 5120 bytes and
  // fail here.
  EXPECT_TRUE(test::BytesEq(ProgramBytes(5000), r.Written["game.bin"]));
}

TEST(CpmImportTest, DriveLinesArePrintedOncePerRun) {
  auto r = test::RunSource(" Tevo_cpm_drives = \"none.img\"\n IMPORT_CPM \"A:GAME.COM\"\n");
  // Unlike a failed OUTPUT_CPM, a failed import is an error of the source line: it is counted and
  // makes the exit code 1.
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(TextEq("Can't write a CP/M file without a virtual CP/M drive file\n"
                     "main.asm:    2  : error: File Not Found\n"
                     "nErrors = 1 nRedef = 0 nUndef = 0\n",
                     r.Err));
}

}  // namespace
}  // namespace tevo
