// Character constants, strings and verbatim strings, the "Illegal String"
// report for an unterminated one, and the escape sequences.
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "lexer/CharClass.h"
#include "lexer/Parser.h"

namespace tevo {

using namespace lexchar;

void TLexer::IllegalString() {
  const int32_t before = pass_.ErrorCount;
  msg_.ErrorWithText(ecIllegalString, std::string(), false);
  // The statement is skipped once this item is complete.
  if (pass_.ErrorCount != before) pendingSkip_ = true;
}

// Text being skipped (block comments, false branches) is not code: an
// unclosed quote there is no error but the quote character alone, and
// scanning goes on after it (so "/* don't */" still finds its "*/"). For a
// verbatim string that character is its "@". `start` is the item's column.
bool TLexer::QuoteAloneWhenSkipping(int32_t start) {
  if (!bSkipping) return false;
  LPos = start;
  SetChar(1);
  return true;
}

// Appends the quoted text from column p up to its closing quote to ITxt and
// leaves p after that quote; false when the line ends first. A doubled quote
// stands for one. With escapes, a backslash before the quote (and, when
// bBackslash, before a backslash) keeps both characters, for ApplyEscapes.
bool TLexer::ScanQuoted(char quote, bool bEscapes, bool bBackslash, int32_t& p) {
  while (p <= LEnd) {
    const char ch = line_[p - 1];
    if (ch == quote) {
      if (HasAt(p + 1) && At(p + 1) == quote) {
        ITxt += quote;
        p += 2;
        continue;
      }
      ++p;
      return true;
    }
    if (ch == '\\' && bEscapes && HasAt(p + 1) && (At(p + 1) == quote || (bBackslash && At(p + 1) == '\\')) &&
        HasAt(p + 2)) {
      ITxt += ch;
      ITxt += At(p + 1);
      p += 2;
      continue;
    }
    ITxt += ch;
    ++p;
  }
  return false;
}

void TLexer::ScanCharConst() {
  SetText("'");
  const int32_t start = LPos;
  int32_t p = LPos + 1;
  const bool escapes = Escapes();
  const bool closed = ScanQuoted('\'', escapes, false, p);
  if (!closed && QuoteAloneWhenSkipping(start)) return;
  LPos = p;
  if (escapes) ApplyEscapes();
  uint32_t v = 0;
  for (size_t i = 1; i < ITxt.size(); ++i) v = v * 256 + static_cast<uint8_t>(ITxt[i]);
  Item = I_Integer;
  INumVal = static_cast<int32_t>(v);
  if (!closed) IllegalString();
}

void TLexer::ScanString() {
  ITxt.clear();
  const int32_t start = LPos;
  int32_t p = LPos + 1;
  const bool escapes = Escapes();
  const bool closed = ScanQuoted('"', escapes, true, p);
  if (!closed && QuoteAloneWhenSkipping(start)) return;
  LPos = p;
  if (escapes) ApplyEscapes();
  Item = I_String;
  if (!closed) IllegalString();
}

void TLexer::ScanVerbatim() {
  const int32_t start = LPos;
  const char quote = At(LPos + 1);
  ITxt.clear();
  int32_t p = LPos + 2;
  const bool closed = ScanQuoted(quote, false, false, p);
  if (!closed && QuoteAloneWhenSkipping(start)) return;
  LPos = p;
  Item = I_String;
  if (!closed) IllegalString();
}

void TLexer::ApplyEscapes() {
  std::string& s = ITxt;
  const size_t n = s.size();
  size_t r = 0, w = 0;
  while (r < n) {
    char ch = s[r++];
    if (ch != '\\') {
      s[w++] = ch;
      continue;
    }
    if (r >= n) break;  // a backslash at the very end is dropped
    char e = s[r++];
    switch (e | 0x20) {
      case 'a': s[w++] = 7; continue;
      case 'b': s[w++] = 8; continue;
      case 'e': s[w++] = 27; continue;
      case 'f': s[w++] = 12; continue;
      case 'n': s[w++] = 10; continue;
      case 'r': s[w++] = 13; continue;
      case 't': s[w++] = 9; continue;
      case 'v': s[w++] = 11; continue;
      case 'z': s[w++] = 0; continue;
      case 'x': {
        uint32_t v = 0;
        while (r < n && HexValue(s[r]) >= 0) v = v * 16 + static_cast<uint32_t>(HexValue(s[r++]));
        s[w++] = static_cast<char>(v & 0xFF);
        continue;
      }
      default: break;
    }
    if (e >= '0' && e <= '7') {
      uint32_t v = static_cast<uint32_t>(e - '0');
      while (r < n && s[r] >= '0' && s[r] <= '7') v = v * 8 + static_cast<uint32_t>(s[r++] - '0');
      s[w++] = static_cast<char>(v & 0xFF);
      continue;
    }
    s[w++] = e;
  }
  s.resize(w);
}

}  // namespace tevo
