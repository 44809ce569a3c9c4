// The scanner: one item from the current line, read in place with a column
// index. Whitespace, comments, identifiers and keywords, every number syntax,
// character constants, strings with their escapes, and operators.
#include <charconv>

#include "driver/Assembler.h"
#include "lexer/Parser.h"

namespace tevo {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '$' || c == '%'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool IsHexLetter(char u) { return u >= 'A' && u <= 'F'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  char u = Upper(c);
  return IsHexLetter(u) ? u - 'A' + 10 : -1;
}

// Digit value for the radix reader: 0-9, then letters of either case 10-35.
int RadixDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (IsLetter(c)) return Upper(c) - 'A' + 10;
  return 1000;
}

bool IsBinaryChar(char c) {
  return c == '0' || c == '1' || c == 'X' || c == 'Z' || c == 'x' || c == 'z' || c == '_';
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

const std::vector<std::string>* TLexer::CurrentLines() const {
  int32_t n = ctx_.Files.cSourceListPos;
  if (n < 0 || n >= kFileTableSize) return nullptr;
  return ctx_.Files.ListEntry(n).SourceLines;
}

int32_t TLexer::CurrentSource() const { return ctx_.Files.cSourceListPos; }

void TLexer::Warn(int line, const std::string& text) {
  if (!bSkipping) ctx_.Msg.Warning(line, text);
}

bool TLexer::ReadNextLine() {
  if (lastIsLine_) {  // the scan began on this line: keep it as LastLTxt
    LastLTxt_.swap(lTxt);
    lastIsLine_ = false;
  }
  lTxt.clear();
  LPos = 1;
  LEnd = 0;
  const std::vector<std::string>* lines = CurrentLines();
  if (!lines) return false;
  const int32_t count = static_cast<int32_t>(lines->size());
  while (LEnd == 0 && Line >= 0 && Line < count) {
    lTxt.assign((*lines)[Line]);
    LEnd = static_cast<int32_t>(lTxt.size());
    ++Line;
  }
  return LEnd > 0;
}

// At the end of a line (or a comment starting at `col`) inside an argument
// text: an argument never reaches past the line that holds its terminator.
bool TLexer::ScanEndOfLine(int32_t col) {
  if (pParserParamStack <= 0) return true;
  const TParserParamPtr& top = paramStack_[pParserParamStack];
  if (top.LexTermSrc != CurrentSource() || top.LexTermLine != Line) return true;
  EndArgument();
  return false;
}

void TLexer::SetChar(int32_t len) {
  SetText(lTxt.data() + (LPos - 1), static_cast<size_t>(len));
  Item = I_Char;
  LPos += len;
}

bool TLexer::Scan() {
  ILine = Line;
  ITxt.clear();
  LastLPos = LPos;
  LastLine = Line;
  lastIsLine_ = true;
  for (;;) {
    if (LPos > LEnd || LEnd == 0) {
      if (!ScanEndOfLine(LPos)) return false;
      TItem previous = Item;
      if (ReadNextLine())
        Item = I_EOL;
      else
        Item = previous != I_EOL ? I_EOL : I_Null;
      return true;
    }
    const char c = lTxt[LPos - 1];
    const char next = At(LPos + 1);
    switch (c) {
      case ' ':
      case '\t':
        ++LPos;
        continue;
      case ';':
      comment: {
        int32_t col = LPos;
        LPos = LEnd + 1;
        if (!ScanEndOfLine(col)) return false;
        Item = I_EOL;
        return true;
      }
      case '/':
        if (next == '/') goto comment;
        SetChar(next == '*' ? 2 : 1);
        return true;
      case '$':
        if (!ScanHexAfterPrefix(1)) SetChar(1);
        return true;
      case '#':
        if (ScanHashDefine() || ScanHexAfterPrefix(1)) return true;
        SetText("#");
        Item = I_Unknown;
        ++LPos;
        return true;
      case '%':
        ScanBinary();
        return true;
      case '\'':
        ScanCharConst();
        return true;
      case '"':
        ScanString();
        return true;
      case '@':
        if (HasAt(LPos + 1) && (next == '"' || next == '\''))
          ScanVerbatim();
        else
          SetChar(1);
        return true;
      case '\\':
        if (pActiveMacro != 0 && !bSkipping)
          KeywordPaste();
        else
          SetChar(1);
        return true;
      case ',':
      case ')':
        return ScanSeparator(c);
      default:
        break;
    }
    if (IsLetter(c) || c == '_') {
      ScanIdentifier();
      return !(Item == I_Ident && TrySubstituteArgument());
    }
    if (IsDigit(c)) {
      ScanNumber();
      return true;
    }
    bool pair = false;
    switch (c) {
      case '<': pair = next == '=' || next == '>' || next == '<'; break;
      case '>': pair = next == '=' || next == '>'; break;
      case '&': pair = next == '&'; break;
      case '*': pair = next == '/'; break;
      case '!': pair = next == '='; break;
      case '.': pair = next == '.'; break;
      case '=': pair = next == '='; break;
      case ':': pair = next == '=' || next == ':'; break;
      case '|': pair = next == '|'; break;
      case '^': pair = next == '^'; break;
      case '[': pair = next == '['; break;
      case ']': pair = next == ']'; break;
      default: break;
    }
    SetChar(pair && HasAt(LPos + 1) ? 2 : 1);
    return true;
  }
}

bool TLexer::ScanSeparator(char c) {
  SetChar(1);
  LastSepLine = Line;
  LastSepPos = LPos;
  LastSepSrc = CurrentSource();
  if (pParserParamStack > 0) {
    const TParserParamPtr& top = paramStack_[pParserParamStack];
    if (top.LexTermLine == LastSepLine && top.LexTermPos == LastSepPos && top.LexTermSrc == LastSepSrc) {
      EndArgument();
      return false;
    }
  }
  return true;
}

void TLexer::ScanIdentifier() {
  const int32_t start = LPos;
  int32_t p = LPos + 1;
  while (p <= LEnd && IsIdentChar(lTxt[p - 1])) ++p;
  const size_t n = static_cast<size_t>(p - start);
  const char* text = lTxt.data() + (start - 1);
  SetText(text, n);
  LPos = p;
  const TTokenEntry* e = Keywords.FindHashed(text, n, NameHash(text, n), TokenMask);
  if (!e) {
    Item = I_Ident;
    return;
  }
  Item = I_TokenN;
  ITokVal = static_cast<TToken>(e->Value);
  if (ITokVal == tAF && At(LPos) == '\'' && HasAt(LPos)) {
    ++LPos;
    ITokVal = tAFPRIME;
    ITxt += '\'';
  }
}

bool TLexer::ScanHashDefine() {
  static constexpr char kWord[] = "define";
  for (int i = 0; i < 6; ++i) {
    if (!HasAt(LPos + 1 + i) || (At(LPos + 1 + i) | 0x20) != kWord[i]) return false;
  }
  if (!HasAt(LPos + 7)) return false;
  char f = At(LPos + 7);
  if (f == '#' || f == '$' || f == '%' || f == '_' || f == '~' || IsDigit(f) || IsLetter(f)) return false;
  Item = I_TokenN;
  ITokVal = tHASHDEFINE;
  SetText("#define");
  LPos += 7;
  return true;
}

bool TLexer::ScanHexAfterPrefix(int32_t prefixLen) {
  SetText(lTxt.data() + (LPos - 1), static_cast<size_t>(prefixLen));
  int32_t p = LPos + prefixLen;
  uint32_t v = 0;
  bool digit = false;
  for (; p <= LEnd; ++p) {
    char ch = lTxt[p - 1];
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
  const char c = lTxt[LPos - 1];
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
    char u = Upper(lTxt[p - 1]);
    if (u != 'C' && u != 'D' && u != 'I' && u != 'L' && u != 'M' && u != 'V' && u != 'X') break;
    ITxt += lTxt[p - 1];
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

// After the collected characters: the "H", "Q"/"O" and "B" suffixes, then
// (decimal-first only) the leading-zero octal rule, then decimal with a float tail.
void TLexer::ScanDecimalFirst() {
  int32_t p = LPos;
  ITxt.clear();
  ITxt += lTxt[p - 1];
  for (++p; p <= LEnd; ++p) {
    char u = Upper(lTxt[p - 1]);
    if (!(IsDigit(u) || IsHexLetter(u) || u == 'X' || u == 'Z' || u == '_')) break;
    ITxt += u;
  }
  LPos = p;
  const char suffix = Upper(At(LPos));
  uint32_t v = 0;
  bool valid = true;
  const bool hasSuffix = HasAt(LPos);
  if (hasSuffix && suffix == 'H') {
    ++LPos;
    valid = ReadInBase(ITxt.data(), ITxt.size(), 16, true, false, v);
  } else if (hasSuffix && (suffix == 'Q' || suffix == 'O')) {
    ++LPos;
    valid = ReadInBase(ITxt.data(), ITxt.size(), 8, true, false, v);
  } else if (ITxt.back() == 'B') {
    valid = ReadInBase(ITxt.data(), ITxt.size() - 1, 2, true, false, v);
  } else if (ITxt.size() >= 2 && ITxt[0] == '0' && ITxt[1] != '.') {
    valid = ReadInBase(ITxt.data(), ITxt.size(), 8, false, true, v);
    if (valid && *warnLeadingZero_ != 0 && static_cast<int32_t>(v) >= 8) {
      Warn(ctx_.Pass.StatementLine, "The leading-zero in \"" + ITxt + "\" means it's an octal number...");
      Warn(0, "To avoid this warning add an O (oh) or \"Q\" so I know it's deliberate -> " + ITxt.substr(1) +
                  "Q for example");
    }
  } else {
    for (char ch : ITxt) {
      v *= 10;
      if (IsDigit(ch))
        v += static_cast<uint32_t>(ch - '0');
      else if (IsHexLetter(ch))
        valid = false;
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
  if (lTxt[p - 1] == '0') {
    uint32_t v = 0;
    ITxt += '0';
    for (++p; p <= LEnd; ++p) {
      int d = RadixDigit(lTxt[p - 1]);
      if (d >= Radix) break;
      v = v * static_cast<uint32_t>(Radix) + static_cast<uint32_t>(d);
      ITxt += lTxt[p - 1];
    }
    LPos = p;
    Item = I_Integer;
    INumVal = static_cast<int32_t>(v);
    return;
  }
  for (; p <= LEnd; ++p) {
    char u = Upper(lTxt[p - 1]);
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
      std::from_chars(ITxt.data(), ITxt.data() + ITxt.size(), IFloatVal);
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
  while (HasAt(LPos) && IsDigit(At(LPos))) ITxt += lTxt[LPos++ - 1];
  if (HasAt(LPos) && (At(LPos) == 'E' || At(LPos) == 'e')) {
    ITxt += lTxt[LPos++ - 1];
    if (HasAt(LPos) && At(LPos) == '-') ITxt += lTxt[LPos++ - 1];
    while (HasAt(LPos) && IsDigit(At(LPos))) ITxt += lTxt[LPos++ - 1];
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
  IFloatVal = 0;
  std::from_chars(text->data(), text->data() + text->size(), IFloatVal);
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
    char ch = lTxt[p - 1];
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

void TLexer::IllegalString() {
  const int32_t before = ctx_.Pass.ErrorCount;
  ctx_.Msg.ErrorWithText(203, std::string(), false);
  // The statement is skipped once this item is complete.
  if (ctx_.Pass.ErrorCount != before) pendingSkip_ = true;
}

void TLexer::ScanCharConst() {
  SetText("'");
  int32_t p = LPos + 1;
  bool closed = false;
  const bool escapes = Escapes();
  while (p <= LEnd) {
    char ch = lTxt[p - 1];
    if (ch == '\'') {
      if (HasAt(p + 1) && At(p + 1) == '\'') {
        ITxt += '\'';
        p += 2;
        continue;
      }
      closed = true;
      ++p;
      break;
    }
    if (ch == '\\' && escapes && HasAt(p + 1) && At(p + 1) == '\'' && HasAt(p + 2)) {
      ITxt += "\\'";
      p += 2;
      continue;
    }
    ITxt += ch;
    ++p;
  }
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
  int32_t p = LPos + 1;
  bool closed = false;
  const bool escapes = Escapes();
  while (p <= LEnd) {
    char ch = lTxt[p - 1];
    if (ch == '"') {
      if (HasAt(p + 1) && At(p + 1) == '"') {
        ITxt += '"';
        p += 2;
        continue;
      }
      closed = true;
      ++p;
      break;
    }
    if (ch == '\\' && escapes && HasAt(p + 1) && (At(p + 1) == '\\' || At(p + 1) == '"') && HasAt(p + 2)) {
      ITxt += ch;
      ITxt += At(p + 1);
      p += 2;
      continue;
    }
    ITxt += ch;
    ++p;
  }
  LPos = p;
  if (escapes) ApplyEscapes();
  Item = I_String;
  if (!closed) IllegalString();
}

void TLexer::ScanVerbatim() {
  const char quote = At(LPos + 1);
  ITxt.clear();
  int32_t p = LPos + 2;
  bool closed = false;
  while (p <= LEnd) {
    char ch = lTxt[p - 1];
    if (ch == quote) {
      if (HasAt(p + 1) && At(p + 1) == quote) {
        ITxt += quote;
        p += 2;
        continue;
      }
      closed = true;
      ++p;
      break;
    }
    ITxt += ch;
    ++p;
  }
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
