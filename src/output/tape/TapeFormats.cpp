// TAP and TZX block framing.
#include "output/tape/TapeFormats.h"

#include <algorithm>

#include "output/tape/TapeLoaders.h"

namespace tevo {

TTapeImage::TTapeImage(bool bTzx) : bTzx_(bTzx) {
  if (bTzx_) {
    bytes_ = "ZXTape!\x1A";
    bytes_ += '\x01';
    bytes_ += '\x14';
  }
}

// Low byte first. Bits above 15 are dropped, so Turbo can pass its 24-bit length here and append
// the third byte itself.
void TTapeImage::Word(uint32_t w) {
  bytes_ += static_cast<char>(w & 0xFF);
  bytes_ += static_cast<char>((w >> 8) & 0xFF);
}

bool TTapeImage::Standard(const std::string& block, uint16_t pauseMs) {
  if (block.size() > 0xFFFF) return false;
  if (bTzx_) {
    bytes_ += '\x10';
    Word(pauseMs);
  }
  Word(static_cast<uint32_t>(block.size()));
  bytes_ += block;
  return true;
}

bool TTapeImage::Stream(const std::string& stream, uint16_t pauseMs) {
  // The appended checksum counts towards the 16-bit length, so the longest stream that fits is
  // 65534 bytes.
  return Standard(stream + static_cast<char>(XorOf(stream)), pauseMs);
}

void TTapeImage::Turbo(const std::string& stream, const TTurboTimings& t, uint16_t pauseMs) {
  bytes_ += '\x11';
  Word(t.Pilot);
  Word(t.Sync1);
  Word(t.Sync2);
  Word(t.Zero);
  Word(t.One);
  Word(t.PilotCount);
  bytes_ += '\x08';
  Word(pauseMs);
  // The block length has 24 bits and includes the checksum: a stream of 70000 bytes gives n =
  // 70001 = $11171, written as $71 $11 $01.
  const uint32_t n = static_cast<uint32_t>(stream.size() + 1);
  Word(n);
  bytes_ += static_cast<char>((n >> 16) & 0xFF);
  bytes_ += stream;
  bytes_ += static_cast<char>(XorOf(stream));
}

void TTapeImage::Texts(const std::string& text) {
  size_t from = 0;
  while (from <= text.size()) {
    size_t cr = text.find('\r', from);
    if (cr == std::string::npos) cr = text.size();
    // The piece length must fit one byte, so a 600-byte line gives 255, 255 and 90. An empty line
    // has cr == from and adds no block.
    for (size_t p = from; p < cr; p += 255) {
      const std::string piece = text.substr(p, std::min<size_t>(255, cr - p));
      bytes_ += '\x30';
      bytes_ += static_cast<char>(piece.size());
      bytes_ += piece;
    }
    from = cr + 1;
  }
}

}  // namespace tevo
