// The float layouts checked against an independent derivation: the ZX
// Spectrum ROM's five-byte form computed with frexp (exponent biased by 128
// for a mantissa in 0.5..1, four mantissa bytes with the sign in place of the
// always-set top bit), known ROM constants, and the host's own float bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "asm/directives/DataFloat.h"

namespace tevo {
namespace {

// The five bytes as the ROM documents them, from frexp: v = m * 2^e with
// 0.5 <= |m| < 1; exponent byte e + 128; mantissa |m| * 2^32 truncated,
// whose top bit (always 1) is replaced by the sign.
TSpectrumFloat RomForm(double v) {
  if (v == 0) return {};
  int e = 0;
  const double m = std::frexp(std::fabs(v), &e);
  const uint32_t mant = static_cast<uint32_t>(std::ldexp(m, 32));  // m < 1: fits, truncated
  const uint32_t signed_mant = (mant & 0x7FFFFFFFu) | (v < 0 ? 0x80000000u : 0);
  return {static_cast<uint8_t>(e + 128), static_cast<uint8_t>(signed_mant >> 24),
          static_cast<uint8_t>(signed_mant >> 16), static_cast<uint8_t>(signed_mant >> 8),
          static_cast<uint8_t>(signed_mant)};
}

TSpectrumFloat Encode(long double v) {
  TSpectrumFloat out;
  EXPECT_TRUE(SpectrumFloat(v, out)) << static_cast<double>(v);
  return out;
}

TEST(SpectrumFloatTest, KnownValues) {
  struct {
    long double Value;
    TSpectrumFloat Bytes;
  } const cases[] = {
      {1.0L, {0x81, 0x00, 0x00, 0x00, 0x00}},
      {-1.0L, {0x81, 0x80, 0x00, 0x00, 0x00}},
      {0.5L, {0x80, 0x00, 0x00, 0x00, 0x00}},
      {-0.5L, {0x80, 0x80, 0x00, 0x00, 0x00}},
      {10.0L, {0x84, 0x20, 0x00, 0x00, 0x00}},
      {1e10L, {0xA2, 0x15, 0x02, 0xF9, 0x00}},  // 1e10 = 0.582... * 2^34, mantissa 2.5e9
      {3.14159265358979323846L, {0x82, 0x49, 0x0F, 0xDA, 0xA2}},  // the ROM's PI
      {65536.0L, {0x91, 0x00, 0x00, 0x00, 0x00}},
      {0.0L, {0, 0, 0, 0, 0}},
      {-0.0L, {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.Value));
    EXPECT_EQ(c.Bytes, Encode(c.Value));
    EXPECT_EQ(c.Bytes, RomForm(static_cast<double>(c.Value)));
  }
}

TEST(SpectrumFloatTest, AgreesWithTheRomFormOverTheWholeRange) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mant(0.5, 1.0);
  std::uniform_int_distribution<int> exp(-127, 127);  // exponent bytes 1..255
  for (int i = 0; i < 20000; ++i) {
    const double v = std::ldexp(mant(rng), exp(rng)) * (i % 2 ? -1 : 1);
    ASSERT_EQ(RomForm(v), Encode(v)) << v;
  }
  // The exponent byte's ends: 2^-128 * 0.5 is exponent 1... and 0.5 * 2^127 is 255.
  EXPECT_EQ(0x00, Encode(std::ldexp(0.5L, -128))[0]);
  EXPECT_EQ(0xFF, Encode(std::ldexp(0.5L, 127))[0]);
}

TEST(SpectrumFloatTest, OutOfRangeExponents) {
  TSpectrumFloat out;
  for (long double v : {std::ldexp(0.5L, 128), std::ldexp(0.5L, -129), 1e300L, -1e-300L, 1e4000L,
                        static_cast<long double>(INFINITY), static_cast<long double>(NAN)}) {
    SCOPED_TRACE(static_cast<double>(v));
    EXPECT_FALSE(SpectrumFloat(v, out));
    EXPECT_EQ(TSpectrumFloat{}, out);
  }
}

TEST(SpectrumFloatTest, SmallIntegersAndTheirBoundaries) {
  struct {
    int32_t Value;
    TSpectrumFloat Bytes;
  } const cases[] = {
      {0, {0x00, 0x00, 0x00, 0x00, 0x00}},
      {1, {0x00, 0x00, 0x01, 0x00, 0x00}},
      {-1, {0x00, 0xFF, 0xFF, 0xFF, 0x00}},
      {65535, {0x00, 0x00, 0xFF, 0xFF, 0x00}},
      {-65535, {0x00, 0xFF, 0x01, 0x00, 0x00}},  // 65536 - 65535
      {65536, {0x91, 0x00, 0x00, 0x00, 0x00}},
      {-65536, {0x91, 0x80, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(c.Bytes, SpectrumInteger(c.Value));
  }
  // Beyond the small range the value's five-byte form, exact for every int32.
  for (int32_t v : {65536, -65536, 100000, INT32_MAX, INT32_MIN}) EXPECT_EQ(RomForm(v), SpectrumInteger(v));
}

TEST(SpectrumFloatTest, IeeeSingleIsTheHostsFloat) {
  for (long double v : {1.0L, -2.5L, 0.1L, 1e30L, -0.0L, 3.4028235677973366e38L, 1e-45L, 1e39L}) {
    const float f = static_cast<float>(static_cast<double>(v));
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    if (std::fabs(v) < 1e38L) {
      EXPECT_EQ(bits, IeeeSingleBits(v)) << static_cast<double>(v);
    }
  }
  EXPECT_EQ(0x3F800000u, IeeeSingleBits(1.0L));
  EXPECT_EQ(0x7F7FFFFFu, IeeeSingleBits(3.4028234663852886e38L));
  EXPECT_EQ(0x7F800000u, IeeeSingleBits(1e39L));
  EXPECT_EQ(0xFF800000u, IeeeSingleBits(-1e4000L));
  EXPECT_EQ(0x7FC00000u, IeeeSingleBits(static_cast<long double>(NAN)) & 0x7FC00000u);
}

}  // namespace
}  // namespace tevo
