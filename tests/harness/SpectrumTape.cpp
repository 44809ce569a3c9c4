// TSpectrumTape over libz80ex and libspectrum. Without libspectrum (built
// without TEVO_HAVE_LIBSPECTRUM) nothing plays and RequireSpectrumTape() fails,
// naming the package.
#include "harness/SpectrumTape.h"

#ifdef TEVO_HAVE_LIBSPECTRUM
#include <libspectrum.h>
#endif

namespace tevo::test {

::testing::AssertionResult RequireSpectrumTape() {
  ::testing::AssertionResult cpu = RequireZ80Ex();
  // The CPU emulator is checked first, and its own failure message is passed on unchanged.
  if (!cpu) return cpu;
#ifdef TEVO_HAVE_LIBSPECTRUM
  return ::testing::AssertionSuccess();
#else
  return ::testing::AssertionFailure()
         << "the tape library is missing; install the Debian package '" << kSpectrumPackage << "' (apt-get install "
         << kSpectrumPackage << ", or run scripts/install-deps) and reconfigure the build";
#endif
}

#ifdef TEVO_HAVE_LIBSPECTRUM
namespace {

void InitLibrary() {
  static const bool bDone = [] {
    libspectrum_init();
    return true;
  }();
  (void)bDone;
}

libspectrum_tape* Tape(void* p) { return static_cast<libspectrum_tape*>(p); }

// The three block kinds whose contents ReadTapeBlocks extracts get fixed numbers; any other kind
// keeps the library's enum value.
int BlockId(libspectrum_tape_type t) {
  switch (t) {
    case LIBSPECTRUM_TAPE_BLOCK_ROM: return 0x10;
    case LIBSPECTRUM_TAPE_BLOCK_TURBO: return 0x11;
    case LIBSPECTRUM_TAPE_BLOCK_COMMENT: return 0x30;
    default: return static_cast<int>(t);
  }
}

}  // namespace
#endif

// Lists the blocks in tape order. The output list is cleared first, so after a failure it is empty
// and error holds the reason; on success error is left as it was.
bool ReadTapeBlocks(const std::string& image, std::vector<TTapeBlockInfo>& blocks, std::string& error) {
  blocks.clear();
#ifdef TEVO_HAVE_LIBSPECTRUM
  InitLibrary();
  libspectrum_tape* tape = libspectrum_tape_alloc();
  const libspectrum_error err =
      libspectrum_tape_read(tape, reinterpret_cast<const libspectrum_byte*>(image.data()), image.size(),
                            LIBSPECTRUM_ID_UNKNOWN, nullptr);
  if (err != LIBSPECTRUM_ERROR_NONE) {
    error = "libspectrum could not read the tape (error " + std::to_string(err) + ")";
    libspectrum_tape_free(tape);
    return false;
  }
  libspectrum_tape_iterator it;
  for (libspectrum_tape_block* b = libspectrum_tape_iterator_init(&it, tape); b;
       b = libspectrum_tape_iterator_next(&it)) {
    TTapeBlockInfo info;
    const libspectrum_tape_type t = libspectrum_tape_block_type(b);
    info.Type = BlockId(t);
    // Each accessor suits only certain block kinds, so the fields are filled by kind: comments
    // give text, ROM and turbo blocks give data and pause, and only turbo blocks give their own
    // timings. Other kinds carry just Type.
    if (t == LIBSPECTRUM_TAPE_BLOCK_COMMENT) {
      info.Data = libspectrum_tape_block_text(b);
    } else if (t == LIBSPECTRUM_TAPE_BLOCK_ROM || t == LIBSPECTRUM_TAPE_BLOCK_TURBO) {
      info.Data.assign(reinterpret_cast<const char*>(libspectrum_tape_block_data(b)),
                       libspectrum_tape_block_data_length(b));
      info.Pause = libspectrum_tape_block_pause(b);
      if (t == LIBSPECTRUM_TAPE_BLOCK_TURBO) {
        info.PilotLength = libspectrum_tape_block_pilot_length(b);
        info.PilotPulses = static_cast<uint32_t>(libspectrum_tape_block_pilot_pulses(b));
        info.Sync1 = libspectrum_tape_block_sync1_length(b);
        info.Sync2 = libspectrum_tape_block_sync2_length(b);
        info.Bit0 = libspectrum_tape_block_bit0_length(b);
        info.Bit1 = libspectrum_tape_block_bit1_length(b);
      }
    }
    blocks.push_back(std::move(info));
  }
  libspectrum_tape_free(tape);
  return true;
#else
  error = RequireSpectrumTape().message();
  return false;
#endif
}

// With 128K the memory is eight 0x4000 banks followed by one 0x4000 ROM area at 0x20000, 0x24000
// bytes in all; otherwise it is a flat 0x10000. The hooks capture this, so the object must stay at
// its address while the CPU can call them.
TSpectrumTape::TSpectrumTape(bool b128K) : b128K_(b128K), cpu_(b128K ? 0x24000 : 0x10000) {
  cpu_.MapAddress = [this](uint16_t a, bool write) { return Map(a, write); };
  cpu_.PortRead = [this](uint16_t port, uint64_t t) -> uint8_t {
    if (port & 1) return 0xFF;
    // The tape level appears in bit 6 of even ports with the other bits set: level 0 reads as 0xBF
    // and level 1 as 0xFF.
    return static_cast<uint8_t>(0xBF | (Ear(t) << 6));
  };
  cpu_.PortWrite = [this](uint16_t port, uint8_t v, uint64_t t) {
    if ((port & 1) == 0) {
      if (v == 0x0F) whites_.push_back(t);
      const uint8_t c = v & 7;
      // Only changes of the low three bits are recorded, so writes of 1, 1, 2, 1 leave 1, 2, 1.
      if (borders_.empty() || borders_.back() != c) borders_.push_back(c);
    }
    // Paging responds when address bits 15 and 1 are both low, as in 0x7FFD. Once a value with bit
    // 5 set is stored, later writes are ignored.
    if (b128K_ && (port & 0x8002) == 0 && !(port7FFD_ & 0x20)) port7FFD_ = v;
  };
}

TSpectrumTape::~TSpectrumTape() {
#ifdef TEVO_HAVE_LIBSPECTRUM
  if (tape_) libspectrum_tape_free(Tape(tape_));
#endif
}

// Turns a CPU address into an index into the emulator's memory, with SIZE_MAX for a write below
// 0x4000. With 128K and bank 7 paged in, 0xC123 becomes 7 * 0x4000 + 0x123 = 0x1C123.
size_t TSpectrumTape::Map(uint16_t a, bool write) const {
  if (a < 0x4000) return write ? SIZE_MAX : (b128K_ ? 0x20000 + a : a);
  if (!b128K_) return a;
  static const int kFixed[4] = {0, 5, 2, 0};
  const int bank = a >= 0xC000 ? (port7FFD_ & 7) : kFixed[a >> 14];
  return static_cast<size_t>(bank) * 0x4000 + (a & 0x3FFF);
}

std::string TSpectrumTape::Bank(int b) const {
  const auto& ram = const_cast<TZ80Emu&>(cpu_).Ram();
  if (b128K_) return std::string(ram.begin() + b * 0x4000, ram.begin() + (b + 1) * 0x4000);
  // In the flat 48K layout only banks 5, 2 and 0 have a place, at 0x4000, 0x8000 and 0xC000; the
  // others return an empty string. b must be 0 to 7.
  static const int kAt[8] = {0xC000, -1, 0x8000, -1, -1, 0x4000, -1, -1};
  if (kAt[b] < 0) return std::string();
  return std::string(ram.begin() + kAt[b], ram.begin() + kAt[b] + 0x4000);
}

bool TSpectrumTape::InsertTape(const std::string& image, int firstBlock) {
#ifdef TEVO_HAVE_LIBSPECTRUM
  InitLibrary();
  if (tape_) libspectrum_tape_free(Tape(tape_));
  tape_ = libspectrum_tape_alloc();
  if (libspectrum_tape_read(Tape(tape_), reinterpret_cast<const libspectrum_byte*>(image.data()), image.size(),
                            LIBSPECTRUM_ID_UNKNOWN, nullptr) != LIBSPECTRUM_ERROR_NONE)
    return false;
  if (libspectrum_tape_nth_block(Tape(tape_), firstBlock) != LIBSPECTRUM_ERROR_NONE) return false;
  bTapeEnded_ = false;
  // The first edge is due at the CPU's current time, so playback starts at insertion and not at
  // T-state 0.
  nextEdge_ = cpu_.TotalTStates();
  level_ = 0;
  return true;
#else
  (void)image;
  (void)firstBlock;
  return false;
#endif
}

uint8_t TSpectrumTape::Ear(uint64_t t) {
#ifdef TEVO_HAVE_LIBSPECTRUM
  // The tape advances only when the port is read: all edges due by t are applied in one go. State
  // moves only forward, so calls must come with non-decreasing times. After the end the last level
  // is held.
  while (!bTapeEnded_ && t >= nextEdge_) {
    libspectrum_dword delta = 0;
    int flags = 0;
    if (libspectrum_tape_get_next_edge(&delta, &flags, Tape(tape_)) != LIBSPECTRUM_ERROR_NONE) {
      bTapeEnded_ = true;
      break;
    }
    // The toggle comes first so that an explicit low or high flag overrides it.
    if (!(flags & LIBSPECTRUM_TAPE_FLAGS_NO_EDGE)) level_ ^= 1;
    if (flags & LIBSPECTRUM_TAPE_FLAGS_LEVEL_LOW) level_ = 0;
    if (flags & LIBSPECTRUM_TAPE_FLAGS_LEVEL_HIGH) level_ = 1;
    if (flags & LIBSPECTRUM_TAPE_FLAGS_TAPE) bTapeEnded_ = true;
    // The next edge is counted from the previous edge and not from t, so late polling adds no
    // drift: an edge at 1000 with delta 2168 puts the next at 3168.
    nextEdge_ += delta;
  }
#endif
  (void)t;
  return static_cast<uint8_t>(level_);
}

void TSpectrumTape::PlaceBasicProgram(const std::string& program) { cpu_.Load(0x5CCB, program); }

bool TSpectrumTape::RunUntil(uint16_t pc, uint16_t sp, uint16_t stopAt, uint64_t maxTStates) {
  cpu_.SetReg(TZ80Reg::PC, pc);
  cpu_.SetReg(TZ80Reg::SP, sp);
  const uint64_t end = cpu_.TotalTStates() + maxTStates;
  TZ80RunLimits limits;
  limits.StopAt = stopAt;
  // Execution goes in slices of at most 200000 instructions so that the T-state budget is checked
  // between them; a run can therefore pass maxTStates by up to one slice.
  limits.MaxInstructions = 200000;
  while (cpu_.TotalTStates() < end) {
    const TZ80RunResult r = cpu_.Continue(limits);
    if (r.Stop == TZ80Stop::zsAddress) return true;
    // Using up a slice is the normal reason to go round again; any other stop except reaching
    // stopAt ends the run as a failure.
    if (r.Stop != TZ80Stop::zsLimit) return false;
  }
  return false;
}

}  // namespace tevo::test
