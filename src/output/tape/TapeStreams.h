// The loading streams that self-loading tapes carry in their headerless
// blocks: sequences of checksummed records that the loaders read while they
// draw the loading screen.
//  - the screen-interleaved stream (mode 1): each record puts one 32-byte
//    line of the screen in place and delivers n program bytes before each of
//    its bytes;
//  - the block stream (modes 3 and 4): records of up to 256 bytes with a
//    Z80 address and a 128K bank, mixed with the screen's lines in a chosen
//    order; it also picks the 256-byte page the block loader runs in;
//  - the segmented bit stream (mode 4's second block), read by code the
//    program supplies.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "output/Common.h"

namespace tevo {

class TImageView;

// The largest block or segment stream.
constexpr size_t kStreamLimit = 0x30001;

// The line orders' generator: Random(n) = (seed * n) div 2^32 after
// seed := seed * $08088405 + 1.
class TLineRandom {
 public:
  void Seed(uint32_t s) { seed_ = s; }
  uint32_t Random(uint32_t n) {
    seed_ = seed_ * 0x08088405u + 1u;
    return static_cast<uint32_t>((uint64_t{seed_} * n) >> 32);
  }

 private:
  uint32_t seed_ = 0;
};

// What the streams report: console lines and numbered errors.
struct TStreamReport {
  std::function<void(const std::string&)> Console;
  std::function<void(const std::string&)> Error246;  // text appended to the code's text
};

struct TScreenStream {
  std::string Bytes;
  uint8_t N = 1;              // program bytes per screen byte
  uint32_t HighestEnd = 0;    // one past the highest address the stream loads
};
TScreenStream BuildScreenStream(const TImageView& image, uint32_t start, uint32_t length, uint32_t exec);

struct TBlockStream {
  bool bOk = false;
  std::string Bytes;
  uint16_t LoaderPage = 0;
};
TBlockStream BuildBlockStream(const TImageView& image, bool bInterrupts, uint32_t borderOptions, bool b48K,
                              const std::vector<TBLOCK_DEFN>& blocks, uint32_t exec, TLineRandom& random,
                              const TStreamReport& report);

// `extraCount` is zx_customextradatacount. Blocks from index 1 on are used.
struct TSegmentStream {
  bool bOk = false;
  std::string Bytes;
};
TSegmentStream BuildSegmentStream(const TImageView& image, const std::vector<TBLOCK_DEFN>& blocks,
                                  uint32_t segments, uint32_t delay, int32_t extraCount,
                                  const TStreamReport& report);

// The screen line order (0..7) as a permutation of the 192 lines.
std::vector<uint8_t> ScreenLineOrder(uint32_t order, TLineRandom& random);

// Z80 address of pixel line y (0..191).
inline uint32_t PixelLineAddress(uint32_t y) {
  return 0x4000 + 256 * (y & 7) + 4 * (y & 0x38) + 32 * (y & 0xC0);
}

}  // namespace tevo
