// CP/M drives checked with cpmtools: mkfs.cpm formats the drive file, tevo
// writes files into it, cpmls lists them with their user and size and cpmcp
// copies them out unchanged; files that cpmcp puts in are read back by the
// IMPORT_CPM reader. The disk definitions are in tests/harness/diskdefs.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "harness/Context.h"
#include "harness/Oracle.h"
#include "harness/Runner.h"
#include "harness/Z80Emu.h"
#include "output/cpm/CpmDisk.h"

namespace tevo {
namespace {

using test::RunTool;
using test::TFiles;
using test::TZ80Reg;
using test::TZ80RunResult;
using test::TZ80Stop;

std::string DiskDefs() { return test::ReadFile(std::string(TEVO_SOURCE_DIR) + "/tests/harness/diskdefs"); }

// Bytes that differ from block to block and from byte to byte.
std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + (i >> 8) * 13 + seed);
  return s;
}

struct TGeometry {
  const char* Format;    // diskdef name
  const char* Settings;  // the same geometry as tevo settings
  char Drive;            // the disk the format describes
  size_t Offset;         // where that disk starts in the drive file
};

#define TEVO_SMALL_DISK                                                                         \
  " Tevo_cpm_sec_per_track = 32\n Tevo_cpm_sec_per_block = 16\n Tevo_cpm_blocks_per_disk = 128\n" \
  " Tevo_cpm_dir_cnt = 64\n Tevo_cpm_res_tracks_0 = 2\n"

const TGeometry kGeometries[] = {
    {"tevo-a", "", 'A', 0},
    {"tevo-small", TEVO_SMALL_DISK " Tevo_cpm_disk_cnt = 1\n", 'A', 0},
    {"tevo-small-x", TEVO_SMALL_DISK " Tevo_cpm_disk_cnt = 3\n", 'C', 2 * 128 * 2048},
    // Either side of the change to 16-bit block numbers: 256 and 257 usable blocks.
    {"tevo-256",
     " Tevo_cpm_sec_per_track = 8\n Tevo_cpm_sec_per_block = 8\n Tevo_cpm_blocks_per_disk = 257\n"
     " Tevo_cpm_dir_cnt = 32\n Tevo_cpm_res_tracks_0 = 1\n Tevo_cpm_disk_cnt = 1\n",
     'A', 0},
    {"tevo-257",
     " Tevo_cpm_sec_per_track = 16\n Tevo_cpm_sec_per_block = 16\n Tevo_cpm_blocks_per_disk = 258\n"
     " Tevo_cpm_dir_cnt = 32\n Tevo_cpm_res_tracks_0 = 1\n Tevo_cpm_disk_cnt = 1\n",
     'A', 0},
};

// A formatted drive file made by mkfs.cpm in dir.
std::string MakeDrive(const test::TTempDir& dir, const char* format) {
  const auto mk = RunTool({"mkfs.cpm", "-f", format, "drive.img"}, dir.Path());
  EXPECT_EQ(mk.ExitCode, 0) << mk.Output;
  return test::ReadFile(dir.Path() + "/drive.img");
}

TEST(OracleCpmTools, CpmToolsReadWhatTevoWrites) {
  TEVO_REQUIRE_TOOL("mkfs.cpm", "cpmtools");
  TEVO_REQUIRE_TOOL("cpmls", "cpmtools");
  TEVO_REQUIRE_TOOL("cpmcp", "cpmtools");
  for (const TGeometry& g : kGeometries) {
    SCOPED_TRACE(g.Format);
    test::TTempDir fmt;
    fmt.Write("diskdefs", DiskDefs());
    // The formatted disk where it lies in the drive (other disks unformatted).
    const std::string drive = std::string(g.Offset, '\0') + MakeDrive(fmt, g.Format);
    // The program: 40000 bytes at 0, 640 of them all different, then runs
    // of fill that change every 1000 bytes.
    const std::string d(1, g.Drive);
    std::string src = " EMULATE_SPECTRUM \"CPM\"\n Tevo_cpm_drives = \"drive.img\"\n" + std::string(g.Settings) +
                      " org 0\n";
    std::string data = Pattern(640, 1);
    for (size_t i = 0; i < data.size(); i += 16) {
      src += " db ";
      for (size_t j = i; j < i + 16; ++j) src += std::string(j > i ? "," : "") + std::to_string(static_cast<uint8_t>(data[j]));
      src += "\n";
    }
    for (int k = 0; data.size() < 40000; ++k) {
      const size_t n = std::min<size_t>(1000, 40000 - data.size());
      src += " ds " + std::to_string(n) + "," + std::to_string((k * 37 + 5) & 0xFF) + "\n";
      data += std::string(n, static_cast<char>(k * 37 + 5));
    }
    src += " OUTPUT_CPM \"" + d + ":BIG.BIN\", 0, 40000\n OUTPUT_CPM \"" + d + ":TEN.TXT\", 100, 10\n";
    src += " Tevo_cpm_user = 5\n OUTPUT_CPM \"" + d + ":U5.COM\", 7, 300\n";
    auto r = test::RunTevo({{"main.asm", src}, {"drive.img", drive}, {"diskdefs", DiskDefs()}});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    ASSERT_TRUE(test::TextEq("nErrors = 0 nRedef = 0 nUndef = 0\n", r.Err));

    ASSERT_GT(r.Written["drive.img"].size(), g.Offset);
    test::TTempDir disk;
    disk.Write("diskdefs", DiskDefs());
    disk.Write("drive.img", r.Written["drive.img"].substr(g.Offset));
    const auto ls = RunTool({"cpmls", "-f", g.Format, "-l", "drive.img"}, disk.Path());
    ASSERT_EQ(ls.ExitCode, 0) << ls.Output;
    // Sizes and users as cpmls shows them: "0:" then the user-0 files, "5:" then the others.
    const size_t u0 = ls.Output.find("0:\n"), u5 = ls.Output.find("5:\n");
    ASSERT_NE(u0, std::string::npos) << ls.Output;
    ASSERT_NE(u5, std::string::npos) << ls.Output;
    EXPECT_NE(ls.Output.find(" 40000 "), std::string::npos) << ls.Output;
    EXPECT_LT(ls.Output.find("big.bin"), u5) << ls.Output;
    EXPECT_LT(ls.Output.find("ten.txt"), u5) << ls.Output;
    EXPECT_GT(ls.Output.find("u5.com"), u5) << ls.Output;
    EXPECT_NE(ls.Output.find("    10 "), std::string::npos) << ls.Output;
    EXPECT_NE(ls.Output.find("   300 "), std::string::npos) << ls.Output;

    const struct {
      const char* Name;
      std::string Bytes;
    } files[] = {{"0:big.bin", data}, {"0:ten.txt", data.substr(100, 10)}, {"5:u5.com", data.substr(7, 300)}};
    for (const auto& f : files) {
      const auto cp = RunTool({"cpmcp", "-f", g.Format, "drive.img", f.Name, "out.bin"}, disk.Path());
      ASSERT_EQ(cp.ExitCode, 0) << f.Name << ": " << cp.Output;
      EXPECT_TRUE(test::BytesEq(f.Bytes, test::ReadFile(disk.Path() + "/out.bin"))) << f.Name;
    }
  }
}

TEST(OracleCpmTools, TevoReadsWhatCpmToolsWrite) {
  TEVO_REQUIRE_TOOL("mkfs.cpm", "cpmtools");
  TEVO_REQUIRE_TOOL("cpmcp", "cpmtools");
  for (const TGeometry& g : kGeometries) {
    SCOPED_TRACE(g.Format);
    test::TTempDir dir;
    dir.Write("diskdefs", DiskDefs());
    MakeDrive(dir, g.Format);
    const struct {
      const char* HostName;
      const char* CpmName;  // as cpmcp names it
      int User;
      std::string Bytes;
    } files[] = {
        {"a.bin", "0:data.bin", 0, Pattern(50000, 3)},
        {"b.txt", "0:x", 0, Pattern(1, 4)},
        {"c.com", "7:prog.com", 7, Pattern(16384, 5)},
    };
    for (const auto& f : files) {
      dir.Write(f.HostName, f.Bytes);
      const auto cp = RunTool({"cpmcp", "-f", g.Format, "drive.img", f.HostName, f.CpmName}, dir.Path());
      ASSERT_EQ(cp.ExitCode, 0) << cp.Output;
    }

    // The disk where it lies in the drive.
    dir.Write("drive.img", std::string(g.Offset, '\0') + test::ReadFile(dir.Path() + "/drive.img"));
    std::ostringstream out, err;
    TAssembler ctx(out, err, dir.Path());
    ctx.Symbols.Initialise();
    auto set = [&](const std::string& name, const TExpRes& v) { ctx.Symbols.AssignValue(ctx.Symbols.Declare(name), v, false); };
    set("Tevo_cpm_drives", TExpRes::String("drive.img"));
    std::istringstream settings(g.Settings);
    std::string name, eq;
    int32_t value;
    while (settings >> name >> eq >> value) set(name, TExpRes::Integer(value));
    const std::string d(1, g.Drive);
    const char* cpmNames[] = {":DATA.BIN", ":X", ":PROG.COM"};  // cpmtools stores names in upper case
    for (int i = 0; i < 3; ++i) {
      set("Tevo_cpm_user", TExpRes::Integer(files[i].User));
      std::string bytes;
      EXPECT_TRUE(ctx.Cpm.ReadCpmFile(d + cpmNames[i], bytes)) << cpmNames[i];
      EXPECT_TRUE(test::BytesEq(files[i].Bytes, bytes)) << cpmNames[i];
    }
    EXPECT_EQ(err.str(), "");
  }
}

// The CP/M example makes its own disk; cpmtools, with the disk definitions
// shipped for users (examples/diskdefs), finds HELLO.COM on it, and the
// program, run with a stand-in for the BDOS, prints its line.
TEST(OracleCpmTools, ExampleMakesItsDiskWithTheProgram) {
  TEVO_REQUIRE_TOOL("cpmls", "cpmtools");
  TEVO_REQUIRE_TOOL("cpmcp", "cpmtools");
  TEVO_REQUIRE_Z80EX();
  const std::string example = test::ReadFile(std::string(TEVO_SOURCE_DIR) + "/examples/cpm.asm");
  const std::string shipped = test::ReadFile(std::string(TEVO_SOURCE_DIR) + "/examples/diskdefs");
  auto r = test::RunTevo({{"main.asm", example}, {"diskdefs", shipped}});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  ASSERT_EQ(r.Written.count("cpm.img"), 1u);
  EXPECT_EQ(r.Written["cpm.img"].size(), 128u * 2048);
  const auto ls = RunTool({"cpmls", "-f", "tevo-small", "cpm.img"}, r.Dir);
  EXPECT_EQ(ls.Output, "0:\nhello.com\n");
  const auto cp = RunTool({"cpmcp", "-f", "tevo-small", "cpm.img", "0:hello.com", "hello.com"}, r.Dir);
  ASSERT_EQ(cp.ExitCode, 0) << cp.Output;

  test::TZ80Emu cpu;
  cpu.Poke(0, 0x76);  // warm boot: HALT
  cpu.Load(0x100, test::ReadFile(r.Dir + "/hello.com"));
  cpu.Poke(0xFFFE, 0);  // the return address into the warm boot
  cpu.Poke(0xFFFF, 0);
  std::string printed;
  TZ80RunResult run = cpu.Run(0x100, {.StopAt = 5, .MaxInstructions = 10000}, 0xFFFE);
  while (run.Stop == TZ80Stop::zsAddress) {  // a BDOS call
    ASSERT_EQ(cpu.Reg(TZ80Reg::BC) & 0xFF, 9);
    for (uint16_t a = cpu.Reg(TZ80Reg::DE); cpu.Peek(a) != '$' && printed.size() < 100; ++a) printed += static_cast<char>(cpu.Peek(a));
    const uint16_t sp = cpu.Reg(TZ80Reg::SP);
    cpu.SetReg(TZ80Reg::PC, cpu.PeekWord(sp));
    cpu.SetReg(TZ80Reg::SP, static_cast<uint16_t>(sp + 2));
    run = cpu.Continue({.StopAt = 5, .MaxInstructions = 10000});
  }
  EXPECT_EQ(run.Stop, TZ80Stop::zsHalt);
  EXPECT_EQ(printed, "Hello from tevo!\r\n");
}

}  // namespace
}  // namespace tevo
