// The pure parts of the built-in functions: texts (case changes, Morse code,
// Roman numerals, hexadecimal), the ZX Spectrum key table, bit patterns and
// screen addresses. No evaluator state; each is a function of its arguments.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tevo {

std::string LowerCase(std::string s);
std::string UpperCase(std::string s);
std::string TitleCase(std::string s);
// Morse code of each character and one blank; a blank gives two blanks;
// characters without a code are dropped.
std::string MorseCode(std::string_view s);
// Roman numeral for 1..100000, and the fixed texts for the other values.
std::string RomanNumeral(int32_t n);
// Upper-case hexadecimal of the unsigned value, zero-padded to `digits`
// (at most kMaxHexDigits).
constexpr int32_t kMaxHexDigits = 1 << 20;
std::string HexDigits(int32_t value, int32_t digits);
// A float as the general format writes it: at most 15 significant digits,
// trailing zeros dropped; fixed-point when the magnitude is at least 0.00001
// and there are at most 15 integer digits, else scientific ("1.5E-7", "1E20").
std::string GeneralFloat(long double value);

// Keys named by the text (upper-cased first): the AND of their port
// addresses from $FFFE and the OR of their masks. bComplete is false when
// text was left that is not a key name.
struct TKeyScan {
  int32_t Addr = 0xFFFE;
  int32_t Mask = 0;
  bool bComplete = true;
};
TKeyScan ScanKeys(std::string_view text);
// Bit number of a one-bit mask of 8 bits, or -1.
int32_t MaskBit(int32_t mask);

// BITMAP (inverted false) and INVBITMAP (true). bValid is false for an
// invalid character or a length that is not 8, 16, ... 64.
struct TBitPattern {
  int32_t Value = 0;
  bool bValid = true;
};
TBitPattern BitPattern(std::string_view s, int32_t colour, bool inverted);

// Display-file addresses of pixel (x, y); false when outside 256 x 192.
bool PixelAddress(int32_t x, int32_t y, int32_t& addr);
bool AttributeAddress(int32_t x, int32_t y, int32_t& addr);

}  // namespace tevo
