// Allocation and clearing of the memory image: the arrays live in one zeroed
// block of the platform layer, so an empty program never commits the image
// and clearing costs nothing for the cells a run never wrote.
#include "asm/image/MemoryImage.h"

#include <cstdint>

namespace tevo {

namespace {

constexpr size_t kStride = (size_t{kCellCount} + 63) & ~size_t{63};  // per-array length, aligned
// value, compare, attr, profile, timer (bytes), source (16-bit), line (32-bit)
constexpr size_t kBlockSize = kStride * (5 + sizeof(uint16_t) + sizeof(int32_t));

}  // namespace

TMemoryImage::TMemoryImage() : block_(kBlockSize) {
  auto* b = static_cast<uint8_t*>(block_.Data());
  value_ = b;
  compare_ = b + kStride;
  attr_ = b + 2 * kStride;
  profile_ = b + 3 * kStride;
  timer_ = b + 4 * kStride;
  source_ = reinterpret_cast<uint16_t*>(b + 5 * kStride);
  line_ = reinterpret_cast<int32_t*>(b + 7 * kStride);
}

void TMemoryImage::Clear() {
  if (!bDirty_) return;
  block_.Zero();
  bDirty_ = false;
  bROMCells_ = false;
}

}  // namespace tevo
