// The byte buffer a loading stream is built in: a running exclusive-or for
// the record checksums, bit packing most significant bit first (a byte
// written off a byte boundary is split across two bytes), and a size limit
// past which nothing more is written.
#pragma once
#include <cstdint>
#include <string>

namespace tevo {

class TStreamBuffer {
 public:
  explicit TStreamBuffer(size_t limit) : limit_(limit) {}

  void ResetChecksum() { xor_ = 0; }
  // One byte, counted in the checksum.
  void Byte(uint8_t b) {
    xor_ ^= b;
    for (int i = 7; i >= 0; --i) Bit((b >> i) & 1);
  }
  void Word(uint16_t w) {
    Byte(static_cast<uint8_t>(w));
    Byte(static_cast<uint8_t>(w >> 8));
  }
  // The running exclusive-or as the record's last byte.
  void Checksum() { Byte(xor_); }
  void Bit(int bit) {
    if (bits_ == 0) {
      if (bytes_.size() >= limit_) {
        bFull_ = true;
        return;
      }
      bytes_ += '\0';
    }
    if (bit) bytes_.back() = static_cast<char>(static_cast<uint8_t>(bytes_.back()) | (0x80 >> bits_));
    bits_ = (bits_ + 1) & 7;
  }
  void PadToByte() {
    while (bits_ != 0 && !bFull_) Bit(0);
  }
  // True once something did not fit.
  bool Full() const { return bFull_; }
  const std::string& Bytes() const { return bytes_; }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
  size_t limit_;
  int bits_ = 0;  // bits used in the last byte, 0 on a byte boundary
  uint8_t xor_ = 0;
  bool bFull_ = false;
};

}  // namespace tevo
