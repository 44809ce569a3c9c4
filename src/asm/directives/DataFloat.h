// Byte layouts of the float kind of data: the ZX Spectrum five-byte floating
// point and small-integer forms, and IEEE 754 single precision. Pure
// functions, so the layouts can be checked without assembling anything.
#pragma once
#include <array>
#include <cstdint>

namespace tevo {

using TSpectrumFloat = std::array<uint8_t, 5>;

// The five-byte form of a value taken in double precision: exponent byte
// (binary exponent + 129), then 32 mantissa bits from the most significant,
// the sign standing in bit 7 of the first in place of the implicit 1. The
// fraction is truncated, not rounded. Zero gives five zero bytes. False when
// the exponent byte falls outside 0..255 (out holds five zero bytes then).
bool SpectrumFloat(long double value, TSpectrumFloat& out);

// True when an integer has the small-integer form (-65535..65535).
constexpr bool IsSpectrumSmallInt(int32_t v) { return v >= -65535 && v <= 65535; }

// The small-integer form: 00, sign byte (FF for negative values), the low and
// high byte of the value's low 16 bits, 00.
TSpectrumFloat SpectrumSmallInt(int32_t v);

// The integer in Spectrum form: small-integer form when it fits, else the
// five-byte form of its value (always in range for a 32-bit integer).
TSpectrumFloat SpectrumInteger(int32_t v);

// The IEEE 754 single-precision bits of a value (rounded to nearest).
uint32_t IeeeSingleBits(long double value);

}  // namespace tevo
