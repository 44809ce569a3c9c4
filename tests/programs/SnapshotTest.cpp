// The snapshot writers, checked from outside: every SZX, Z80 and ZX SNA file
// is read back by libspectrum (machine, registers, paging, every bank against
// the memory image as OUTPUT_BIN writes it), converted with snapconv, and run
// in an emulated Z80 from its loaded state. The byte layouts that matter
// (the compression, the SNA stack vector and bank order, the CPC header) are
// checked against the bytes themselves.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <vector>

#include "harness/Oracle.h"
#include "harness/Runner.h"
#include "harness/SpectrumSnap.h"
#include "harness/Z80Emu.h"
#include "output/snapshot/Snapshots.h"

namespace tevo::test {
namespace {

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%X", v);
  return buf;
}

uint16_t Word(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}
uint32_t Long(const std::string& s, size_t at) { return Word(s, at) | uint32_t{Word(s, at + 2)} << 16; }
uint8_t Byte(const std::string& s, size_t at) { return static_cast<uint8_t>(s[at]); }

// A Spectrum machine the snapshots are written for.
struct TModel {
  const char* Name;      // EMULATE_SPECTRUM operand
  bool b128;             // eight banks, paging by $7FFD
  uint32_t BankOrigin;   // logical address of bank 0 (banks 5, 2, 0 at $4000.. for the 48K)
  TSnapMachine Szx, Z80, Sna;
};

const TModel kModels[] = {
    {"48K", false, 0, TSnapMachine::sm48K, TSnapMachine::sm48K, TSnapMachine::sm48K},
    {"128K", true, 0x10000, TSnapMachine::sm128K, TSnapMachine::sm128K, TSnapMachine::smPentagon},
    {"2", true, 0x10000, TSnapMachine::smPlus2, TSnapMachine::sm128K, TSnapMachine::smPentagon},
    {"3", true, 0x10000, TSnapMachine::smPlus3, TSnapMachine::sm128K, TSnapMachine::smPentagon},
    {"NEXT", true, 0x40000, TSnapMachine::sm48K, TSnapMachine::sm128K, TSnapMachine::smPentagon},
};

// Logical address of bank n in the model's address space.
uint32_t BankAddress(const TModel& m, int n) {
  if (!m.b128) return n == 5 ? 0x4000 : n == 2 ? 0x8000 : 0xC000;
  return m.BankOrigin + static_cast<uint32_t>(n) * 0x4000;
}

std::vector<int> BanksOf(const TModel& m) {
  return m.b128 ? std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7} : std::vector<int>{5, 2, 0};
}

// Reads the byte at $D000 (bank 3 paged in on the 128K machines, bank 0 on
// the 48K), adds B, stores the sum at $8100 and loops at `done`.
std::string ProgramSource(const TModel& m) {
  std::string s = " EMULATE_SPECTRUM \"" + std::string(m.Name) + "\"\n";
  s += "Tevo_AF equ $A1F1\nTevo_BC equ $0300\nTevo_DE equ $D0E0\nTevo_HL equ $4321\n";
  s += "Tevo_IX equ $1EE1\nTevo_IY equ $5C3A\nTevo_I equ $3F\nTevo_IM equ 1\nTevo_AltHL equ $7788\n";
  if (m.b128) s += "Tevo_P7FFD equ $13\n";
  s += " org $8000\nstart: ld a,($D000)\n add a,b\n ld ($8100),a\ndone: jr done\n";
  // Three marks in every bank: $A0 + n at offset $1000, $B0 + n at $2000, $C0 + n at its end.
  for (int n : BanksOf(m)) {
    const uint32_t base = BankAddress(m, n);
    s += " org " + Hex(base + 0x1000) + "\n db " + Hex(0xA0 + n) + "\n";
    s += " org " + Hex(base + 0x2000) + "\n db " + Hex(0xB0 + n) + "\n";
    s += " org " + Hex(base + 0x3FFF) + "\n db " + Hex(0xC0 + n) + "\n";
    s += " OUTPUT_BIN \"bank" + std::to_string(n) + ".bin\", " + Hex(base) + ", $4000\n";
  }
  s += " OUTPUT_SZX \"s.szx\", $FF00, start\n OUTPUT_Z80 \"s.z80\", $FF00, start\n";
  s += " OUTPUT_SNA \"s.sna\", $FF00, start\n";
  return s;
}

class SnapshotModels : public ::testing::TestWithParam<TModel> {
 protected:
  void SetUp() override {
    TEVO_REQUIRE_LIBSPECTRUM();
    run_ = RunSource(ProgramSource(GetParam()));
    ASSERT_EQ(run_.ExitCode, 0) << run_.Err;
  }
  const std::string& File(const std::string& name) {
    static const std::string none;
    auto it = run_.Written.find(name);
    return it == run_.Written.end() ? none : it->second;
  }
  // Every bank the file holds equals the image, and the marks are there.
  void ExpectBanks(const TLoadedSnap& s, const std::vector<int>& banks) {
    for (int n : banks) {
      SCOPED_TRACE("bank " + std::to_string(n));
      ASSERT_EQ(s.Banks[n].size(), 0x4000u);
      EXPECT_TRUE(BytesEq(File("bank" + std::to_string(n) + ".bin"), s.Banks[n]));
      EXPECT_EQ(Byte(s.Banks[n], 0x1000), 0xA0 + n);
      EXPECT_EQ(Byte(s.Banks[n], 0x2000), 0xB0 + n);
      EXPECT_EQ(Byte(s.Banks[n], 0x3FFF), 0xC0 + n);
    }
  }
  TRunResult run_;
};

TEST_P(SnapshotModels, SzxCarriesTheMachineRegistersAndEveryBank) {
  const TModel& m = GetParam();
  TLoadedSnap s = LoadSnapshot(File("s.szx"), "s.szx");
  ASSERT_TRUE(s.Ok) << s.Error;
  EXPECT_EQ(s.Machine, m.Szx);
  EXPECT_EQ(s.PC, 0x8000);
  EXPECT_EQ(s.SP, 0xFF00);
  EXPECT_EQ(s.AF, 0xA1F1);
  EXPECT_EQ(s.BC, 0x0300);
  EXPECT_EQ(s.DE, 0xD0E0);
  EXPECT_EQ(s.HL, 0x4321);
  EXPECT_EQ(s.AltHL, 0x7788);
  EXPECT_EQ(s.IX, 0x1EE1);
  EXPECT_EQ(s.I, 0x3F);
  EXPECT_EQ(s.IFF1, 1);
  EXPECT_EQ(s.IFF2, 1);
  EXPECT_EQ(s.IM, 1);
  // The Next's SZX claims a 48K machine and holds banks 5, 2 and 0 only.
  const bool b128 = s.Is128();
  if (b128) {
    EXPECT_EQ(s.Port7FFD, 0x13);
  }
  ExpectBanks(s, b128 ? BanksOf(m) : std::vector<int>{5, 2, 0});
}

TEST_P(SnapshotModels, Z80HasFixedRegistersBesideSpAndPc) {
  const TModel& m = GetParam();
  TLoadedSnap s = LoadSnapshot(File("s.z80"), "s.z80");
  ASSERT_TRUE(s.Ok) << s.Error;
  EXPECT_EQ(s.Machine, m.Z80);
  EXPECT_EQ(s.PC, 0x8000);
  EXPECT_EQ(s.SP, 0xFF00);
  EXPECT_EQ(s.AF, 0x0054);
  EXPECT_EQ(s.BC, 0x8000);
  EXPECT_EQ(s.HL, 0x2D2B);
  EXPECT_EQ(s.IY, 0x5C3A);
  EXPECT_EQ(s.IX, s.Is128() ? 0xFD6C : 0x03D4);
  EXPECT_EQ(s.IFF1, 1);
  EXPECT_EQ(s.IM, 1);
  if (s.Is128()) {
    EXPECT_EQ(s.Port7FFD, 0x13);  // the program's paging, as in the SZX and SNA files
  }
  ExpectBanks(s, s.Is128() ? std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7} : std::vector<int>{5, 2, 0});
}

TEST_P(SnapshotModels, SnaCarriesRegistersPagingAndTheStartAddress) {
  const TModel& m = GetParam();
  const std::string& bytes = File("s.sna");
  TLoadedSnap s = LoadSnapshot(bytes, "s.sna");
  ASSERT_TRUE(s.Ok) << s.Error;
  EXPECT_EQ(s.Machine, m.Sna);
  EXPECT_EQ(s.PC, 0x8000);
  EXPECT_EQ(s.AF, 0xA1F1);
  EXPECT_EQ(s.BC, 0x0300);
  EXPECT_EQ(s.HL, 0x4321);
  EXPECT_EQ(s.IX, 0x1EE1);
  EXPECT_EQ(s.IFF1, 1);
  EXPECT_EQ(s.IM, 1);
  // The start address sits on the stack below SP $FF00 in both layouts; the
  // 48K reader pops it, the 128K one takes PC from the extension.
  EXPECT_EQ(s.SP, m.b128 ? 0xFEFE : 0xFF00);
  EXPECT_EQ(Word(bytes, 27 + 0xFEFE - 0x4000), 0x8000);
  if (m.b128) {
    EXPECT_EQ(bytes.size(), 131103u);
    EXPECT_EQ(s.Port7FFD, 0x13);
  } else {
    EXPECT_EQ(bytes.size(), 49179u);
  }
  // The bank at $C000 also holds the pushed start address, which the image does not.
  const int paged = m.b128 ? 3 : 0;
  for (int n : BanksOf(m)) {
    SCOPED_TRACE("bank " + std::to_string(n));
    std::string bank = s.Banks[n];
    ASSERT_EQ(bank.size(), 0x4000u);
    if (n == paged) {
      EXPECT_EQ(Word(bank, 0x3EFE), 0x8000);
      bank.replace(0x3EFE, 2, 2, '\0');
    }
    EXPECT_TRUE(BytesEq(File("bank" + std::to_string(n) + ".bin"), bank));
  }
}

// The loaded state runs: the program reads the paged bank, adds B from the
// snapshot's registers and stores the sum.
void RunLoaded(const TLoadedSnap& s, uint8_t expected) {
  TEVO_REQUIRE_Z80EX();
  TZ80Emu emu(9 * 0x4000);  // eight banks and a ROM
  std::vector<uint8_t>& ram = emu.Ram();
  for (int n = 0; n < 8; ++n)
    for (size_t i = 0; i < s.Banks[n].size(); ++i) ram[n * 0x4000 + i] = static_cast<uint8_t>(s.Banks[n][i]);
  const int paged = s.Is128() ? (s.Port7FFD & 7) : 0;
  emu.MapAddress = [paged](uint16_t a, bool write) -> size_t {
    const int slot = a >> 14;
    if (slot == 0) return write ? SIZE_MAX : 8 * 0x4000 + a;
    const int bank = slot == 1 ? 5 : slot == 2 ? 2 : paged;
    return static_cast<size_t>(bank) * 0x4000 + (a & 0x3FFF);
  };
  emu.SetReg(TZ80Reg::AF, s.AF);
  emu.SetReg(TZ80Reg::BC, s.BC);
  emu.SetReg(TZ80Reg::DE, s.DE);
  emu.SetReg(TZ80Reg::HL, s.HL);
  emu.SetReg(TZ80Reg::IX, s.IX);
  emu.SetReg(TZ80Reg::IY, s.IY);
  emu.SetReg(TZ80Reg::I, s.I);
  emu.SetReg(TZ80Reg::IM, s.IM);
  TZ80RunLimits limits;
  limits.StopAt = 0x8007;  // done
  limits.MaxInstructions = 1000;
  TZ80RunResult r = emu.Run(s.PC, limits, s.SP);
  ASSERT_EQ(r.Stop, TZ80Stop::zsAddress);
  EXPECT_EQ(emu.Peek(0x8100), expected);
}

TEST_P(SnapshotModels, EachKindRunsFromItsLoadedState) {
  const TModel& m = GetParam();
  struct {
    const char* File;
    uint8_t Expected;
  } cases[] = {
      // Bank 3 paged in (mark $A3) on the 128K machines, bank 0 (mark $A0) on
      // the 48K and in the Next's SZX, which is a 48K one; B = 3, or the fixed
      // B = $80 of the Z80 files.
      {"s.szx", static_cast<uint8_t>((m.b128 && m.Szx != TSnapMachine::sm48K ? 0xA3 : 0xA0) + 3)},
      {"s.z80", static_cast<uint8_t>((m.b128 ? 0xA3 : 0xA0) + 0x80)},
      {"s.sna", static_cast<uint8_t>((m.b128 ? 0xA3 : 0xA0) + 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TLoadedSnap s = LoadSnapshot(File(c.File), c.File);
    ASSERT_TRUE(s.Ok) << s.Error;
    RunLoaded(s, c.Expected);
  }
}

TEST_P(SnapshotModels, SnapconvCarriesTheMemoryFromSzxThroughZ80ToSna) {
  TEVO_REQUIRE_TOOL("snapconv", "fuse-emulator-utils");
  TTempDir dir;
  dir.Write("a.szx", File("s.szx"));
  ASSERT_EQ(RunTool({"snapconv", "a.szx", "b.z80"}, dir.Path()).ExitCode, 0);
  ASSERT_EQ(RunTool({"snapconv", "b.z80", "c.sna"}, dir.Path()).ExitCode, 0);
  TLoadedSnap a = LoadSnapshot(File("s.szx"), "a.szx");
  TLoadedSnap b = LoadSnapshot(ReadFile(dir.Path() + "/b.z80"), "b.z80");
  TLoadedSnap c = LoadSnapshot(ReadFile(dir.Path() + "/c.sna"), "c.sna");
  ASSERT_TRUE(a.Ok && b.Ok && c.Ok) << a.Error << b.Error << c.Error;
  EXPECT_EQ(b.PC, a.PC);
  EXPECT_EQ(c.PC, a.PC);
  const int paged = a.Is128() ? (a.Port7FFD & 7) : 0;
  for (int n = 0; n < 8; ++n) {
    SCOPED_TRACE("bank " + std::to_string(n));
    EXPECT_TRUE(BytesEq(a.Banks[n], b.Banks[n]));
    std::string sna = c.Banks[n];
    // snapconv's SNA pushes PC below SP ($FF00), in the bank at $C000; put
    // back the two bytes it changed.
    if (n == paged && sna.size() == 0x4000) sna.replace(0x3EFE, 2, a.Banks[n], 0x3EFE, 2);
    EXPECT_TRUE(BytesEq(a.Banks[n], sna));
  }
}

void PrintTo(const TModel& m, std::ostream* os) { *os << m.Name; }

INSTANTIATE_TEST_SUITE_P(Models, SnapshotModels, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string("Model") + info.param.Name; });

// ---- Byte layouts.

TEST(Z80Compression, RunsOfFiveAndEveryRunOfEdBecomeBlocks) {
  struct {
    std::string In, Out;
  } cases[] = {
      {std::string(4, '\x07'), std::string(4, '\x07')},
      {std::string(5, '\x07'), "\xED\xED\x05\x07"},
      {"\xED", "\xED\xED\x01\xED"},
      {"\xED\xED", "\xED\xED\x02\xED"},
      {std::string(300, '\x07'), "\xED\xED\xFF\x07\xED\xED\x2D\x07"},
      {std::string(258, '\x07'), "\xED\xED\xFF\x07\x07\x07\x07"},
      {std::string("\x01\xED\x02", 3), "\x01\xED\xED\x01\xED\x02"},
      {std::string("\x00\x00\x01", 3), std::string("\x00\x00\x01", 3)},
  };
  for (const auto& c : cases) EXPECT_TRUE(BytesEq(c.Out, Z80Compress(c.In))) << c.In.size() << " bytes";
}

TEST(Z80Snapshot, EmptyFortyEightKMemoryIsHeaderRunsAndEndMarker) {
  TRunResult r = RunSource(" EMULATE_SPECTRUM \"48K\"\nTevo_PC equ $8000\n OUTPUT_Z80 \"e.z80\"\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string& f = r.Written["e.z80"];
  ASSERT_EQ(f.size(), 30u + 193 * 4 + 4);
  EXPECT_EQ(Word(f, 6), 0x8000);  // PC
  EXPECT_EQ(Word(f, 8), 0xFF40);  // the 48K default SP
  EXPECT_EQ(Byte(f, 12), 0x2E);
  std::string runs;
  for (int i = 0; i < 192; ++i) runs += std::string("\xED\xED\xFF\x00", 4);
  runs += std::string("\xED\xED\xC0\x00", 4);
  EXPECT_TRUE(BytesEq(runs + std::string("\x00\xED\xED\x00", 4), f.substr(30)));
}

// Without Tevo_P7FFD the 128K files page bank 0 at $C000, where the
// assembler's image has it.
TEST(Z80Snapshot, PagingWithoutTheSymbolIsZero) {
  TEVO_REQUIRE_LIBSPECTRUM();
  TRunResult r = RunSource(" EMULATE_SPECTRUM \"128K\"\n OUTPUT_Z80 \"n.z80\", $FF00, $8000\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  TLoadedSnap s = LoadSnapshot(r.Written["n.z80"], "n.z80");
  ASSERT_TRUE(s.Ok) << s.Error;
  EXPECT_EQ(s.Port7FFD, 0);
}

// PC 0 in the first header marks the extended layout: a 48K file starting
// at 0 is written in it, as a 48K machine, and reads back with its memory.
TEST(Z80Snapshot, FortyEightKStartingAtZeroTakesTheExtendedLayout) {
  TEVO_REQUIRE_LIBSPECTRUM();
  TRunResult r = RunSource(" EMULATE_SPECTRUM \"48K\"\n org $4000\n db 1\n org $8000\n db 2\n org $FFFF\n db 3\n"
                           " OUTPUT_Z80 \"z.z80\", $FF00, 0\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string& f = r.Written["z.z80"];
  EXPECT_EQ(Word(f, 6), 0);
  EXPECT_EQ(Word(f, 30), 23);
  EXPECT_EQ(Byte(f, 34), 0);  // hardware: 48K
  TLoadedSnap s = LoadSnapshot(f, "z.z80");
  ASSERT_TRUE(s.Ok) << s.Error;
  EXPECT_EQ(s.Machine, TSnapMachine::sm48K);
  EXPECT_EQ(s.PC, 0);
  EXPECT_EQ(s.SP, 0xFF00);
  EXPECT_EQ(Byte(s.Banks[5], 0), 1);
  EXPECT_EQ(Byte(s.Banks[2], 0), 2);
  EXPECT_EQ(Byte(s.Banks[0], 0x3FFF), 3);
}

TEST(SnaSnapshot, FortyEightKPushesTheDefaultStartOnTheDefaultStack) {
  TRunResult r = RunSource(" EMULATE_SPECTRUM \"48K\"\nTevo_PC equ $8000\n OUTPUT_SNA \"d.sna\"\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string& f = r.Written["d.sna"];
  ASSERT_EQ(f.size(), 49179u);
  EXPECT_EQ(Word(f, 23), 0xFF3E);
  EXPECT_EQ(Byte(f, 27 + 0xBF3E), 0x00);
  EXPECT_EQ(Byte(f, 27 + 0xBF3F), 0x80);
}

// Bank n marked with n + 1 at its first byte.
std::string MarkedBanks128(const std::string& extra) {
  std::string s = " EMULATE_SPECTRUM \"128K\"\n" + extra;
  for (int n = 0; n < 8; ++n) s += " org " + Hex(0x10000 + n * 0x4000 + 0x100) + "\n db " + std::to_string(n + 1) + "\n";
  return s + " OUTPUT_SNA \"p.sna\", $C000, $8000\n";
}

std::vector<int> BankOrder(const std::string& f) {
  std::vector<int> order;
  for (size_t at = 27; at + 0x4000 <= f.size(); at += 0x4000) {
    order.push_back(Byte(f, at + 0x100) - 1);
    if (order.size() == 3) at += 4;  // PC, $7FFD and TR-DOS after the first three
  }
  return order;
}

TEST(SnaSnapshot, OneTwentyEightKBankOrderFollowsThePagedBank) {
  TRunResult a = RunSource(MarkedBanks128("Tevo_P7FFD equ $13\n"));
  ASSERT_EQ(a.ExitCode, 0) << a.Err;
  const std::string& f = a.Written["p.sna"];
  ASSERT_EQ(f.size(), 131103u);
  EXPECT_EQ(BankOrder(f), (std::vector<int>{5, 2, 3, 0, 1, 4, 6, 7}));
  EXPECT_EQ(Word(f, 27 + 0xC000), 0x8000);
  EXPECT_EQ(Byte(f, 27 + 0xC002), 0x13);
  EXPECT_EQ(Byte(f, 27 + 0xC003), 0);

  TRunResult b = RunSource(MarkedBanks128("Tevo_P7FFD equ 5\n"));
  ASSERT_EQ(b.ExitCode, 0) << b.Err;
  EXPECT_EQ(b.Written["p.sna"].size(), 147487u);
  EXPECT_EQ(BankOrder(b.Written["p.sna"]), (std::vector<int>{5, 2, 5, 0, 1, 3, 4, 6, 7}));
}

// With bank 5 or 2 paged at $C000 the file holds that bank twice; readers
// refuse it unless both copies are the same, so the pushed start address must
// reach both, wherever in the bank the stack lies (also split across its end).
TEST(SnaSnapshot, BankPagedTwiceHoldsTheSameStartAddressInBothCopies) {
  TEVO_REQUIRE_LIBSPECTRUM();
  struct {
    const char* P7FFD;
    uint16_t SP;
    int Bank;
    uint16_t Low, High;  // offsets in the bank of the start address's two bytes
  } cases[] = {
      {"$12", 0xBF00, 2, 0x3EFE, 0x3EFF},  // pushed into bank 2 at $8000
      {"$12", 0xD000, 2, 0x0FFE, 0x0FFF},  // pushed into bank 2 at $C000
      {"$15", 0x7000, 5, 0x2FFE, 0x2FFF},  // bank 5 at $4000
      {"$15", 0x0000, 5, 0x3FFE, 0x3FFF},  // bank 5 at $C000, from the top of memory
      {"$12", 0xC001, 2, 0x3FFF, 0x0000},  // $BFFF is bank 2's end, $C000 its start
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.P7FFD) + " SP " + Hex(c.SP));
    const std::string bankAt = Hex(0x10000 + c.Bank * 0x4000);
    TRunResult r = RunSource(" EMULATE_SPECTRUM \"128K\"\nTevo_P7FFD EQU " + std::string(c.P7FFD) +
                             "\n ORG $8100\nstart: JR start\n OUTPUT_SNA \"x.sna\", " + Hex(c.SP) +
                             ", start\n OUTPUT_BIN \"bank.bin\", " + bankAt + ", $4000\n");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string& f = r.Written["x.sna"];
    EXPECT_EQ(f.size(), 147487u);
    TLoadedSnap s = LoadSnapshot(f, "x.sna");
    ASSERT_TRUE(s.Ok) << s.Error;
    EXPECT_EQ(s.PC, 0x8100);
    EXPECT_EQ(s.SP, static_cast<uint16_t>(c.SP - 2));
    std::string bank = s.Banks[c.Bank];
    ASSERT_EQ(bank.size(), 0x4000u);
    EXPECT_EQ(Byte(bank, c.Low), 0x00);
    EXPECT_EQ(Byte(bank, c.High), 0x81);
    // Apart from the start address the bank is the assembled one.
    std::string image = r.Written["bank.bin"];
    bank[c.Low] = image[c.Low];
    bank[c.High] = image[c.High];
    EXPECT_TRUE(BytesEq(image, bank));
  }
}

TEST(SnaSnapshot, VectorChoiceLeavesTheStackAlone) {
  TRunResult r = RunSource(MarkedBanks128("bOnlyUse128KSNAVector equ 1\n"));
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string& f = r.Written["p.sna"];
  EXPECT_EQ(Word(f, 23), 0xC000);
  EXPECT_EQ(Word(f, 27 + 0xBFFE - 0x4000), 0);  // nothing pushed below $C000
  EXPECT_EQ(Word(f, 27 + 0xC000), 0x8000);
}

TEST(SnaSnapshot, StackWithoutRoomForTheStartAddress) {
  // 48K: the start address has nowhere else to go, so no file, one line and
  // exit code 1; the outputs after it are still written.
  for (const char* sp : {"$4001", "$0001", "$2000"}) {
    SCOPED_TRACE(sp);
    TRunResult r = RunSource(std::string(" EMULATE_SPECTRUM \"48K\"\n OUTPUT_SNA \"low.sna\", ") + sp +
                             ", $8000\n OUTPUT_SZX \"after.szx\"\n");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Written.count("low.sna"), 0u);
    EXPECT_EQ(r.Written.count("after.szx"), 1u);
    EXPECT_NE(r.Err.find("low.sna: the start address cannot be stored on the stack"), std::string::npos) << r.Err;
  }
  // Just enough room: the start address fills $4000-$4001.
  TRunResult ok = RunSource(" EMULATE_SPECTRUM \"48K\"\n OUTPUT_SNA \"ok.sna\", $4002, $8000\n");
  ASSERT_EQ(ok.ExitCode, 0) << ok.Err;
  EXPECT_EQ(Word(ok.Written["ok.sna"], 23), 0x4000);
  EXPECT_EQ(Word(ok.Written["ok.sna"], 27), 0x8000);
  // 128K: PC is in the extension; the stack is left as it is.
  TRunResult big = RunSource(" EMULATE_SPECTRUM \"128K\"\n OUTPUT_SNA \"big.sna\", $4001, $8000\n");
  ASSERT_EQ(big.ExitCode, 0) << big.Err;
  EXPECT_EQ(Word(big.Written["big.sna"], 23), 0x4001);
  EXPECT_EQ(Word(big.Written["big.sna"], 27 + 0xC000), 0x8000);
}

// ---- SZX blocks.

struct TSzxBlock {
  std::string Id, Data;
};

std::vector<TSzxBlock> SzxBlocks(const std::string& f) {
  std::vector<TSzxBlock> blocks;
  for (size_t at = 8; at + 8 <= f.size();) {
    const uint32_t len = Long(f, at + 4);
    blocks.push_back({f.substr(at, 4), f.substr(at + 8, len)});
    at += 8 + len;
  }
  return blocks;
}

TEST(SzxSnapshot, BlocksInOrderWithPagesCompressedByZlib) {
  struct {
    const char* Model;
    uint8_t MachineId;
    std::vector<int> Pages;
  } cases[] = {
      {"48K", 1, {5, 2, 0}}, {"128K", 2, {0, 1, 2, 3, 4, 5, 6, 7}}, {"2", 3, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"3", 5, {0, 1, 2, 3, 4, 5, 6, 7}}, {"NEXT", 1, {5, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Model);
    TRunResult r = RunSource(std::string(" EMULATE_SPECTRUM \"") + c.Model + "\"\n org $C000\n db 1,2,3\n OUTPUT_SZX \"z.szx\"\n");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string& f = r.Written["z.szx"];
    EXPECT_EQ(f.substr(0, 8), std::string("ZXST\x01\x01", 6) + static_cast<char>(c.MachineId) + '\0');
    std::vector<TSzxBlock> b = SzxBlocks(f);
    ASSERT_EQ(b.size(), 3 + c.Pages.size());
    EXPECT_EQ(b[0].Id, "CRTR");
    EXPECT_EQ(b[0].Data, std::string(kSnapshotCreator, 32) + std::string("\x01\x00\x01\x00", 4));
    EXPECT_EQ(b[1].Id, "Z80R");
    EXPECT_EQ(b[1].Data.size(), 37u);
    EXPECT_EQ(b[2].Id, "SPCR");
    EXPECT_EQ(b[2].Data, std::string("\x07\x00\x00\x00\x00\x00\x00\x00", 8));
    for (size_t i = 0; i < c.Pages.size(); ++i) {
      const TSzxBlock& p = b[3 + i];
      EXPECT_EQ(p.Id, "RAMP");
      EXPECT_EQ(Word(p.Data, 0), 1);
      EXPECT_EQ(Byte(p.Data, 2), c.Pages[i]);
      std::string page(0x4000, '\0');
      uLongf size = 0x4000;
      ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(page.data()), &size,
                           reinterpret_cast<const Bytef*>(p.Data.data() + 3), p.Data.size() - 3),
                Z_OK);
      EXPECT_EQ(size, 0x4000u);
      // $C000 is page 0 on every model.
      if (c.Pages[i] == 0) {
        EXPECT_EQ(page.substr(0, 3), "\x01\x02\x03");
      }
    }
  }
}

TEST(SzxSnapshot, CreatorTextFillsExactly32Bytes) {
  EXPECT_EQ(std::string(kSnapshotCreator).size(), 32u);
  EXPECT_NE(std::string(kSnapshotCreator).find("Tevo"), std::string::npos);
}

// ---- Amstrad CPC, read by a reader of its own.

TEST(CpcSnaSnapshot, HeaderDefaultsRegistersAndMemory) {
  struct {
    const char* Model;
    uint32_t Memory;
  } cases[] = {{"CPC64", 0x10000}, {"CPC128", 0x20000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Model);
    TRunResult r = RunSource(std::string(" EMULATE_SPECTRUM \"") + c.Model +
                             "\"\nTevo_AF equ $1234\nTevo_BC equ $5678\nTevo_DE equ $9ABC\nTevo_HL equ $DEF0\n"
                             "Tevo_IX equ $1122\nTevo_IY equ $3344\nTevo_R equ $55\nTevo_I equ $66\n"
                             "Tevo_AltAF equ $A1A2\nTevo_AltHL equ $B1B2\n"
                             " org $4000\n db $AB\n org $FFFF\n db $CD\n OUTPUT_SNA \"c.sna\", $BFF0, $4000\n");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string& f = r.Written["c.sna"];
    ASSERT_EQ(f.size(), 0x100 + c.Memory);
    EXPECT_EQ(f.substr(0, 8), "MV - SNA");
    EXPECT_EQ(f.substr(8, 8), std::string(8, '\0'));
    EXPECT_EQ(Byte(f, 0x10), 1);                       // version
    EXPECT_EQ(Byte(f, 0x11), 0x34);                    // F
    EXPECT_EQ(Byte(f, 0x12), 0x12);                    // A
    EXPECT_EQ(Word(f, 0x13), 0x5678);                  // C, B
    EXPECT_EQ(Word(f, 0x15), 0x9ABC);
    EXPECT_EQ(Word(f, 0x17), 0xDEF0);
    EXPECT_EQ(Byte(f, 0x19), 0x55);
    EXPECT_EQ(Byte(f, 0x1A), 0x66);
    EXPECT_EQ(Word(f, 0x1B), 0x0101);                  // IFF1, IFF2
    EXPECT_EQ(Word(f, 0x1D), 0x1122);
    EXPECT_EQ(Word(f, 0x1F), 0x3344);
    EXPECT_EQ(Word(f, 0x21), 0xBFF0);
    EXPECT_EQ(Word(f, 0x23), 0x4000);
    EXPECT_EQ(Byte(f, 0x25), 1);                       // IM 1
    EXPECT_EQ(Word(f, 0x26), 0xA1A2);
    EXPECT_EQ(Word(f, 0x2C), 0xB1B2);
    EXPECT_EQ(Byte(f, 0x2E), 0x0F);                    // selected pen
    EXPECT_EQ(Byte(f, 0x40), 0x8D);                    // multi-configuration
    EXPECT_EQ(Byte(f, 0x59), 0x82);                    // PPI control
    EXPECT_EQ(Byte(f, 0x5A), 0x0E);                    // sound register selected
    EXPECT_EQ(Word(f, 0x6B), c.Memory / 1024);
    EXPECT_EQ(f.substr(0xE0, 32), std::string(kSnapshotCreator, 32));
    EXPECT_EQ(Byte(f, 0x100 + 0x4000), 0xAB);
    EXPECT_EQ(Byte(f, 0x100 + 0xFFFF), 0xCD);
  }
}

// ---- The examples.

TEST(SnapshotExamples, EveryExampleSnapshotLoads) {
  TEVO_REQUIRE_LIBSPECTRUM();
  struct {
    const char* Source;
    std::vector<const char*> Files;
  } cases[] = {
      {"snapshot48.asm", {"snapshot48.szx", "snapshot48.z80", "snapshot48.sna"}},
      {"snapshot128.asm", {"snapshot128.szx", "snapshot128.sna"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    TRunOptions o;
    o.Args = {c.Source};
    TRunResult r = RunTevo({{c.Source, ReadFile(std::string(TEVO_SOURCE_DIR) + "/examples/" + c.Source)}}, o);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    for (const char* f : c.Files) {
      TLoadedSnap s = LoadSnapshot(r.Written[f], f);
      ASSERT_TRUE(s.Ok) << f << ": " << s.Error;
      EXPECT_EQ(s.PC, 0x8000) << f;
    }
  }
  TRunOptions o;
  o.Args = {"cpc.asm"};
  TRunResult cpc = RunTevo({{"cpc.asm", ReadFile(std::string(TEVO_SOURCE_DIR) + "/examples/cpc.asm")}}, o);
  ASSERT_EQ(cpc.ExitCode, 0) << cpc.Err;
  EXPECT_EQ(cpc.Written["cpc.sna"].size(), 65792u);
}

// ---- Failures.

TEST(SnapshotFiles, UnwritableFileIsOneLineAndExitOne) {
  TRunResult r = RunTevo({{"main.asm", " org $8000\n nop\n OUTPUT_SZX \"blocked/s.szx\"\n"}, {"blocked", "a file"}});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("s.szx"), std::string::npos) << r.Err;
}

TEST(SnapshotFiles, SnaOnAModelWithoutALayoutIsRefused) {
  TRunResult r = RunSource(" EMULATE_SPECTRUM \"CPM\"\n OUTPUT_SNA \"x.sna\"\n OUTPUT_SZX \"x.szx\"\n");
  EXPECT_EQ(r.Written.count("x.sna"), 0u);
  EXPECT_EQ(r.Written.count("x.szx"), 1u);  // the next request is still written
  EXPECT_NE(r.Err.find("Sorry, Tevo can't generate SNA files for this machine model"), std::string::npos);
}

}  // namespace
}  // namespace tevo::test
