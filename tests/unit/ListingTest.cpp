// The listing: runs of cells per source line, the byte columns and the
// source text, the file announcements when the source changes, and the
// saved file.
#include <gtest/gtest.h>

#include <sstream>

#include "harness/Context.h"
#include "harness/Runner.h"
#include "output/symbols/Listing.h"

namespace tevo {
namespace {

using TLines = std::vector<std::string>;

class ListingTest : public ::testing::Test {
 protected:
  ListingTest() : ctx(out, err, dir.Path()) {
    dir.Write("main.asm",
              "; demo\r\n        org 8000h\r\n        include \"inc.asm\"\r\n\r\n"
              "start:  ld a,1\r\n        db 1,2,3,4,5\r\n        jp start\r\n");
    dir.Write("inc.asm", "        nop\n        ret\n");
    ctx.Files.Clear();
    ctx.Files.LoadSource("main.asm");
    ctx.Files.LoadSource("inc.asm");
    main = ctx.Files.Entry(0).FileName;
    inc = ctx.Files.Entry(1).FileName;
  }
  void StartFinalPass(int32_t model) {
    ctx.MachineModel = model;
    ctx.Pass.bFinalPass = true;
    ctx.Machine.BeginPass();
  }
  // Emits bytes as statement `line` of source `source` at address `at`.
  void Emit(int32_t source, int32_t line, int32_t at, std::initializer_list<uint8_t> bytes) {
    ctx.Files.cSourceListPos = source;
    ctx.Pass.StatementLine = line;
    ctx.Machine.Org(at);
    for (uint8_t b : bytes) ctx.Machine.EmitOpcode(b);
  }
  test::TTempDir dir;
  std::ostringstream out, err;
  TAssembler ctx;
  std::string main, inc;
};

TEST_F(ListingTest, RunsPerLineWithFileAnnouncements) {
  StartFinalPass(0);  // 48K: logical 8000h is cell 8000h
  Emit(0, 5, 0x8000, {0x3E, 0x01});
  Emit(0, 6, 0x8002, {1, 2, 3, 4, 5});
  Emit(1, 1, 0x8007, {0x00});
  Emit(1, 2, 0x8008, {0xC9});
  Emit(0, 7, 0x8009, {0xC3, 0x00, 0x80});
  Emit(0, 0, 0x9000, {0xFF});        // line 0: bytes without text
  Emit(0, 5, 0xA000, {0xAA, 0xBB});  // the same line again after a gap
  const TLines expected = {
      "# File " + main,
      "8000 3E 01       start:  ld a,1",
      "8002 01 02 03 04 05         db 1,2,3,4,5",
      "# End of file " + main,
      "# File " + inc,
      "8007 00                  nop",
      "8008 C9                  ret",
      "# End of file " + inc,
      "# File " + main,
      "8009 C3 00 80            jp start",
      "9000 FF         ",
      "A000 AA BB       start:  ld a,1",
      "# End of file " + main,
  };
  EXPECT_EQ(BuildListingLines(ctx.WriterEnv), expected);
  WriteListingFile(ctx.WriterEnv, "lst/main.lst");
  std::string bytes;
  for (const auto& l : expected) bytes += l + "\r\n";
  EXPECT_TRUE(test::BytesEq(bytes, test::ReadFile(dir.Path() + "/lst/main.lst")));
}

TEST_F(ListingTest, StatementsOfOneLineMergeIntoOneRun) {
  StartFinalPass(0);
  ctx.Machine.SetStoreOrigin(0, 5);  // a macro expansion carries its invocation's line
  Emit(0, 20, 0x8000, {0x00, 0x01});
  Emit(0, 21, 0x8002, {0x02, 0x03, 0x04});
  ctx.Machine.ClearStoreOrigin();
  EXPECT_EQ(BuildListingLines(ctx.WriterEnv),
            (TLines{"# File " + main, "8000 00 01 02 03 04 start:  ld a,1", "# End of file " + main}));
}

TEST_F(ListingTest, SourceWithoutTextAnnouncesNothing) {
  StartFinalPass(0);
  Emit(0, 5, 0x8000, {0x01});
  Emit(7, 2, 0x8001, {0x02});    // a source number with no file
  Emit(0, 99, 0x8002, {0x03});   // a line past the end of the text
  EXPECT_EQ(BuildListingLines(ctx.WriterEnv), (TLines{
                                        "# File " + main,
                                        "8000 01          start:  ld a,1",
                                        "# End of file " + main,
                                        "8001 02         ",
                                        "# File " + main,
                                        "8002 03         ",
                                        "# End of file " + main,
                                    }));
}

TEST_F(ListingTest, EmptyImageGivesEmptyListing) {
  StartFinalPass(0);
  EXPECT_TRUE(BuildListingLines(ctx.WriterEnv).empty());
  WriteListingFile(ctx.WriterEnv, "empty.lst");
  EXPECT_EQ(test::ReadFile(dir.Path() + "/empty.lst"), "");
}

TEST_F(ListingTest, UnmappedStoresShowAtTheDiscardCell) {
  StartFinalPass(2);  // 128K: the bottom 16K maps nowhere
  Emit(0, 6, 0x0000, {0x11, 0x22});
  EXPECT_EQ(BuildListingLines(ctx.WriterEnv),
            (TLines{"# File " + main, "239000 22         " + std::string(" ") + "        db 1,2,3,4,5", "# End of file " + main}));
}

}  // namespace
}  // namespace tevo

namespace tevo {
namespace {

// Bytes planted through an alias or #define belong to the line that uses it,
// also when the text was defined in another file.
TEST(ListingOfSubstitutions, BytesBelongToTheUsingLine) {
  struct TCase {
    const char* Inc;
    const char* Use;
  };
  const TCase cases[] = {{"AA ALIAS nop\n", " AA\n"}, {"#define AA nop\n", " AA\n"}};
  for (const TCase& c : cases) {
    const test::TRunResult r = test::RunTevo(
        {{"inc.asm", c.Inc},
         {"main.asm", std::string(" INCLUDE \"inc.asm\"\n ORG $8000\n") + c.Use + " nop\n OUTPUT_LIST \"l.lst\"\n"}});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string& l = r.Written.at("l.lst");
    EXPECT_NE(l.find("8000 00           AA\r\n"), std::string::npos) << c.Inc << l;
    EXPECT_NE(l.find("8001 00           nop\r\n"), std::string::npos) << c.Inc << l;
    EXPECT_EQ(l.find("inc.asm"), std::string::npos) << c.Inc << l;
  }
}

}  // namespace
}  // namespace tevo
