// A small Z80 machine over libz80ex for checking planted Z80 code (tape
// loaders, decompressors) by what it does: RAM (64K, or larger behind a
// paging hook), bytes loaded at an address, a run from PC until HALT, a stop
// address or an instruction limit, registers and memory to read back, port
// writes recorded, and port reads answered by a hook.
#pragma once
#include <gtest/gtest.h>

#include "harness/Host.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tevo::test {

inline constexpr const char* kZ80ExPackage = "libz80ex-dev";

// Success when the test binary was built with libz80ex; otherwise a failure
// naming the Debian package to install (and to rebuild after).
::testing::AssertionResult RequireZ80Ex();
#ifdef _WIN32
#define TEVO_REQUIRE_Z80EX() TEVO_LINUX_ONLY("the Z80 emulator (libz80ex-dev)")
#else
#define TEVO_REQUIRE_Z80EX() ASSERT_TRUE(::tevo::test::RequireZ80Ex())
#endif

enum class TZ80Reg { AF, BC, DE, HL, AF_, BC_, DE_, HL_, IX, IY, PC, SP, I, R, IM, IFF1, IFF2 };

enum class TZ80Stop {
  zsHalt,       // a HALT instruction was executed
  zsAddress,    // PC reached the stop address, before running the instruction there
  zsLimit,      // the instruction limit was reached
  zsNoCpu,      // libz80ex is not available
};

struct TZ80RunLimits {
  int32_t StopAt = -1;                // stop when PC equals this address (-1: none)
  uint64_t MaxInstructions = 50'000'000;
  uint32_t FrameTStates = 0;          // when non-zero, raise a maskable interrupt every so many T-states
};

struct TZ80RunResult {
  TZ80Stop Stop = TZ80Stop::zsNoCpu;
  uint64_t Instructions = 0;  // complete instructions executed by this run
  uint64_t TStates = 0;       // T-states spent by this run
};

struct TZ80PortWrite {
  uint16_t Port;
  uint8_t Value;
  uint64_t TState;  // total T-states when the write happened
};

class TZ80Emu {
 public:
  // `ramSize` bytes of RAM, zero-filled. Without a paging hook addresses map
  // to RAM modulo its size.
  explicit TZ80Emu(size_t ramSize = 0x10000);
  ~TZ80Emu();
  TZ80Emu(const TZ80Emu&) = delete;
  TZ80Emu& operator=(const TZ80Emu&) = delete;

  bool Available() const;

  // Physical memory.
  void Load(uint16_t address, const std::string& bytes);  // through the address map
  std::string Read(uint16_t address, size_t length) const;
  uint8_t Peek(uint16_t address) const;
  void Poke(uint16_t address, uint8_t value);
  uint16_t PeekWord(uint16_t address) const;
  std::vector<uint8_t>& Ram() { return ram_; }

  // Paging: maps a CPU address to an index in Ram(); return SIZE_MAX for a
  // write that must be ignored (ROM). `write` tells a write from a read.
  std::function<size_t(uint16_t address, bool write)> MapAddress;
  // Port input: the value an IN instruction reads; 0xFF when unset.
  std::function<uint8_t(uint16_t port, uint64_t tstate)> PortRead;
  // Called for every OUT as well as recorded in PortWrites().
  std::function<void(uint16_t port, uint8_t value, uint64_t tstate)> PortWrite;

  uint16_t Reg(TZ80Reg reg) const;
  void SetReg(TZ80Reg reg, uint16_t value);
  uint8_t A() const { return static_cast<uint8_t>(Reg(TZ80Reg::AF) >> 8); }
  uint8_t F() const { return static_cast<uint8_t>(Reg(TZ80Reg::AF)); }

  // Sets PC (and SP when `sp` >= 0) and runs until a stop condition.
  TZ80RunResult Run(uint16_t pc, const TZ80RunLimits& limits = {}, int32_t sp = -1);
  // Continues from the current state.
  TZ80RunResult Continue(const TZ80RunLimits& limits = {});
  void Reset();

  const std::vector<TZ80PortWrite>& PortWrites() const { return portWrites_; }
  void ClearPortWrites() { portWrites_.clear(); }
  uint64_t TotalTStates() const { return tstates_; }

  // Used by the libz80ex callbacks.
  uint8_t OnMemRead(uint16_t address);
  void OnMemWrite(uint16_t address, uint8_t value);
  uint8_t OnPortRead(uint16_t port);
  void OnPortWrite(uint16_t port, uint8_t value);

 private:
  size_t Index(uint16_t address, bool write) const;
  uint64_t Now() const;

  std::vector<uint8_t> ram_;
  std::vector<TZ80PortWrite> portWrites_;
  uint64_t tstates_ = 0;
  void* cpu_ = nullptr;  // Z80EX_CONTEXT*
};

}  // namespace tevo::test
