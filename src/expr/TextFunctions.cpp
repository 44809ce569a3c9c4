// Tables and pure helpers behind the text, key, bit-pattern and screen
// functions of the expression language.
#include "expr/TextFunctions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tevo {

namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
// Plain ASCII arithmetic, independent of the locale: bytes above 127 pass through unchanged.
char ToUpper(char c) { return IsLower(c) ? static_cast<char>(c - 32) : c; }
char ToLower(char c) { return IsUpper(c) ? static_cast<char>(c + 32) : c; }

constexpr const char* kMorseLetters[26] = {
    ".-",   "-...", "-.-.", "-..",  ".",   "..-.", "--.",  "....", "..",  ".---", "-.-",  ".-..", "--",
    "-.",   "---",  ".--.", "--.-", ".-.", "...",  "-",    "..-",  "...-", ".--", "-..-", "-.--", "--.."};
constexpr const char* kMorseDigits[10] = {"-----", ".----", "..---", "...--", "....-",
                                          ".....", "-....", "--...", "---..", "----."};
struct TMorsePunct {
  char C;
  const char* Code;
};
constexpr TMorsePunct kMorsePunct[] = {
    {'!', "-.-.--"}, {'"', ".-..-."}, {'$', "...-..-"}, {'&', ".-..."},  {'\'', ".----."}, {'(', "-.--."},
    {')', "-.--.-"}, {'+', ".-.-."},  {',', "--..--"},  {'-', "-....-"}, {'.', ".-.-.-"},  {'/', "-..-."},
    {':', "---..."}, {';', "-.-.-."}, {'=', "-...-"},   {'?', "..--.."}, {'@', ".--.-."},  {'_', "..--.-"},
};

// The code of one character in either case, or null when the tables have none.
const char* MorseOf(char c) {
  if (IsUpper(c) || IsLower(c)) return kMorseLetters[ToUpper(c) - 'A'];
  if (c >= '0' && c <= '9') return kMorseDigits[c - '0'];
  for (const TMorsePunct& p : kMorsePunct)
    if (p.C == c) return p.Code;
  return nullptr;
}

struct TNumeral {
  int32_t Value;
  const char* Text;
};
// Descending order with the subtractive pairs included lets RomanNumeral simply take the largest
// entry that fits: 1994 gives M, CM, XC, IV.
constexpr TNumeral kNumerals[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                                  {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                                  {5, "V"},    {4, "IV"},   {1, "I"}};

// Keys by number, five to a half-row; 0 stands for the named keys.
constexpr char kKeyChars[41] = "\0ZXCVASDFGQWERT1234509876POIUY\0LKJH \0MNB";
// Indexed by key number / 5. Each port has one zero bit in its high byte, so ANDing several ports
// selects all their half-rows.
constexpr int32_t kRowPorts[8] = {0xFEFE, 0xFDFE, 0xFBFE, 0xF7FE, 0xEFFE, 0xDFFE, 0xBFFE, 0x7FFE};
struct TNamedKey {
  const char* Name;
  int32_t Number;
};
constexpr TNamedKey kNamedKeys[] = {{"[SYM]", 36}, {"[ENTER]", 30}, {"[SPACE]", 35}, {"[SHIFT]", 0}};

}  // namespace

std::string LowerCase(std::string s) {
  for (char& c : s) c = ToLower(c);
  return s;
}

std::string UpperCase(std::string s) {
  for (char& c : s) c = ToUpper(c);
  return s;
}

// Any non-letter starts a new word, so "don't" becomes "Don'T".
std::string TitleCase(std::string s) {
  bool afterLetter = false;
  for (char& c : s) {
    const bool letter = IsUpper(c) || IsLower(c);
    if (letter) c = afterLetter ? ToLower(c) : ToUpper(c);
    afterLetter = letter;
  }
  return s;
}

std::string MorseCode(std::string_view s) {
  std::string r;
  for (char c : s) {
    if (c == ' ') {
      // The space already written after the previous code makes this a gap of three. Characters
      // without a code are dropped, and a result that ends in a code keeps its trailing space.
      r += "  ";
    } else if (const char* code = MorseOf(c)) {
      r += code;
      r += ' ';
    }
  }
  return r;
}

std::string RomanNumeral(int32_t n) {
  if (n == 0) return "nihil";
  if (n < 0) return "Ego operor non agnosco";
  // The upper limit also bounds the output, since 100000 already takes a hundred M's.
  if (n > 100000) return "\"Romans they go houses?\"";
  std::string r;
  for (const TNumeral& e : kNumerals) {
    while (n >= e.Value) {
      r += e.Text;
      n -= e.Value;
    }
  }
  return r;
}

// digits is a minimum width and never truncates: 10 with 4 gives "000A", 0x1234 with 2 gives
// "1234". Negative values print as their unsigned 32-bit pattern.
std::string HexDigits(int32_t value, int32_t digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  char buf[8];
  int n = 0;
  uint32_t v = static_cast<uint32_t>(value);
  // The body runs once even for 0, giving "0"; eight digits are the most 32 bits can need.
  do {
    buf[n++] = kHex[v & 15];
    v >>= 4;
  } while (v != 0);
  if (digits > kMaxHexDigits) digits = kMaxHexDigits;
  std::string r;
  if (digits > n) r.assign(static_cast<size_t>(digits - n), '0');
  while (n > 0) r += buf[--n];
  return r;
}

TKeyScan ScanKeys(std::string_view text) {
  TKeyScan k;
  size_t i = 0;
  while (i < text.size()) {
    const char c = ToUpper(text[i]);
    int32_t key = -1;
    // A zero byte would match the placeholders in kKeyChars, so it is kept out of the search; the
    // length 40 leaves out the terminator.
    if (c != '\0') {
      const void* hit = std::memchr(kKeyChars, c, 40);
      if (hit) key = static_cast<int32_t>(static_cast<const char*>(hit) - kKeyChars);
    }
    size_t len = 1;
    if (key < 0) {
      for (const TNamedKey& nk : kNamedKeys) {
        const size_t n = std::strlen(nk.Name);
        if (text.size() - i < n) continue;
        bool same = true;
        for (size_t j = 0; j < n && same; ++j) same = ToUpper(text[i + j]) == nk.Name[j];
        if (same) {
          key = nk.Number;
          len = n;
          break;
        }
      }
    }
    // The scan stops at the first unknown text and keeps the keys gathered before it.
    if (key < 0) {
      k.bComplete = false;
      break;
    }
    // A is key 5 and P is key 25: ports 0xFDFE and 0xDFFE combine to 0xDDFE, and both keys set
    // mask bit 0. The mask alone does not tell the half-rows apart.
    k.Addr &= kRowPorts[key / 5];
    k.Mask |= 1 << (key % 5);
    i += len;
  }
  return k;
}

// Accepts exactly one set bit among the low eight: 8 gives 3, while 0, 12 and 256 give -1.
int32_t MaskBit(int32_t mask) {
  for (int32_t b = 0; b < 8; ++b)
    if (mask == (1 << b)) return b;
  return -1;
}

TBitPattern BitPattern(std::string_view s, int32_t colour, bool inverted) {
  TBitPattern p;
  // The background is all ones when inverted, and matching cells then clear bits instead of
  // setting them.
  uint64_t v = inverted ? ~uint64_t{0} : 0;
  const size_t len = s.size();
  if (len == 0 || len > 64 || len % 8 != 0) {
    p.Value = static_cast<int32_t>(static_cast<uint32_t>(v));
    p.bValid = false;
    return p;
  }
  for (size_t i = 0; i < len; ++i) {
    // The first character is the highest bit: "1..1...." with colour 1 gives 0x90, or 0xFFFFFF6F
    // when inverted.
    const uint64_t bit = uint64_t{1} << (len - 1 - i);
    const char c = ToUpper(s[i]);
    int32_t cellColour = -1;
    // Z and L force a 0 and H forces a 1, whatever the colour or inversion. They are tested before
    // the colour letters, so 17 and 21 cannot be written as cell colours.
    if (c == 'Z' || c == 'L') {
      v &= ~bit;
      continue;
    }
    if (c == 'H') {
      v |= bit;
      continue;
    }
    if (c == '.' || c == ' ') continue;
    if (c >= '0' && c <= '9') cellColour = c - '0';
    else if (c >= 'A' && c <= 'Y') cellColour = 10 + (c - 'A');
    if (cellColour < 0) {
      // An unknown character leaves its bit at the background and the remaining cells are still
      // read.
      p.bValid = false;
      continue;
    }
    if (cellColour == colour) v = inverted ? (v & ~bit) : (v | bit);
  }
  p.Value = static_cast<int32_t>(static_cast<uint32_t>(v));
  return p;
}

bool PixelAddress(int32_t x, int32_t y, int32_t& addr) {
  addr = 0;
  if (x < 0 || x > 255 || y < 0 || y > 191) return false;
  // Pixel line within the character, character row within the third, and third of the screen each
  // go to their own address bits: x = 16, y = 9 gives 0x4000 + 256 + 32 + 2 = 0x4122.
  addr = 0x4000 + (y & 7) * 256 + (y & 0x38) * 4 + (y & 0xC0) * 32 + x / 8;
  return true;
}

bool AttributeAddress(int32_t x, int32_t y, int32_t& addr) {
  addr = 0;
  if (x < 0 || x > 255 || y < 0 || y > 191) return false;
  // One byte per 8 by 8 cell, 32 to a row; the last pixel (255, 191) gives 0x5AFF.
  addr = 0x5800 + (y / 8) * 32 + x / 8;
  return true;
}

std::string GeneralFloat(long double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Negative zero also compares equal, so it prints without a sign.
  if (value == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14Le", value);  // rounds to 15 significant digits
  std::string_view s(buf);
  std::string out;
  if (s.front() == '-') {
    out += '-';
    s.remove_prefix(1);
  }
  const size_t e = s.find('e');
  // The exponent is read after rounding, so a carry such as 9.99... to 10 is already in it.
  const int exp = std::atoi(buf + (s.data() - buf) + e + 1);
  std::string digits;
  for (char c : s.substr(0, e))
    if (c >= '0' && c <= '9') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Exponents -5 to 14 print in plain notation: 1e-5 gives "0.00001", 1e-6 gives "1E-6" and 1e15
  // gives "1E15".
  if (exp < -5 || exp >= 15) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exp);
  } else if (exp < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
  } else {
    const size_t intDigits = static_cast<size_t>(exp) + 1;
    if (digits.size() <= intDigits) {
      out += digits;
      // Restores the zeros stripped above: 1200 has digits "12" and exponent 3, so two are added.
      out.append(intDigits - digits.size(), '0');
    } else {
      out.append(digits, 0, intDigits);
      out += '.';
      out.append(digits, intDigits);
    }
  }
  return out;
}

}  // namespace tevo
