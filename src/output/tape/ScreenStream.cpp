// The screen-interleaved stream of tape mode 1. Every record names a screen
// address and carries 32 screen bytes, each preceded by n program bytes, so
// the program arrives while the picture is drawn. The last stretch of the
// program loads as 32-byte "lines" of its own while its front still arrives
// n bytes at a time; the terminator carries the execute address.
#include <algorithm>

#include "output/tape/StreamBuffer.h"
#include "output/tape/TapeStreams.h"
#include "output/WriterEnv.h"

namespace tevo {

namespace {

bool NonZero32(const TImageView& image, uint32_t a) {
  for (uint32_t i = 0; i < 32; ++i)
    if (image.ByteAt(static_cast<int32_t>(a + i)) != 0) return true;
  return false;
}

class TScreenStreamBuilder {
 public:
  TScreenStreamBuilder(const TImageView& image, uint32_t start, uint32_t n)
      : image_(image), buf_(SIZE_MAX), prog_(start), highest_(start), n_(n) {}

  // One record for the 32 bytes at a, each after n program bytes.
  void Record(uint32_t a) {
    buf_.ResetChecksum();
    buf_.Word(static_cast<uint16_t>(a));
    for (uint32_t i = 0; i < 32; ++i) {
      for (uint32_t k = 0; k < n_; ++k) buf_.Byte(image_.ByteAt(static_cast<int32_t>(prog_++)));
      buf_.Byte(image_.ByteAt(static_cast<int32_t>(a + i)));
    }
    buf_.Checksum();
    highest_ = std::max({highest_, prog_, a + 32});
  }
  void Terminator(uint32_t exec) {
    buf_.ResetChecksum();
    buf_.Byte(0);
    buf_.Byte(0);
    buf_.Byte(static_cast<uint8_t>(exec >> 8));
    buf_.Byte(static_cast<uint8_t>(exec));
    buf_.Checksum();
  }
  uint32_t Prog() const { return prog_; }
  uint32_t Highest() const { return highest_; }
  std::string Take() { return buf_.Take(); }

 private:
  const TImageView& image_;
  TStreamBuffer buf_;
  uint32_t prog_;
  uint32_t highest_;
  uint32_t n_;
};

}  // namespace

TScreenStream BuildScreenStream(const TImageView& image, uint32_t start, uint32_t length, uint32_t exec) {
  bool rowMarked[24], lineMarked[192];
  uint32_t rows = 0, lines = 0;
  for (uint32_t r = 0; r < 24; ++r) rows += (rowMarked[r] = NonZero32(image, 0x5800 + 32 * r));
  for (uint32_t y = 0; y < 192; ++y) lines += (lineMarked[y] = NonZero32(image, PixelLineAddress(y)));
  if (lines == 0) {
    lineMarked[0] = true;
    lines = 1;
  }
  const bool bAttrsFirst = start == 0x5800;
  uint32_t n = length / (32 * (bAttrsFirst ? lines : rows + lines));
  n = std::clamp<uint32_t>(n, 1, 255);

  TScreenStreamBuilder b(image, start, n);
  auto attrs = [&](uint32_t r) {
    if (!rowMarked[r]) return;
    b.Record(0x5800 + 32 * r);
    rowMarked[r] = false;
  };
  uint32_t y = 0;
  while (y < 192) {
    const uint32_t r = y / 8;
    if (bAttrsFirst) {
      // The program itself brings the attributes; a row's own record is
      // needed only while the program has not reached it yet.
      if (!lineMarked[y]) {
        ++y;
      } else if (b.Prog() < 0x5800 + 32 * r && rowMarked[r]) {
        attrs(r);
      } else {
        b.Record(PixelLineAddress(y));
        ++y;
      }
    } else {
      if (lineMarked[y]) {
        attrs(r);
        b.Record(PixelLineAddress(y));
      } else {
        for (uint32_t k = 0; k <= r; ++k) attrs(k);
      }
      ++y;
    }
  }
  uint32_t end = start + length;
  while (b.Prog() < end) {
    end -= 32;
    b.Record(end);
  }
  b.Terminator(exec);
  TScreenStream s;
  s.N = static_cast<uint8_t>(n);
  s.HighestEnd = b.Highest();
  s.Bytes = b.Take();
  return s;
}

}  // namespace tevo
