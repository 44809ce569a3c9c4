// The plain decompressor that TEVOCOMPRESS plants after its stream, as the
// bytes z80/ExpandUnit.asm assembles to. Three words are patched in when a
// block is written: where the stream is, where the data unpacks to, and where
// execution continues after the end item. Each is stored low byte first.
#pragma once
#include <cstdint>

namespace tevo {

// A decompressor image and the offsets of its patched words.
struct TExpandImage {
  const uint8_t* Bytes;
  uint32_t Size;
  uint32_t StreamAt;  // LD HL,stream
  uint32_t UnpackAt;  // LD DE,start
  uint32_t ExecAt;    // JP Z,exec, taken at the end item
};

// The last byte (0x21) follows the code and is part of the table.
inline constexpr uint8_t kExpandUnitBytes[57] = {
    0x21, 0x00, 0x00, 0x11, 0x00, 0x00, 0x7E, 0x23, 0xFE, 0xAA, 0x28, 0x08, 0xFE, 0xAB, 0x28,
    0x0E, 0x12, 0x13, 0x18, 0xF2, 0x7E, 0x23, 0x46, 0x23, 0x12, 0x13, 0x10, 0xFC, 0x18, 0xE8,
    0x4E, 0x23, 0x46, 0x79, 0xB0, 0xCA, 0x00, 0x00, 0x23, 0xDD, 0x69, 0xDD, 0x60, 0x46, 0x23,
    0xDD, 0x7E, 0x00, 0xDD, 0x23, 0x12, 0x13, 0x10, 0xF7, 0x18, 0xCE, 0x21};

inline constexpr TExpandImage ExpandUnit = {kExpandUnitBytes, sizeof kExpandUnitBytes, 1, 4, 36};

}  // namespace tevo
