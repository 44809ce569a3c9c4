// The CP/M drive: the settings check, the disk layout, the file-name parser,
// and the reader of drive files, in process. Files written by OUTPUT_CPM and
// read back by IMPORT_CPM in whole runs: tests/programs/CpmDiskRunTest.cpp.
#include "output/cpm/CpmDisk.h"

#include <gtest/gtest.h>

#include <sstream>

#include "harness/Context.h"
#include "harness/Runner.h"

namespace tevo {
namespace {

using test::FormattedDefaultDrive;

// A sector is 128 bytes, so the default track of 128 sectors holds 16384 bytes. On disk A that
// much is reserved, which is four blocks of 4096: the directory starts there and 2048 - 4 = 2044
// blocks remain.
TEST(CpmGeometryTest, DefaultDriveLayout) {
  const TCpmSettings s;
  ASSERT_TRUE(CpmSettingsValid(s));
  const TCpmGeometry a = CpmGeometry(s, 0);
  EXPECT_EQ(a.BlockSize, 4096);
  EXPECT_EQ(a.DiskStart, 0);
  EXPECT_EQ(a.DirStart, 16384);
  EXPECT_EQ(a.DirBlocks, 4);
  EXPECT_EQ(a.UsableBlocks, 2044);
  EXPECT_TRUE(a.bLarge);
  // A directory entry has 16 bytes for block numbers. Two-byte numbers leave room for eight, and 8
  // * 4096 = 32768.
  EXPECT_EQ(a.EntryBytes, 32768);
  // Blocks are counted from the start of the directory, not of the disk: 16384 + 4 * 4096 = 32768.
  // With four directory blocks, 0 to 3, this is the first one for file data.
  EXPECT_EQ(a.BlockOffset(4), 32768);
  const TCpmGeometry b = CpmGeometry(s, 1);
  // Disks follow one another in the drive file, 2048 * 4096 bytes apart. The second one has no
  // reserved tracks, so its directory starts where the disk does and all its blocks are usable.
  EXPECT_EQ(b.DiskStart, 8388608);
  EXPECT_EQ(b.DirStart, 8388608);
  EXPECT_EQ(b.UsableBlocks, 2048);
}

// Two tracks of 32 sectors reserve 8192 bytes, four blocks of 2K, so 124 of 128 are usable. The 64
// entries of 32 bytes fill exactly one block. Block numbers fit in a byte here, so an entry names
// 16 blocks, again 32768 bytes.
TEST(CpmGeometryTest, SmallDiskHasByteBlockNumbers) {
  TCpmSettings s;
  s.SecPerTrack = 32;
  s.SecPerBlock = 16;
  s.BlocksPerDisk = 128;
  s.DirCnt = 64;
  s.ResTracks0 = 2;
  s.DiskCnt = 1;
  ASSERT_TRUE(CpmSettingsValid(s));
  const TCpmGeometry g = CpmGeometry(s, 0);
  EXPECT_EQ(g.DirStart, 8192);
  EXPECT_EQ(g.UsableBlocks, 124);
  EXPECT_EQ(g.DirBlocks, 1);
  EXPECT_FALSE(g.bLarge);
  EXPECT_EQ(g.EntryBytes, 32768);
}

// Two tracks of 26 sectors are 6656 bytes. The half block left over is counted as taken, so 200 -
// 7 = 193 blocks are usable; rounding down would let the last block run into the next disk.
TEST(CpmGeometryTest, PartialBlocksAreRoundedUpSoNothingOverlaps) {
  TCpmSettings s;
  s.SecPerTrack = 26;  // two reserved tracks are 6.5 blocks of 1K
  s.SecPerBlock = 8;
  s.BlocksPerDisk = 200;
  s.DirCnt = 40;  // 1280 bytes: more than one block
  s.ResTracks0 = 2;
  s.DiskCnt = 2;
  ASSERT_TRUE(CpmSettingsValid(s));
  const TCpmGeometry a = CpmGeometry(s, 0);
  EXPECT_EQ(a.DirBlocks, 2);
  EXPECT_EQ(a.UsableBlocks, 193);
  // The last block of disk A ends before disk B starts.
  EXPECT_LE(a.BlockOffset(a.UsableBlocks), CpmGeometry(s, 1).DiskStart);
}

// Each case changes the valid defaults in one respect, so a refusal can be put down to that
// change. Users run from 0 to 15 and directory entries from 1 to 2047. The default disk has 2048 *
// 32 / 128 = 512 tracks, so reserving 512 leaves nothing. In the last case tracks times sectors
// does not fit in 32 bits and must still be refused.
TEST(CpmGeometryTest, SettingsCheck) {
  struct TCase {
    const char* What;
    // A plain function pointer is enough because none of the lambdas captures anything.
    void (*Change)(TCpmSettings&);
    bool bValid;
  } cases[] = {
      {"defaults", [](TCpmSettings&) {}, true},
      {"8 sectors per block on a small disk", [](TCpmSettings& s) { s.SecPerBlock = 8; s.BlocksPerDisk = 200; }, true},
      {"128 sectors per block", [](TCpmSettings& s) { s.SecPerBlock = 128; }, true},
      {"12 sectors per block", [](TCpmSettings& s) { s.SecPerBlock = 12; }, false},
      {"user 15", [](TCpmSettings& s) { s.User = 15; }, true},
      {"user 16", [](TCpmSettings& s) { s.User = 16; }, false},
      {"user -1", [](TCpmSettings& s) { s.User = -1; }, false},
      {"no blocks", [](TCpmSettings& s) { s.BlocksPerDisk = 0; }, false},
      {"no sectors per track", [](TCpmSettings& s) { s.SecPerTrack = 0; }, false},
      {"2047 entries", [](TCpmSettings& s) { s.DirCnt = 2047; }, true},
      {"2048 entries", [](TCpmSettings& s) { s.DirCnt = 2048; }, false},
      {"no entries", [](TCpmSettings& s) { s.DirCnt = 0; }, false},
      // Beyond the ranges: layouts that could not hold a file or would overwrite data.
      {"negative reserved tracks", [](TCpmSettings& s) { s.ResTracks0 = -1; }, false},
      {"reserved tracks fill the disk", [](TCpmSettings& s) { s.ResTracksX = 512; }, false},
      {"the directory fills the disk", [](TCpmSettings& s) { s.BlocksPerDisk = 5; }, false},
      {"block numbers above 16 bits", [](TCpmSettings& s) { s.BlocksPerDisk = 70000; }, false},
      {"1K blocks on a large disk", [](TCpmSettings& s) { s.SecPerBlock = 8; }, false},
      {"huge reserved tracks", [](TCpmSettings& s) { s.ResTracks0 = 0x7FFFFFFF; s.SecPerTrack = 0x7FFFFFFF; }, false},
  };
  for (const auto& c : cases) {
    // Fresh defaults for each case, so that one change does not carry over into the next.
    TCpmSettings s;
    c.Change(s);
    EXPECT_EQ(CpmSettingsValid(s), c.bValid) << c.What;
  }
}

// The result tells two failures apart. A well-formed drive letter beyond the number of disks is
// cnBadDisk; a missing drive, forbidden characters or a part that is too long is cnBadName. An
// empty name is accepted if there is a type, as in A:.COM, but not when both are empty.
TEST(CpmNameTest, ParsesAndRefuses) {
  struct TCase {
    const char* Text;
    TCpmNameResult Result;
    int32_t Disk;
    // Name and type as a directory entry stores them, padded with spaces to 8 and 3 characters
    // without the dot. It is null for refused names, where it is not read.
    const char* NameType;
  } cases[] = {
      {"A:HELLO.COM", cnOk, 0, "HELLO   COM"},
      {"a:hello.com", cnOk, 0, "hello   com"},  // letters keep their case
      {"B:X", cnOk, 1, "X          "},
      {"A:.COM", cnOk, 0, "        COM"},
      {"A:X.", cnOk, 0, "X          "},
      {"H:ABCDEFGH.XYZ", cnOk, 7, "ABCDEFGHXYZ"},
      {"A:$$$.SUB", cnOk, 0, "$$$     SUB"},
      {"I:X.COM", cnBadDisk, 0, nullptr},
      {"A:", cnBadName, 0, nullptr},
      {"A:.", cnBadName, 0, nullptr},
      {"A:HELLO.COM.X", cnBadName, 0, nullptr},
      {"A:ABCDEFGHI.COM", cnBadName, 0, nullptr},
      {"A:HELLO.COMX", cnBadName, 0, nullptr},
      {"1:X.COM", cnBadName, 0, nullptr},
      {"AB:X.COM", cnBadName, 0, nullptr},
      {"A;X.COM", cnBadName, 0, nullptr},
      {"X.COM", cnBadName, 0, nullptr},
      {"", cnBadName, 0, nullptr},
      {"A:BAD*.COM", cnBadName, 0, nullptr},
      {"A:BA D.COM", cnBadName, 0, nullptr},
      {"A:X.C?M", cnBadName, 0, nullptr},
      {"A:X[1].COM", cnBadName, 0, nullptr},
      {"A:A=B", cnBadName, 0, nullptr},
  };
  for (const auto& c : cases) {
    TCpmName n;
    EXPECT_EQ(ParseCpmFileName(c.Text, 8, n), c.Result) << c.Text;
    // The contents of the parsed name are checked only after success; a refused name promises
    // nothing about them.
    if (c.Result != cnOk) continue;
    EXPECT_EQ(n.Disk, c.Disk) << c.Text;
    // The field is 11 characters with no terminating zero counted on, so the length has to be
    // given.
    EXPECT_EQ(std::string(n.NameType, 11), c.NameType) << c.Text;
  }
}

// The first byte of an entry is the user number and the next eleven are name and type. The
// comparison leaves out the top bit of the name bytes, which holds the attributes, but it is
// sensitive to case.
TEST(CpmNameTest, EntryMatchByUserAndNameWithoutAttributes) {
  TCpmName n;
  ASSERT_EQ(ParseCpmFileName("A:HELLO.COM", 8, n), cnOk);
  uint8_t e[32] = {0, 'H', 'E', 'L', 'L', 'O', ' ', ' ', ' ', 'C', 'O', 'M'};
  EXPECT_TRUE(CpmEntryMatches(e, n, 0));
  EXPECT_FALSE(CpmEntryMatches(e, n, 1));
  e[9] |= 0x80;  // read-only and system attributes do not change the name
  e[10] |= 0x80;
  EXPECT_TRUE(CpmEntryMatches(e, n, 0));
  e[1] = 'h';
  EXPECT_FALSE(CpmEntryMatches(e, n, 0));
  // Restores the name, so that the checks below can fail only on the first byte.
  e[1] = 'H';
  for (int u : {0x20, 0xE5}) {  // a label and a free entry never match
    e[0] = static_cast<uint8_t>(u);
    EXPECT_FALSE(CpmEntryMatches(e, n, 0)) << u;
  }
  e[0] = 0x40;  // outside the users: matches every user
  EXPECT_TRUE(CpmEntryMatches(e, n, 3));
}

// ---- ReadCpmFile, in process ----

class CpmRead : public ::testing::Test {
 protected:
  // The symbol table has to be set up before Set can declare anything in it.
  CpmRead() { ctx.Symbols.Initialise(); }
  // Gives a setting its value the way the drive code looks for it, by symbol name. Writing uses
  // the settings that AfterRun took from the symbols, while ReadCpmFile looks at the symbols when
  // it is called, so a new value reaches a read at once but a write only after the next AfterRun.
  void Set(const char* name, const TExpRes& v) { ctx.Symbols.AssignValue(ctx.Symbols.Declare(name), v, false); }
  // The same geometry as in SmallDiskHasByteBlockNumbers, with one-byte block numbers and 2K
  // blocks. The symbols stay set for the rest of the test.
  void UseSmallDisk() {
    Set("Tevo_cpm_sec_per_track", TExpRes::Integer(32));
    Set("Tevo_cpm_sec_per_block", TExpRes::Integer(16));
    Set("Tevo_cpm_blocks_per_disk", TExpRes::Integer(128));
    Set("Tevo_cpm_dir_cnt", TExpRes::Integer(64));
    Set("Tevo_cpm_res_tracks_0", TExpRes::Integer(2));
    Set("Tevo_cpm_disk_cnt", TExpRes::Integer(1));
  }
  // Empties the stream as it returns the text, so each check sees just the messages printed since
  // the one before.
  std::string TakeErr() {
    std::string s = err.str();
    err.str("");
    return s;
  }
  // The folder comes first because the assembler below is constructed with its path.
  test::TTempDir dir;
  std::ostringstream out, err;
  TAssembler ctx{out, err, dir.Path()};
};

TEST_F(CpmRead, SettingsAreTakenAfterSuccessfulRunsOnly) {
  // The backslash is deliberate: the stored path is expected to equal the one resolved from
  // forward slashes.
  Set("Tevo_cpm_drives", TExpRes::String("sub\\drive.img"));
  Set("Tevo_cpm_disk_cnt", TExpRes::Integer(3));
  Set("Tevo_cpm_create", TExpRes::Integer(1));
  ctx.Cpm.AfterRun(true);
  EXPECT_EQ(ctx.Cpm.Drives(), ctx.Files.ResolveDataFileName("sub/drive.img"));
  EXPECT_EQ(ctx.Cpm.Settings().DiskCnt, 3);
  // This symbol was not set, so the default remains; settings are taken one by one and not as a
  // whole set.
  EXPECT_EQ(ctx.Cpm.Settings().SecPerTrack, 128);
  EXPECT_TRUE(ctx.Cpm.CreateDrive());
  // A failed run forgets them, so its recorded entries find no drive.
  ctx.Cpm.AfterRun(false);
  EXPECT_EQ(ctx.Cpm.Drives(), "");
  EXPECT_EQ(ctx.Cpm.Settings().DiskCnt, 8);
  EXPECT_FALSE(ctx.Cpm.CreateDrive());
  // The symbols are still defined at this point. The write fails because it relies on what
  // AfterRun kept, and the failed run cleared that.
  ctx.Cpm.WriteCpmFile("A:X.COM", 0, 1, "x");
  EXPECT_EQ(TakeErr(), "Can't write a CP/M file without a virtual CP/M drive file\n");
}

TEST_F(CpmRead, ReadsBackWhatWasWritten) {
  std::string data(0x30000, '\0');
  // The first term repeats after 256 bytes, and the second adds one for every 512, so neighbouring
  // blocks differ and a block read from the wrong place shows up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + (i >> 9));
  // The default disk has to come first, since UseSmallDisk leaves its symbols set and there is
  // nothing here to undo them.
  for (bool small : {false, true}) {
    // The small image holds the reserved tracks and the one directory block, with 0xE5 marking the
    // entries as free. Its data area does not exist yet, so the writes have to extend the file.
    dir.Write("drive.img", small ? std::string(8192 + 2048, '\xE5') : FormattedDefaultDrive());
    Set("Tevo_cpm_drives", TExpRes::String("drive.img"));
    if (small) UseSmallDisk();
    // Without this call WriteCpmFile would have no drive to write to.
    ctx.Cpm.AfterRun(true);
    // The sizes lie around the limits of the format: a 128-byte record, 16384 bytes and the 32768
    // bytes one entry can cover. The result must have the exact length, so a file of 129 bytes may
    // not come back as two full records.
    for (uint32_t size : {1u, 127u, 128u, 129u, 16384u, 16385u, 32768u, 40000u, 65536u, 0x30000u}) {
      // The smaller files already take 178K in 2K blocks, so another 192K would not fit beside
      // them.
      if (small && size > 0x20000) continue;  // the small disk holds 246K
      const std::string name = "A:F" + std::to_string(size) + ".BIN";
      ctx.Cpm.WriteCpmFile(name, 0, size, data.substr(0, size));
      std::string bytes;
      EXPECT_TRUE(ctx.Cpm.ReadCpmFile(name, bytes)) << size << (small ? " small" : "");
      EXPECT_TRUE(test::BytesEq(data.substr(0, size), bytes)) << size << (small ? " small" : "");
    }
    EXPECT_EQ(TakeErr(), "");
  }
}

// The same name is stored twice under different users, and the reader must pick the copy by the
// current user symbol. No AfterRun is needed between the reads.
TEST_F(CpmRead, UserNumberSelectsTheCopy) {
  dir.Write("drive.img", FormattedDefaultDrive());
  Set("Tevo_cpm_drives", TExpRes::String("drive.img"));
  ctx.Cpm.AfterRun(true);
  ctx.Cpm.WriteCpmFile("A:X.BIN", 0, 3, "abc");
  ctx.Cpm.WriteCpmFile("A:X.BIN", 7, 2, "de");
  std::string bytes;
  ASSERT_TRUE(ctx.Cpm.ReadCpmFile("A:X.BIN", bytes));
  EXPECT_EQ(bytes, "abc");
  Set("Tevo_cpm_user", TExpRes::Integer(7));
  ASSERT_TRUE(ctx.Cpm.ReadCpmFile("A:X.BIN", bytes));
  EXPECT_EQ(bytes, "de");
  Set("Tevo_cpm_user", TExpRes::Integer(8));
  EXPECT_FALSE(ctx.Cpm.ReadCpmFile("A:X.BIN", bytes));
  // The buffer still held the text of the previous read, so a failed read has to clear it.
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(TakeErr(), "");  // a file that is not there prints nothing: the import reports it
}

// AfterRun is not called in this test, so it also shows that reading works from the symbols alone.
// A drive that is not set and a drive file that does not exist give the same line, although the
// caller is reading.
TEST_F(CpmRead, FailureLines) {
  std::string bytes;
  EXPECT_FALSE(ctx.Cpm.ReadCpmFile("A:X.BIN", bytes));  // no Tevo_cpm_drives
  EXPECT_EQ(TakeErr(), "Can't write a CP/M file without a virtual CP/M drive file\n");
  Set("Tevo_cpm_drives", TExpRes::String("none.img"));
  EXPECT_FALSE(ctx.Cpm.ReadCpmFile("A:X.BIN", bytes));
  EXPECT_EQ(TakeErr(), "Can't write a CP/M file without a virtual CP/M drive file\n");
  // The last argument turns the message off; the result is still false.
  EXPECT_FALSE(ctx.Cpm.ReadCpmFile("A:X.BIN", bytes, false));
  EXPECT_EQ(TakeErr(), "");
  dir.Write("drive.img", FormattedDefaultDrive());
  Set("Tevo_cpm_drives", TExpRes::String("drive.img"));
  EXPECT_FALSE(ctx.Cpm.ReadCpmFile("A:X.BIN.Y", bytes));
  EXPECT_EQ(TakeErr(), "Error in CP/M filename: \"A:X.BIN.Y\"\n");
  // A bad disk letter prints its own line first and then the general file name line, in that
  // order.
  EXPECT_FALSE(ctx.Cpm.ReadCpmFile("Z:X.BIN", bytes));
  EXPECT_EQ(TakeErr(), "Illegal CP/M disk\nError in CP/M filename: \"Z:X.BIN\"\n");
  Set("Tevo_cpm_sec_per_block", TExpRes::Integer(7));
  EXPECT_FALSE(ctx.Cpm.ReadCpmFile("A:X.BIN", bytes));
  EXPECT_EQ(TakeErr(), "These CP/M settings are incorrect or not supported, sorry\nThe CP/M settings seem to be invalid\n");
}

// Sizes and block numbers in a directory are read from the drive file and may be wrong, so the
// reader has to limit them itself.
TEST_F(CpmRead, DamagedDirectoryNeverReadsPastItsBlocks) {
  std::string drive = FormattedDefaultDrive();
  // An entry claiming 128 records in one block, and one naming blocks beyond the disk.
  const std::string e1 = std::string("\0BIG     BIN\0\0\0\x80", 16) + std::string("\x04\0", 2) + std::string(14, '\0');
  // The explicit lengths matter, because the entries contain zero bytes at which a plain literal
  // would be cut off. Block number 0xFFFF is far above the 2044 usable blocks of disk A.
  const std::string e2 = std::string("\0FAR     BIN\0\0\0\x01", 16) + std::string("\xFF\xFF", 2) + std::string(14, '\0');
  // Replaces the first two entries of 32 bytes; 16384 is where the default directory starts.
  drive.replace(16384, 64, e1 + e2);
  dir.Write("drive.img", drive);
  Set("Tevo_cpm_drives", TExpRes::String("drive.img"));
  std::string bytes;
  EXPECT_TRUE(ctx.Cpm.ReadCpmFile("A:BIG.BIN", bytes));
  // 128 records would be 16384 bytes, but the entry names a single block of 4096, and the blocks
  // set the limit.
  EXPECT_EQ(bytes.size(), 4096u);
  EXPECT_FALSE(ctx.Cpm.ReadCpmFile("A:FAR.BIN", bytes));
  EXPECT_EQ(bytes, "");
}

}  // namespace
}  // namespace tevo
