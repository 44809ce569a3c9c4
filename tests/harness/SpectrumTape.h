// An emulated ZX Spectrum (48K or 128K) with a tape player, close enough to
// run the tape loaders tevo plants: RAM (eight 16K banks on the 128K, paged
// through port $7FFD), the ROM area ignoring writes, the border port, and the
// EAR bit of port $FE driven by the edges of a TAP or TZX image as
// libspectrum's edge generator times them. No keys are pressed.
#pragma once
#include <gtest/gtest.h>

#include "harness/Host.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "harness/Z80Emu.h"

namespace tevo::test {

inline constexpr const char* kSpectrumPackage = "libspectrum-dev";

// Success when the test binary was built with libspectrum and libz80ex.
::testing::AssertionResult RequireSpectrumTape();
#ifdef _WIN32
#define TEVO_REQUIRE_SPECTRUM_TAPE() TEVO_LINUX_ONLY("the tape player (libspectrum-dev)")
#else
#define TEVO_REQUIRE_SPECTRUM_TAPE() ASSERT_TRUE(::tevo::test::RequireSpectrumTape())
#endif

// One block of a tape image as libspectrum reads it.
struct TTapeBlockInfo {
  int Type = 0;       // the TZX block id (0x10, 0x11, 0x30, ...)
  std::string Data;   // data blocks: the bytes; text blocks: the text
  uint32_t Pause = 0; // ms
  uint32_t PilotLength = 0, PilotPulses = 0, Sync1 = 0, Sync2 = 0, Bit0 = 0, Bit1 = 0;
};
// Reads a TAP or TZX image; false with `error` set when libspectrum refuses it.
bool ReadTapeBlocks(const std::string& image, std::vector<TTapeBlockInfo>& blocks, std::string& error);

class TSpectrumTape {
 public:
  explicit TSpectrumTape(bool b128K);
  ~TSpectrumTape();

  TZ80Emu& Cpu() { return cpu_; }

  // The tape to play, from block `firstBlock` on; false when unreadable.
  bool InsertTape(const std::string& image, int firstBlock);
  // The BASIC program of a loader tape's data block (without flag and
  // checksum), placed at PROG ($5CCB) as the ROM's LOAD places it.
  void PlaceBasicProgram(const std::string& program);

  // Runs from pc until PC reaches stopAt or `maxTStates` have passed.
  // True when stopAt was reached.
  bool RunUntil(uint16_t pc, uint16_t sp, uint16_t stopAt, uint64_t maxTStates);

  // RAM of bank b (0..7; the 48K's $4000/$8000/$C000 are banks 5, 2, 0).
  std::string Bank(int b) const;
  // Bytes at a CPU address under the current paging.
  std::string Read(uint16_t address, size_t length) const { return cpu_.Read(address, length); }
  uint8_t Port7FFD() const { return port7FFD_; }
  // Border colours written to port $FE, in order (runs of one colour kept once).
  const std::vector<uint8_t>& Borders() const { return borders_; }
  // T-state of every border write of $0F (white: the loaders' restart).
  const std::vector<uint64_t>& WhiteBorderTimes() const { return whites_; }

 private:
  size_t Map(uint16_t address, bool write) const;
  uint8_t Ear(uint64_t tstate);

  bool b128K_;
  TZ80Emu cpu_;
  void* tape_ = nullptr;  // libspectrum_tape*
  bool bTapeEnded_ = true;
  uint64_t nextEdge_ = 0;
  int level_ = 0;
  uint8_t port7FFD_ = 0;
  std::vector<uint8_t> borders_;
  std::vector<uint64_t> whites_;
};

}  // namespace tevo::test
