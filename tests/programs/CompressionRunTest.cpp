// TEVOCOMPRESS in whole programs: labels after the statement follow the
// block, the statement's errors, prints and warnings of the last pass only,
// and a refused block that leaves the program as assembled.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness/Runner.h"
#include "harness/Z80Forms.h"

namespace tevo {
namespace {

using test::BytesEq;
using test::HexToBytes;
using test::RunSource;
using test::TextEq;

// 200 bytes of code and data at 0x8000 to compress, with a label after it.
constexpr const char* kProgram =
    "        ORG $8000\n"
    "start:  LD HL,$5800\n"
    "        LD DE,$5801\n"
    "        LD BC,767\n"
    "        LD (HL),7\n"
    "        LDIR\n"
    "        JP tail\n"
    "        DS 150,$E5\n"
    "        DB 1,2,1,2,1,2,1,2,1,2,1,2\n"
    "finish:\n";

TEST(CompressionRun, LabelsAfterTheStatementFollowTheBlock) {
  const std::string src = std::string(kProgram) +
                          "        TEVOCOMPRESS start, finish, start\n"
                          "tail:   RET\n"
                          "        OUTPUT_BIN \"out.bin\", $5B00, tail+1-$5B00\n"
                          "        EXPORT_SYM \"out.sym\", $80\n";
  const test::TRunResult r = RunSource(src);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(TextEq("nErrors = 0 nRedef = 0 nUndef = 0\n", r.Err));
  const auto sym = test::ParseSymbolFile(r.Written.at("out.sym"));
  const std::string bin = r.Written.at("out.bin");
  // tail is right after the block, and the RET is there.
  const int tail = std::stoi(sym.at("tail").substr(1), nullptr, 16);
  ASSERT_EQ(static_cast<size_t>(tail + 1 - 0x5B00), bin.size());
  EXPECT_EQ(static_cast<uint8_t>(bin.back()), 0xC9);
  EXPECT_TRUE(BytesEq(HexToBytes("F3 C3"), bin.substr(0, 2)));
  // The code jumping to tail was compressed with tail's final value.
  const std::string stream = bin.substr(4, tail - 0x5B00 - 4 - 57);
  EXPECT_NE(stream.find(HexToBytes("C3") + std::string(1, static_cast<char>(tail & 0xFF)) +
                        std::string(1, static_cast<char>(tail >> 8))),
            std::string::npos);
}

TEST(CompressionRun, Diagnostics) {
  struct Case {
    const char* Name;
    std::string Statement;
    const char* Errors;
  } cases[] = {
      {"an end past 64K", "TEVOCOMPRESS start, $10001, start", "main.asm:   11  : error: Range Error\n"},
      {"a negative start", "TEVOCOMPRESS -1, finish, start", "main.asm:   11  : error: Range Error\n"},
      {"a work address past 64K", "TEVOCOMPRESS start, finish, start, $10000", "main.asm:   11  : error: Range Error\n"},
      {"a missing operand", "TEVOCOMPRESS start, finish", "main.asm:   11  : error: Syntax Error\n"},
      {"a block that would not fit below 0x10000", "TEVOCOMPRESS start, finish, start, $FFE0",
       "main.asm:   11  : error: Address Error\n"},
      {"a block over assembled bytes outside the range", "TEVOCOMPRESS start, finish, start : ORG $5B10 : DB 1",
       "main.asm:   11  : error: Address Error\n"},
      {"a moved block over assembled bytes at the top of memory",
       "TEVOCOMPRESS start, finish, start, $8010 : ORG $FFF0 : DB 1", "main.asm:   11  : error: Address Error\n"},
      {"assembled bytes clear of both are fine", "TEVOCOMPRESS start, finish, start, $8010 : ORG $F000 : DB 1", ""},
      {"an empty range is no error", "TEVOCOMPRESS finish, finish, start", ""},
      {"nor is a reversed one", "TEVOCOMPRESS finish, start, start", ""},
      // Only one range is packed: a second request would replace the first.
      {"a second TEVOCOMPRESS", "TEVOCOMPRESS start, finish, start\n  TEVOCOMPRESS start, start+10, start, $6000",
       "main.asm:   12  : error: Not Supported Error: a second TEVOCOMPRESS, the first is at main.asm line 11\n"},
  };
  for (const auto& c : cases) {
    const test::TRunResult r = RunSource(std::string(kProgram) + "tail:   " + c.Statement + "\n");
    EXPECT_TRUE(TextEq(c.Errors, test::ErrorLines(r))) << c.Name;
    EXPECT_EQ(r.ExitCode, *c.Errors ? 1 : 0) << c.Name;
  }
}

// A label after the statement takes further passes to follow the block; only
// the last of them, whose image is written, prints and warns.
TEST(CompressionRun, PrintsAndWarningsComeOnceWhenLabelsFollowTheBlock) {
  const std::string src = std::string(kProgram) +
                          "        TEVOCOMPRESS start, finish, start\n"
                          "tail:   RET\n"
                          "        TEVOPRINTHEX tail\n"
                          "        TEVOPRINT \"at \", tail\n"
                          "pp      PROC\n"
                          "        NOP\n"
                          "        PEND\n"
                          "        EXPORT_SYM \"out.sym\", $80\n";
  const test::TRunResult r = RunSource(src);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const int tail = std::stoi(test::ParseSymbolFile(r.Written.at("out.sym")).at("tail").substr(1), nullptr, 16);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", tail);
  EXPECT_TRUE(TextEq(std::string(hex) + " \nat " + std::to_string(tail) + " \nnErrors = 0 nRedef = 0 nUndef = 0\n", r.Err));
  EXPECT_TRUE(TextEq("Assembling: main.asm\nmain.asm:   17  : warning: - pend doesn't include a RET instruction\n"
                     "Assembled: main.asm\n",
                     r.Out));
}

TEST(CompressionRun, ARefusedBlockLeavesTheProgramAsAssembled) {
  const std::string src = std::string(kProgram) +
                          "tail:   TEVOCOMPRESS start, finish, start, $FFE0\n"
                          "        OUTPUT_BIN \"out.bin\", start, finish-start\n";
  const test::TRunResult r = RunSource(src);
  EXPECT_EQ(r.ExitCode, 1);
  const std::string bin = r.Written.at("out.bin");
  EXPECT_TRUE(BytesEq(HexToBytes("21 00 58 11 01 58"), bin.substr(0, 6)));
}

}  // namespace
}  // namespace tevo
