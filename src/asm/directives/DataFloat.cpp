// The Spectrum and IEEE float layouts of the float kind of data.
#include "asm/directives/DataFloat.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tevo {

bool SpectrumFloat(long double value, TSpectrumFloat& out) {
  out = {};
  // Outside double's range (and not a number) no exponent byte fits; the
  // check also keeps the narrowing conversion defined.
  if (!(std::fabs(value) <= std::numeric_limits<double>::max())) return false;
  const double d = static_cast<double>(value);
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  const uint32_t sign = static_cast<uint32_t>(bits >> 63);
  const int32_t biased = static_cast<int32_t>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0 && fraction == 0) return true;  // +0 and -0
  const int32_t e = biased - 894;                 // biased - 1023 + 129
  if (e < 0 || e > 255) return false;
  const uint32_t mantissa = (sign << 31) | static_cast<uint32_t>(fraction >> 21);
  out[0] = static_cast<uint8_t>(e);
  out[1] = static_cast<uint8_t>(mantissa >> 24);
  out[2] = static_cast<uint8_t>(mantissa >> 16);
  out[3] = static_cast<uint8_t>(mantissa >> 8);
  out[4] = static_cast<uint8_t>(mantissa);
  return true;
}

TSpectrumFloat SpectrumSmallInt(int32_t v) {
  const uint32_t low = static_cast<uint32_t>(v) & 0xFFFF;
  return {0x00, static_cast<uint8_t>(v < 0 ? 0xFF : 0x00), static_cast<uint8_t>(low),
          static_cast<uint8_t>(low >> 8), 0x00};
}

TSpectrumFloat SpectrumInteger(int32_t v) {
  if (IsSpectrumSmallInt(v)) return SpectrumSmallInt(v);
  TSpectrumFloat out;
  SpectrumFloat(static_cast<long double>(v), out);  // |v| < 2^32: always in range
  return out;
}

namespace {
// The smallest magnitude that rounds to infinity in single precision: the
// largest float plus half of its last place (a tie, which goes to even).
const long double kFloatOverflow =
    static_cast<long double>(std::numeric_limits<float>::max()) + std::ldexp(1.0L, 103);
}  // namespace

uint32_t IeeeSingleBits(long double value) {
  // Narrowing a value outside float's range is undefined: give the infinity
  // (or not-a-number) that IEEE arithmetic gives.
  float f;
  if (std::isnan(value))
    f = std::numeric_limits<float>::quiet_NaN();
  else if (std::fabs(value) >= kFloatOverflow)
    f = std::signbit(value) ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  else
    f = static_cast<float>(value);
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

}  // namespace tevo
