// The emulator harness runs a small program built with GNU as and reports
// what it did: registers, memory, port traffic and why it stopped.
#include <gtest/gtest.h>

#include "harness/GnuAs.h"
#include "harness/Runner.h"
#include "harness/Z80Emu.h"
#include "harness/Z80Forms.h"

namespace tevo::test {
namespace {

// Sums a table, copies it with LDIR, sends each byte to port 0xFE, reads
// port 0x1F into C, then halts.
constexpr const char* kProgram = R"(
        org 0x8000
start:  ld hl,table
        ld b,4
        xor a
sum:    add a,(hl)
        inc hl
        djnz sum
        ld (result),a
        ld hl,table
        ld de,0x9000
        ld bc,4
copy:   ldir
        ld hl,table
        ld b,4
send:   ld a,(hl)
        out (0xFE),a
        inc hl
        djnz send
        in a,(0x1F)
        ld c,a
here:   halt
table:  db 0x10,0x20,0x30,0x05
result: db 0
)";

class OracleZ80EmuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TEVO_REQUIRE_Z80EX();
    TEVO_REQUIRE_GNU_AS();
    TGnuAsProgram p = AssembleWithGnuAs(kProgram, 0x8000);
    ASSERT_TRUE(p.Ok) << p.Messages;
    code_ = p.Bytes;
    symbols_ = p.Symbols;
  }
  std::string code_;
  std::map<std::string, uint32_t> symbols_;
};

TEST_F(OracleZ80EmuTest, RunsToHaltAndReportsWhatTheProgramDid) {
  TZ80Emu emu;
  emu.Load(0x8000, code_);
  emu.PortRead = [](uint16_t port, uint64_t) -> uint8_t { return (port & 0xFF) == 0x1F ? 0x5A : 0xFF; };
  TZ80RunResult r = emu.Run(0x8000, {}, 0xFF00);
  ASSERT_EQ(r.Stop, TZ80Stop::zsHalt);
  EXPECT_GT(r.TStates, r.Instructions);
  EXPECT_EQ(emu.Peek(static_cast<uint16_t>(symbols_["result"])), 0x65);  // the sum
  EXPECT_TRUE(BytesEq(HexToBytes("10 20 30 05"), emu.Read(0x9000, 4)));
  ASSERT_EQ(emu.PortWrites().size(), 4u);
  const uint8_t sent[] = {0x10, 0x20, 0x30, 0x05};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(emu.PortWrites()[i].Port & 0xFF, 0xFE);
    EXPECT_EQ(emu.PortWrites()[i].Value, sent[i]);
    if (i > 0) {
      EXPECT_GT(emu.PortWrites()[i].TState, emu.PortWrites()[i - 1].TState);
    }
  }
  // OUT (n),A puts A on the high half of the port address.
  EXPECT_EQ(emu.PortWrites()[0].Port >> 8, 0x10);
  EXPECT_EQ(emu.Reg(TZ80Reg::BC) & 0xFF, 0x5A);
  EXPECT_EQ(emu.Reg(TZ80Reg::SP), 0xFF00);
}

TEST_F(OracleZ80EmuTest, StopsAtAnAddressOrTheInstructionLimit) {
  TZ80Emu emu;
  emu.Load(0x8000, code_);
  TZ80RunLimits atLdir;
  ASSERT_TRUE(symbols_.count("copy"));
  atLdir.StopAt = static_cast<int32_t>(symbols_["copy"]);  // the LDIR: nothing copied yet
  TZ80RunResult r = emu.Run(0x8000, atLdir, 0xFF00);
  ASSERT_EQ(r.Stop, TZ80Stop::zsAddress);
  EXPECT_EQ(emu.Reg(TZ80Reg::PC), symbols_["copy"]);
  EXPECT_EQ(emu.Peek(static_cast<uint16_t>(symbols_["copy"])), 0xED);
  EXPECT_EQ(emu.Peek(0x9000), 0);
  EXPECT_EQ(emu.Reg(TZ80Reg::BC), 4);

  // A loop that never ends is cut off by the limit.
  TZ80Emu loop;
  loop.Load(0, HexToBytes("18 FE"));  // jr $
  TZ80RunLimits few;
  few.MaxInstructions = 1000;
  r = loop.Run(0, few);
  EXPECT_EQ(r.Stop, TZ80Stop::zsLimit);
  EXPECT_EQ(r.Instructions, 1000u);
  EXPECT_EQ(r.TStates, 12000u);
}

TEST(OracleZ80EmuPagingTest, MapHookAndPortWritesSwitchBanks) {
  TEVO_REQUIRE_Z80EX();
  TEVO_REQUIRE_GNU_AS();
  TGnuAsProgram p = AssembleWithGnuAs(R"(
        org 0x8000
        ld a,0x77
        ld (0x0100),a   ; ROM: ignored
        ld (0xC000),a   ; bank 0
        ld a,1
        out (0xFD),a    ; page in bank 1
        ld a,0x88
        ld (0xC000),a
        halt
)", 0x8000);
  ASSERT_TRUE(p.Ok) << p.Messages;
  // 64K, then one more 16K bank at 0x10000. 0x0000-0x3FFF is ROM; 0xC000-0xFFFF
  // shows the bank selected by the last write to port 0xFD.
  TZ80Emu emu(0x14000);
  size_t bank = 0;
  emu.MapAddress = [&bank](uint16_t a, bool write) -> size_t {
    if (a < 0x4000) return write ? SIZE_MAX : a;
    if (a >= 0xC000 && bank == 1) return 0x10000 + (a - 0xC000);
    return a;
  };
  emu.PortWrite = [&bank](uint16_t port, uint8_t value, uint64_t) {
    if ((port & 0xFF) == 0xFD) bank = value & 1;
  };
  emu.Load(0x8000, p.Bytes);
  emu.Poke(0x0100, 0x11);
  ASSERT_EQ(emu.Run(0x8000).Stop, TZ80Stop::zsHalt);
  EXPECT_EQ(emu.Peek(0x0100), 0x11);
  EXPECT_EQ(emu.Ram()[0xC000], 0x77);
  EXPECT_EQ(emu.Ram()[0x10000], 0x88);
  EXPECT_EQ(emu.Peek(0xC000), 0x88);
}

}  // namespace
}  // namespace tevo::test
