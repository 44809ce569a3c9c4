// The BMP decoder: the 8-bit indexed pictures NEX screens use, top row first
// whichever way the file stores them, and damaged or foreign files refused
// without reading past their end.
#include <gtest/gtest.h>

#include <random>

#include "platform/Bmp.h"

namespace tevo::platform {
namespace {

std::string Le16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// 8 bits per pixel, `colours` table entries, pixel (x, y) = x * 16 + y.
std::string Bmp8(int w, int h, int colours, bool topDown = false) {
  const int stride = (w + 3) / 4 * 4;
  const uint32_t offset = 14 + 40 + colours * 4;
  std::string s = "BM" + Le32(offset + stride * h) + Le32(0) + Le32(offset);
  s += Le32(40) + Le32(w) + Le32(topDown ? static_cast<uint32_t>(-h) : h) + Le16(1) + Le16(8) + Le32(0) +
       Le32(stride * h) + Le32(0) + Le32(0) + Le32(colours) + Le32(0);
  for (int i = 0; i < colours; ++i) s += std::string{static_cast<char>(i), static_cast<char>(2 * i), static_cast<char>(3 * i), 0};
  for (int r = 0; r < h; ++r) {
    const int y = topDown ? r : h - 1 - r;
    std::string line(stride, '\0');
    for (int x = 0; x < w; ++x) line[x] = static_cast<char>(x * 16 + y);
    s += line;
  }
  return s;
}

TEST(Bmp, IndexedPicturesDecodeTopRowFirst) {
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown);
    TBmpPicture p;
    ASSERT_TRUE(DecodeBmp(Bmp8(6, 5, 256, topDown), p));
    EXPECT_EQ(p.Width, 6);
    EXPECT_EQ(p.Height, 5);
    ASSERT_TRUE(p.bIndexed8);
    ASSERT_EQ(p.Pixels.size(), 30u);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(p.Pixels[y * 6 + x], x * 16 + y);
    EXPECT_TRUE(p.bHasPalette);
    // Stored blue, green, red.
    EXPECT_EQ(p.Palette[10].R, 30);
    EXPECT_EQ(p.Palette[10].G, 20);
    EXPECT_EQ(p.Palette[10].B, 10);
  }
}

TEST(Bmp, ShortColourTableAndNone) {
  TBmpPicture p;
  ASSERT_TRUE(DecodeBmp(Bmp8(4, 2, 16), p));
  EXPECT_TRUE(p.bHasPalette);
  EXPECT_EQ(p.Palette[15].R, 45);
  EXPECT_EQ(p.Palette[16].R, 0);  // beyond the table: black
  // Colours used 0 means 256, but a table cut off by the pixels is cut there.
  std::string none = Bmp8(4, 2, 0);
  ASSERT_TRUE(DecodeBmp(none, p));
  EXPECT_FALSE(p.bHasPalette);
  EXPECT_TRUE(p.bIndexed8);
}

TEST(Bmp, OtherFormatsKeepTheirSizeButAreNotIndexed) {
  std::string s = Bmp8(8, 4, 0);
  s[28] = 24;  // bits per pixel
  TBmpPicture p;
  ASSERT_TRUE(DecodeBmp(s, p));
  EXPECT_EQ(p.Width, 8);
  EXPECT_FALSE(p.bIndexed8);
  s = Bmp8(8, 4, 256);
  s[30] = 1;  // run-length compressed
  ASSERT_TRUE(DecodeBmp(s, p));
  EXPECT_FALSE(p.bIndexed8);
}

TEST(Bmp, DamagedFilesAreRefusedWithoutReadingPastTheEnd) {
  const std::string good = Bmp8(13, 7, 256);
  TBmpPicture p;
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(DecodeBmp(good.substr(0, n), p)) << n << " bytes";
  struct {
    size_t At;
    std::string Bytes;
  } damage[] = {
      {10, Le32(0xFFFFFFF0)},  // pixels far beyond the end
      {14, Le32(0x7FFFFFFF)},  // header larger than the file
      {14, Le32(20)},          // no such header
      {18, Le32(0x7FFFFFFF)},  // width
      {18, Le32(0)},
      {22, Le32(0x80000000)},  // height
      {46, Le32(0xFFFFFFFF)},  // colours used
  };
  for (const auto& d : damage) {
    std::string s = good;
    s.replace(d.At, d.Bytes.size(), d.Bytes);
    DecodeBmp(s, p);  // refused or decoded; never out of bounds (checked under ASan)
    if (p.bIndexed8) {
      EXPECT_EQ(p.Pixels.size(), static_cast<size_t>(p.Width) * static_cast<size_t>(p.Height));
    }
  }
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    std::string s = good;
    for (int k = 0; k < 4; ++k) s[rng() % 60] = static_cast<char>(rng());
    DecodeBmp(s, p);
    if (p.bIndexed8) {
      EXPECT_EQ(p.Pixels.size(), static_cast<size_t>(p.Width) * static_cast<size_t>(p.Height));
    }
  }
  EXPECT_FALSE(DecodeBmp("not a picture at all, only text", p));
}

}  // namespace
}  // namespace tevo::platform
