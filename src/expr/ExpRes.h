// The typed value of an expression, which is also the stored value of every
// symbol: a 32-bit integer that wraps, an 8-bit string or an 80-bit float.
// Also the small helpers that keep integer arithmetic free of undefined
// behaviour and convert floats to integers the one way the language does.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace tevo {

enum TExpSort : uint8_t { erError = 0, erInteger = 1, erString = 2, erFloat = 3 };

// Only the field named by Sort is meaningful. A default value is the fresh
// result every primary starts from: integer 0, empty string, zero float.
struct TExpRes {
  TExpSort Sort = erInteger;
  int32_t Int = 0;  // next to Sort: an integer value is read without touching the rest
  std::string Str;
  long double Float = 0.0L;

  static TExpRes Integer(int32_t v) {
    TExpRes r;
    r.Int = v;
    return r;
  }
  static TExpRes String(std::string s) {
    TExpRes r;
    r.Sort = erString;
    r.Str = std::move(s);
    return r;
  }
  static TExpRes FloatValue(long double f) {
    TExpRes r;
    r.Sort = erFloat;
    r.Float = f;
    return r;
  }
  static TExpRes Error() {
    TExpRes r;
    r.Sort = erError;
    return r;
  }

  // A string of exactly one character stands for its code where numbers are accepted.
  bool IsChar() const { return Sort == erString && Str.size() == 1; }
  int32_t CharCode() const { return static_cast<unsigned char>(Str[0]); }
};

// 32-bit two's-complement arithmetic that wraps without undefined behaviour.
inline int32_t WrapInt(uint32_t v) { return static_cast<int32_t>(v); }
inline int32_t IntAdd(int32_t a, int32_t b) { return WrapInt(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t IntSub(int32_t a, int32_t b) { return WrapInt(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t IntMul(int32_t a, int32_t b) { return WrapInt(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int32_t IntNeg(int32_t a) { return WrapInt(0u - static_cast<uint32_t>(a)); }

// Rounds to the nearest integer, ties to even (the default rounding mode),
// and keeps the low 32 bits. Not-a-number and infinities give 0.
inline int32_t RoundToInt32(long double f) {
  long double r = std::nearbyint(f);
  if (!std::isfinite(r)) return 0;
  constexpr long double kTwo32 = 4294967296.0L;
  r = std::fmod(r, kTwo32);
  if (r < 0) r += kTwo32;
  return WrapInt(static_cast<uint32_t>(r));
}

}  // namespace tevo
