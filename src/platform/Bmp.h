// Our own decoder for the BMP pictures a NEX loading screen may come from.
// It reads what the NEX writer needs: the size, whether the pixels are 8-bit
// indexed, the pixel indices row by row from the top, and the colour table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tevo::platform {

struct TBmpColour {
  uint8_t R = 0, G = 0, B = 0;
};

struct TBmpPicture {
  int32_t Width = 0;
  int32_t Height = 0;
  uint16_t BitsPerPixel = 0;
  // 8 bits per pixel, uncompressed: Pixels and Palette are filled.
  bool bIndexed8 = false;
  std::vector<uint8_t> Pixels;  // Width * Height indices, top row first
  // The colour table of an indexed picture (entries it does not list are black).
  bool bHasPalette = false;
  TBmpColour Palette[256];
};

// False when the bytes are not a BMP picture, or a damaged one (a header or
// pixel rows that the file does not hold). A picture in another pixel format
// decodes with its size and bIndexed8 false.
bool DecodeBmp(const std::string& bytes, TBmpPicture& picture);

}  // namespace tevo::platform
