// BMP decoding: the file header, a BITMAPINFOHEADER or a later version of it
// (or the old 12-byte core header), the colour table and 8-bit pixel rows,
// stored bottom-up unless the height is negative. Every read is checked
// against the file's length.
#include "platform/Bmp.h"

#include <cstdint>

namespace tevo::platform {

namespace {

uint32_t U16(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8;
}
uint32_t U32(const std::string& s, size_t at) { return U16(s, at) | U16(s, at + 2) << 16; }

}  // namespace

bool DecodeBmp(const std::string& bytes, TBmpPicture& p) {
  p = TBmpPicture{};
  if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const uint32_t pixelOffset = U32(bytes, 10);
  const uint32_t headerSize = U32(bytes, 14);
  uint32_t compression = 0, coloursUsed = 0;
  int64_t height = 0;
  size_t tableEntry = 4;
  if (headerSize == 12) {  // the core header: 16-bit sizes, 3-byte colours
    p.Width = static_cast<int32_t>(U16(bytes, 18));
    height = U16(bytes, 20);
    p.BitsPerPixel = static_cast<uint16_t>(U16(bytes, 24));
    tableEntry = 3;
  } else {
    if (headerSize < 40 || bytes.size() < 14 + uint64_t{40}) return false;
    p.Width = static_cast<int32_t>(U32(bytes, 18));
    height = static_cast<int32_t>(U32(bytes, 22));
    p.BitsPerPixel = static_cast<uint16_t>(U16(bytes, 28));
    compression = U32(bytes, 30);
    coloursUsed = U32(bytes, 46);
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (p.Width <= 0 || height <= 0 || height > INT32_MAX) return false;
  p.Height = static_cast<int32_t>(height);
  if (p.BitsPerPixel != 8 || compression != 0) return true;  // a picture, but not one we can use

  // The colour table follows the header; 0 colours used means all 256.
  const uint64_t tableStart = 14 + uint64_t{headerSize};
  uint64_t count = coloursUsed == 0 || coloursUsed > 256 ? 256 : coloursUsed;
  // A table that would run into the pixels is cut where they start.
  if (tableStart + count * tableEntry > pixelOffset)
    count = pixelOffset > tableStart ? (pixelOffset - tableStart) / tableEntry : 0;
  if (tableStart + count * tableEntry > bytes.size()) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const size_t at = static_cast<size_t>(tableStart + i * tableEntry);
    p.Palette[i] = {static_cast<uint8_t>(bytes[at + 2]), static_cast<uint8_t>(bytes[at + 1]),
                    static_cast<uint8_t>(bytes[at])};
  }
  p.bHasPalette = count > 0;

  const uint64_t stride = (uint64_t{static_cast<uint32_t>(p.Width)} + 3) / 4 * 4;
  if (uint64_t{pixelOffset} + stride * static_cast<uint64_t>(p.Height) > bytes.size()) return false;
  p.Pixels.resize(static_cast<size_t>(p.Width) * static_cast<size_t>(p.Height));
  for (int32_t row = 0; row < p.Height; ++row) {
    const int32_t fileRow = topDown ? row : p.Height - 1 - row;
    const size_t from = static_cast<size_t>(pixelOffset + stride * static_cast<uint64_t>(fileRow));
    for (int32_t x = 0; x < p.Width; ++x)
      p.Pixels[static_cast<size_t>(row) * static_cast<size_t>(p.Width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(bytes[from + static_cast<size_t>(x)]);
  }
  p.bIndexed8 = true;
  return true;
}

}  // namespace tevo::platform
