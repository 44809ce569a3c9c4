// The framing of tape blocks in a TAP or a TZX image, built in memory and
// written in one piece.
//  TAP: every block is a 16-bit length and that many bytes.
//  TZX 1.20: "ZXTape!" $1A 1 20, then text description blocks ($30),
//  standard-speed data blocks ($10) and turbo-speed data blocks ($11).
#pragma once
#include <cstdint>
#include <string>

namespace tevo {

// Pulse lengths in T-states and the pilot pulse count of a turbo block.
struct TTurboTimings {
  uint16_t Pilot = 2168, Sync1 = 667, Sync2 = 735, Zero = 855, One = 1710, PilotCount = 3223;
};

class TTapeImage {
 public:
  explicit TTapeImage(bool bTzx);

  // A block of the ROM's form (flag, data, checksum), with the pause after it
  // (TZX only). False, with nothing appended, when it is longer than a
  // 16-bit length can say.
  bool Standard(const std::string& block, uint16_t pauseMs);
  // A headerless stream block: the stream and its exclusive-or. TAP and the
  // standard-speed form: false when too long. Turbo form: TZX only.
  bool Stream(const std::string& stream, uint16_t pauseMs);
  void Turbo(const std::string& stream, const TTurboTimings& t, uint16_t pauseMs);
  // TZX text description blocks: one per non-empty line of the text (cut at
  // each carriage return), a line longer than 255 bytes split over several.
  void Texts(const std::string& text);

  const std::string& Bytes() const { return bytes_; }

 private:
  void Word(uint32_t w);
  bool bTzx_;
  std::string bytes_;
};

}  // namespace tevo
