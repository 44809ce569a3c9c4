// TZ80Emu over libz80ex. When the test binary is built without the library
// (TEVO_HAVE_Z80EX undefined) every run stops at once with zsNoCpu and
// RequireZ80Ex() fails, naming the package to install.
#include "harness/Z80Emu.h"

#ifdef TEVO_HAVE_Z80EX
#include <z80ex/z80ex.h>
#endif

namespace tevo::test {

::testing::AssertionResult RequireZ80Ex() {
#ifdef TEVO_HAVE_Z80EX
  return ::testing::AssertionSuccess();
#else
  return ::testing::AssertionFailure()
         << "the Z80 emulator library is missing; install the Debian package '" << kZ80ExPackage
         << "' (apt-get install " << kZ80ExPackage << ", or run scripts/install-deps) and reconfigure the build";
#endif
}

#ifdef TEVO_HAVE_Z80EX
namespace {

// The `data` pointer is the `this` given to z80ex_create, so the callbacks reach the emulator that
// owns the context. Copying TZ80Emu is deleted, which keeps that pointer valid.
TZ80Emu& Self(void* data) { return *static_cast<TZ80Emu*>(data); }

Z80EX_BYTE MemRead(Z80EX_CONTEXT*, Z80EX_WORD addr, int, void* data) { return Self(data).OnMemRead(addr); }
void MemWrite(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* data) {
  Self(data).OnMemWrite(addr, value);
}
Z80EX_BYTE PortIn(Z80EX_CONTEXT*, Z80EX_WORD port, void* data) { return Self(data).OnPortRead(port); }
void PortOut(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* data) {
  Self(data).OnPortWrite(port, value);
}
// Supplies the byte read while an interrupt is acknowledged: in IM 0 it is the opcode of RST 0x38,
// in IM 2 the low byte of the vector address.
Z80EX_BYTE IntRead(Z80EX_CONTEXT*, void*) { return 0xFF; }

Z80EX_CONTEXT* Cpu(void* p) { return static_cast<Z80EX_CONTEXT*>(p); }

Z80_REG_T ToZ80Ex(TZ80Reg reg) {
  switch (reg) {
    case TZ80Reg::AF: return regAF;
    case TZ80Reg::BC: return regBC;
    case TZ80Reg::DE: return regDE;
    case TZ80Reg::HL: return regHL;
    case TZ80Reg::AF_: return regAF_;
    case TZ80Reg::BC_: return regBC_;
    case TZ80Reg::DE_: return regDE_;
    case TZ80Reg::HL_: return regHL_;
    case TZ80Reg::IX: return regIX;
    case TZ80Reg::IY: return regIY;
    case TZ80Reg::PC: return regPC;
    case TZ80Reg::SP: return regSP;
    case TZ80Reg::I: return regI;
    case TZ80Reg::R: return regR;
    case TZ80Reg::IM: return regIM;
    case TZ80Reg::IFF1: return regIFF1;
    case TZ80Reg::IFF2: return regIFF2;
  }
  return regPC;
}

}  // namespace
#endif

// A size of 0 becomes one byte, because Index() takes the address modulo the size.
TZ80Emu::TZ80Emu(size_t ramSize) : ram_(ramSize ? ramSize : 1, 0) {
#ifdef TEVO_HAVE_Z80EX
  cpu_ = z80ex_create(MemRead, this, MemWrite, this, PortIn, this, PortOut, this, IntRead, this);
#endif
}

TZ80Emu::~TZ80Emu() {
#ifdef TEVO_HAVE_Z80EX
  if (cpu_) z80ex_destroy(Cpu(cpu_));
#endif
}

bool TZ80Emu::Available() const { return cpu_ != nullptr; }

// Turns a CPU address into an index in ram_, or SIZE_MAX for no memory. A hook result past the end
// of ram_ counts as no memory too. Without a hook the RAM repeats: with 0x4000 bytes, address
// 0x4005 is index 5.
size_t TZ80Emu::Index(uint16_t address, bool write) const {
  if (MapAddress) {
    size_t i = MapAddress(address, write);
    return i < ram_.size() ? i : SIZE_MAX;
  }
  return address % ram_.size();
}

// The address wraps at 64K: two bytes loaded at 0xFFFF go to 0xFFFF and 0x0000.
void TZ80Emu::Load(uint16_t address, const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i)
    Poke(static_cast<uint16_t>(address + i), static_cast<uint8_t>(bytes[i]));
}

std::string TZ80Emu::Read(uint16_t address, size_t length) const {
  std::string out;
  for (size_t i = 0; i < length; ++i) out += static_cast<char>(Peek(static_cast<uint16_t>(address + i)));
  return out;
}

uint8_t TZ80Emu::Peek(uint16_t address) const {
  size_t i = Index(address, false);
  return i == SIZE_MAX ? 0xFF : ram_[i];
}

void TZ80Emu::Poke(uint16_t address, uint8_t value) {
  // Loading is not a CPU write: it goes to the read mapping, so it can fill ROM.
  size_t i = Index(address, false);
  if (i != SIZE_MAX) ram_[i] = value;
}

uint16_t TZ80Emu::PeekWord(uint16_t address) const {
  // Low byte first: 34 12 in memory reads as 0x1234.
  return static_cast<uint16_t>(Peek(address) | (Peek(static_cast<uint16_t>(address + 1)) << 8));
}

uint8_t TZ80Emu::OnMemRead(uint16_t address) { return Peek(address); }

// Asks for the write mapping, unlike Poke(), so a hook can drop CPU writes to ROM.
void TZ80Emu::OnMemWrite(uint16_t address, uint8_t value) {
  size_t i = Index(address, true);
  if (i != SIZE_MAX) ram_[i] = value;
}

uint8_t TZ80Emu::OnPortRead(uint16_t port) { return PortRead ? PortRead(port, Now()) : 0xFF; }

void TZ80Emu::OnPortWrite(uint16_t port, uint8_t value) {
  portWrites_.push_back({port, value, Now()});
  if (PortWrite) PortWrite(port, value, Now());
}

// tstates_ grows after a step returns, so a port callback in mid-instruction needs the library's
// offset added: 1000 before the step and 7 T-states into it give 1007.
uint64_t TZ80Emu::Now() const {
#ifdef TEVO_HAVE_Z80EX
  return tstates_ + static_cast<uint64_t>(z80ex_op_tstate(Cpu(cpu_)));
#else
  return tstates_;
#endif
}

uint16_t TZ80Emu::Reg(TZ80Reg reg) const {
#ifdef TEVO_HAVE_Z80EX
  return z80ex_get_reg(Cpu(cpu_), ToZ80Ex(reg));
#else
  return 0;
#endif
}

void TZ80Emu::SetReg(TZ80Reg reg, uint16_t value) {
#ifdef TEVO_HAVE_Z80EX
  z80ex_set_reg(Cpu(cpu_), ToZ80Ex(reg), value);
#endif
}

// RAM and the hooks keep their contents.
void TZ80Emu::Reset() {
#ifdef TEVO_HAVE_Z80EX
  z80ex_reset(Cpu(cpu_));
#endif
  portWrites_.clear();
  tstates_ = 0;
}

TZ80RunResult TZ80Emu::Run(uint16_t pc, const TZ80RunLimits& limits, int32_t sp) {
  SetReg(TZ80Reg::PC, pc);
  if (sp >= 0) SetReg(TZ80Reg::SP, static_cast<uint16_t>(sp));
  return Continue(limits);
}

TZ80RunResult TZ80Emu::Continue(const TZ80RunLimits& limits) {
  TZ80RunResult r;
#ifdef TEVO_HAVE_Z80EX
  Z80EX_CONTEXT* cpu = Cpu(cpu_);
  uint64_t start = tstates_;
  // The first multiple of the frame length above the current time: at 100000 with frames of 69888
  // it is 139776.
  uint64_t nextFrame = limits.FrameTStates ? (tstates_ / limits.FrameTStates + 1) * limits.FrameTStates : 0;
  bool midInstruction = false;  // after a prefix byte: the instruction is not complete yet
  for (;;) {
    if (!midInstruction) {
      // Tested before the limit, so reaching the address with the last allowed instruction counts
      // as zsAddress. A run that starts at StopAt ends with no instruction executed.
      if (limits.StopAt >= 0 && Reg(TZ80Reg::PC) == static_cast<uint16_t>(limits.StopAt)) {
        r.Stop = TZ80Stop::zsAddress;
        break;
      }
      if (r.Instructions >= limits.MaxInstructions) {
        r.Stop = TZ80Stop::zsLimit;
        break;
      }
      // An interrupt the CPU refuses adds no T-states and is not held over; the next one comes a
      // whole frame later.
      if (limits.FrameTStates && tstates_ >= nextFrame) {
        tstates_ += static_cast<uint64_t>(z80ex_int(cpu));
        nextFrame += limits.FrameTStates;
      }
    }
    tstates_ += static_cast<uint64_t>(z80ex_step(cpu));
    // A prefix such as DD is a step of its own with a non-zero type. Stops and interrupts wait for
    // the rest, and the pair counts as one instruction.
    midInstruction = z80ex_last_op_type(cpu) != 0;
    if (midInstruction) continue;
    ++r.Instructions;
    // A halted CPU can go on when frame interrupts are raised and IFF1 is set; otherwise nothing
    // would wake it, so the run ends.
    if (z80ex_doing_halt(cpu) && (!limits.FrameTStates || Reg(TZ80Reg::IFF1) == 0)) {
      r.Stop = TZ80Stop::zsHalt;
      break;
    }
  }
  r.TStates = tstates_ - start;
#else
  (void)limits;
#endif
  return r;
}

}  // namespace tevo::test
