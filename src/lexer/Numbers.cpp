// The number readers: hexadecimal after a prefix, the decimal-first reader
// with its suffixes and the leading-zero rule, floats, Roman numerals, the
// radix reader used after SETRADIX, and binary after "%".
#include <algorithm>
#include <charconv>
#include <limits>

#include "driver/PassState.h"
#include "lexer/CharClass.h"
#include "lexer/Parser.h"

namespace tevo {

using namespace lexchar;

namespace {

// Digit value for the radix reader: 0-9, then letters of either case 10-35.
int RadixDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (IsLetter(c)) return Upper(c) - 'A' + 10;
  return 1000;
}

bool IsBinaryChar(char c) {
  return c == '0' || c == '1' || c == 'X' || c == 'Z' || c == 'x' || c == 'z' || c == '_';
}

// A decimal float literal, digits [ "." digits ] [ "E" [ "-" ] digits ].
// A literal outside long double's range becomes infinity when it is too
// large, so the range checks of its users report it, and 0 when too small.
long double DecimalFloat(const char* p, const char* end) {
  long double v = 0;
  const auto r = std::from_chars(p, end, v);
  if (r.ec != std::errc::result_out_of_range) return v;
  // The decimal exponent k of 0.ddd x 10^k decides which way it left the range.
  int64_t k = 0;
  bool significant = false;
  for (; p < end && IsDigit(*p); ++p) {
    significant = significant || *p != '0';
    if (significant) ++k;
  }
  if (p < end && *p == '.') {
    for (++p; p < end && IsDigit(*p); ++p) {
      if (significant) continue;
      if (*p == '0') --k;
      else significant = true;
    }
  }
  int64_t e = 0;
  bool negative = false;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    for (; p < end && IsDigit(*p); ++p) e = std::min<int64_t>(e * 10 + (*p - '0'), int64_t{1} << 40);
  }
  k += negative ? -e : e;
  return k > 0 ? std::numeric_limits<long double>::infinity() : 0.0L;
}

uint32_t SignedDiv(uint32_t v, int32_t d) { return static_cast<uint32_t>(static_cast<int32_t>(v) / d); }

// Reads upper-cased number characters in base 16, 8 or 2. Digits add (a digit
// not below the base makes it invalid), "_" undoes the step's multiplication
// when `underscoreSeparates` (otherwise it is a zero digit), "X" and "Z" are
// zero digits and any other character makes it invalid unless `othersZero`.
bool ReadInBase(const char* s, size_t n, uint32_t base, bool underscoreSeparates, bool othersZero, uint32_t& v) {
  v = 0;
  bool valid = true;
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    v *= base;
    int d = HexValue(c);
    if (d >= 0) {
      if (static_cast<uint32_t>(d) < base)
        v += static_cast<uint32_t>(d);
      else
        valid = false;
    } else if (c == '_' && underscoreSeparates) {
      v = SignedDiv(v, static_cast<int32_t>(base));
    } else if (!(c == '_' || c == 'X' || c == 'Z' || othersZero)) {
      valid = false;
    }
  }
  return valid;
}

}  // namespace

bool TLexer::ScanHexAfterPrefix(int32_t prefixLen) {
  // The prefix ("$", "#" or "0x") is one or two characters: set in place.
  const char* const prefix = line_.data() + (LPos - 1);
  ITxt.clear();
  ITxt.push_back(prefix[0]);
  if (prefixLen == 2) ITxt.push_back(prefix[1]);
  int32_t p = LPos + prefixLen;
  uint32_t v = 0;
  bool digit = false;
  for (; p <= LEnd; ++p) {
    char ch = line_[p - 1];
    int d = HexValue(ch);
    if (d >= 0) {
      v = v * 16 + static_cast<uint32_t>(d);
      digit = true;
    } else if (ch != ' ' && ch != '_') {
      break;
    }
    ITxt += ch;
  }
  if (!digit) {
    ITxt.resize(static_cast<size_t>(prefixLen));
    return false;
  }
  LPos = p;
  Item = I_Integer;
  INumVal = static_cast<int32_t>(v);
  return true;
}

void TLexer::ScanNumber() {
  const char c = line_[LPos - 1];
  const char next = At(LPos + 1);
  if (c == '0' && (next == 'x' || next == 'X')) {
    if (ScanHexAfterPrefix(2)) return;
  } else if (c == '0' && (next == 'r' || next == 'R')) {
    ScanRoman();
    return;
  } else {
    if (bRadixMode)
      ScanRadix();
    else
      ScanDecimalFirst();
    return;
  }
  SetText("0");
  Item = I_Integer;
  INumVal = 0;
  ++LPos;
}

void TLexer::ScanRoman() {
  int32_t p = LPos + 2;
  ITxt.clear();
  for (; p <= LEnd; ++p) {
    char u = Upper(line_[p - 1]);
    if (u != 'C' && u != 'D' && u != 'I' && u != 'L' && u != 'M' && u != 'V' && u != 'X') break;
    ITxt += line_[p - 1];
  }
  Item = I_Integer;
  if (ITxt.empty()) {
    SetText("0");
    INumVal = 0;
    ++LPos;
    return;
  }
  LPos = p;
  uint32_t v = 0, right = 0;
  for (size_t i = ITxt.size(); i-- > 0;) {
    uint32_t n = 0;
    switch (Upper(ITxt[i])) {
      case 'I': n = 1; break;
      case 'V': n = 5; break;
      case 'X': n = 10; break;
      case 'L': n = 50; break;
      case 'C': n = 100; break;
      case 'D': n = 500; break;
      default: n = 1000; break;
    }
    if (n < right)
      v -= n;
    else
      v += n;
    right = n;
  }
  INumVal = static_cast<int32_t>(v);
}

void TLexer::WarnLeadingZero() {
  Warn(pass_.StatementLine, "The leading-zero in \"" + ITxt + "\" means it's an octal number...");
  Warn(0, "To avoid this warning add an O (oh) or \"Q\" so I know it's deliberate -> " + ITxt.substr(1) +
              "Q for example");
}

// After the collected characters: the "H", "Q"/"O" and "B" suffixes, then
// (decimal-first only) the leading-zero octal rule, then decimal with a float tail.
void TLexer::ScanDecimalFirst() {
  int32_t p = LPos;
  const char first = line_[p - 1];
  // The decimal and hexadecimal values are read along the way, for the
  // numbers made of digits (and of hex digits) only, the usual ones.
  bool digitsOnly = IsDigit(first);
  bool hexOnly = digitsOnly;
  bool lower = false;
  uint32_t dec = digitsOnly ? static_cast<uint32_t>(first - '0') : 0;
  uint32_t hex = dec;
  for (++p; p <= LEnd; ++p) {
    const char c = line_[p - 1];
    const char u = Upper(c);
    if (IsDigit(u)) {
      dec = dec * 10 + static_cast<uint32_t>(u - '0');
      hex = hex * 16 + static_cast<uint32_t>(u - '0');
    } else if (IsHexLetter(u)) {
      digitsOnly = false;
      hex = hex * 16 + static_cast<uint32_t>(u - 'A' + 10);
    } else if (u == 'X' || u == 'Z' || u == '_') {
      digitsOnly = hexOnly = false;
    } else {
      break;
    }
    lower = lower || c != u;
  }
  // The text: the first character as it is, the rest upper-cased.
  ITxt.assign(line_.data() + (LPos - 1), static_cast<size_t>(p - LPos));
  if (lower)
    for (size_t k = 1; k < ITxt.size(); ++k) ITxt[k] = Upper(ITxt[k]);
  LPos = p;
  const char suffix = Upper(At(LPos));
  uint32_t v = 0;
  bool valid = true;
  const bool hasSuffix = HasAt(LPos);
  if (hasSuffix && suffix == 'H') {
    ++LPos;
    if (hexOnly)
      v = hex;
    else
      valid = ReadInBase(ITxt.data(), ITxt.size(), 16, true, false, v);
  } else if (hasSuffix && (suffix == 'Q' || suffix == 'O')) {
    ++LPos;
    valid = ReadInBase(ITxt.data(), ITxt.size(), 8, true, false, v);
  } else if (ITxt.back() == 'B') {
    valid = ReadInBase(ITxt.data(), ITxt.size() - 1, 2, true, false, v);
  } else if (ITxt.size() >= 2 && ITxt[0] == '0' && ITxt[1] != '.') {
    valid = ReadInBase(ITxt.data(), ITxt.size(), 8, false, true, v);
    if (valid && *warnLeadingZero_ != 0 && static_cast<int32_t>(v) >= 8) WarnLeadingZero();
  } else {
    if (digitsOnly) {
      v = dec;
    } else {
      for (char ch : ITxt) {
        v *= 10;
        if (IsDigit(ch))
          v += static_cast<uint32_t>(ch - '0');
        else if (IsHexLetter(ch))
          valid = false;
      }
    }
    if (valid && At(LPos) == '.' && HasAt(LPos) && !(At(LPos + 1) == '.' && HasAt(LPos + 1))) {
      ScanFloatTail();
      return;
    }
  }
  Item = valid ? I_Integer : I_Unknown;
  INumVal = static_cast<int32_t>(v);
}

void TLexer::ScanRadix() {
  int32_t p = LPos;
  ITxt.clear();
  if (line_[p - 1] == '0') {
    uint32_t v = 0;
    ITxt += '0';
    for (++p; p <= LEnd; ++p) {
      int d = RadixDigit(line_[p - 1]);
      if (d >= Radix) break;
      v = v * static_cast<uint32_t>(Radix) + static_cast<uint32_t>(d);
      ITxt += line_[p - 1];
    }
    LPos = p;
    Item = I_Integer;
    INumVal = static_cast<int32_t>(v);
    return;
  }
  for (; p <= LEnd; ++p) {
    char u = Upper(line_[p - 1]);
    if (!(IsDigit(u) || IsHexLetter(u))) break;
    ITxt += u;
  }
  LPos = p;
  const char suffix = Upper(At(LPos));
  const bool hasSuffix = HasAt(LPos);
  uint32_t v = 0;
  bool valid = true;
  if (hasSuffix && suffix == 'H') {
    ++LPos;
    valid = ReadInBase(ITxt.data(), ITxt.size(), 16, true, false, v);
  } else if (hasSuffix && (suffix == 'Q' || suffix == 'O')) {
    ++LPos;
    valid = ReadInBase(ITxt.data(), ITxt.size(), 8, true, false, v);
  } else if (ITxt.back() == 'B') {
    valid = ReadInBase(ITxt.data(), ITxt.size() - 1, 2, true, false, v);
  } else {
    for (char ch : ITxt) {
      v *= 10;
      if (IsDigit(ch))
        v += static_cast<uint32_t>(ch - '0');
      else
        valid = false;
    }
    if (valid && At(LPos) == '.' && HasAt(LPos + 1) && IsDigit(At(LPos + 1))) {
      ITxt += '.';
      for (++LPos; HasAt(LPos) && IsDigit(At(LPos)); ++LPos) ITxt += At(LPos);
      Item = I_Float;
      IFloatVal = DecimalFloat(ITxt.data(), ITxt.data() + ITxt.size());
      return;
    }
  }
  Item = valid ? I_Integer : I_Unknown;
  INumVal = static_cast<int32_t>(v);
}

// The "." and what follows it, after a valid decimal number.
void TLexer::ScanFloatTail() {
  ITxt += '.';
  ++LPos;
  while (HasAt(LPos) && IsDigit(At(LPos))) ITxt += line_[LPos++ - 1];
  if (HasAt(LPos) && (At(LPos) == 'E' || At(LPos) == 'e')) {
    ITxt += line_[LPos++ - 1];
    if (HasAt(LPos) && At(LPos) == '-') ITxt += line_[LPos++ - 1];
    while (HasAt(LPos) && IsDigit(At(LPos))) ITxt += line_[LPos++ - 1];
  }
  // "_", "X" and "Z" are zero digits in the integer part, as for integers.
  std::string conv;
  const std::string* text = &ITxt;
  if (ITxt.find_first_of("_XZ") != std::string::npos) {
    conv = ITxt;
    for (char& ch : conv)
      if (ch == '_' || ch == 'X' || ch == 'Z') ch = '0';
    text = &conv;
  }
  IFloatVal = DecimalFloat(text->data(), text->data() + text->size());
  Item = I_Float;
}

void TLexer::ScanBinary() {
  const char next = At(LPos + 1);
  if (!HasAt(LPos + 1) || next == ' ' || !IsBinaryChar(next)) {
    SetChar(1);
    return;
  }
  SetText("%");
  int32_t p = LPos + 1;
  uint32_t v = 0;
  int bits = 0;
  for (; p <= LEnd; ++p) {
    char ch = line_[p - 1];
    if (!IsBinaryChar(ch) && ch != ' ') break;
    ITxt += ch;
    if (ch == ' ' || ch == '_') continue;
    v = v * 2 + (ch == '1' ? 1u : 0u);
    ++bits;
  }
  LPos = p;
  Item = I_Integer;
  INumVal = static_cast<int32_t>(v);
  if (!HasAt(LPos)) return;
  const char size = Upper(At(LPos));
  const char* what = nullptr;
  int want = 0;
  if (size == 'B') {
    what = "byte";
    want = 8;
  } else if (size == 'W') {
    what = "word";
    want = 16;
  } else if (size == 'L') {
    what = "long";
    want = 32;
  }
  if (!what) return;
  ITxt += At(LPos);
  ++LPos;
  if (bits != want)
    Warn(Line, std::string("The binary ") + what + " value \"" + ITxt + "\" doesn't contain " + std::to_string(want) +
                   " bits");
}

}  // namespace tevo
