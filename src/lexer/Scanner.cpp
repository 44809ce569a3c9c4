// The scanner: one item from the current line, read in place with a column
// index, and GetItem, which hands it out after alias expansion and the "[["
// "]]" brackets. Reading lines, whitespace, comments, identifiers and
// keywords, #define, and operators; numbers and quoted texts have files of
// their own.
#include <bit>
#include <cstring>
#include <utility>

#include "driver/Messages.h"
#include "driver/Sources.h"
#include "lexer/CharClass.h"
#include "lexer/Parser.h"

namespace tevo {

using namespace lexchar;

// The scan, line reading and the scanners of the most frequent items are
// compiled into GetItem, the path of every item; Scan is kept as a function
// for the others.
#if defined(__GNUC__)
#define TEVO_INLINE_SCAN [[gnu::always_inline]] inline
#else
#define TEVO_INLINE_SCAN inline
#endif

const TSourceLines* TLexer::CurrentLines() const {
  int32_t n = files_.cSourceListPos;
  if (n < 0 || n >= kFileTableSize) return nullptr;
  return files_.ListEntry(n).SourceLines;
}

int32_t TLexer::CurrentSource() const { return files_.cSourceListPos; }

void TLexer::Warn(int line, const std::string& text) {
  if (!bSkipping) msg_.Warning(line, text);
}

void TLexer::KeepOwnedLineAsLast() {
  lastText_.swap(lineText_);
  lastLine_ = lastText_;
  lastOwned_ = true;
  lineOwned_ = false;
}

void TLexer::SwapLineAndLast() {
  SpillMark();
  std::swap(line_, lastLine_);
  std::swap(lineOwned_, lastOwned_);
  lineText_.swap(lastText_);
  // Swapping short strings moves their characters: the views follow.
  if (lineOwned_) line_ = lineText_;
  if (lastOwned_) lastLine_ = lastText_;
}

TEVO_INLINE_SCAN bool TLexer::ReadNextLine() {
  SpillMarkForNewLine();
  if (lastIsLine_) {  // the scan began on this line: keep it as the last line
    if (lineOwned_) {
      KeepOwnedLineAsLast();
    } else {
      lastLine_ = line_;
      lastOwned_ = false;
    }
    lastIsLine_ = false;
  }
  line_ = {};
  lineOwned_ = false;
  LPos = 1;
  LEnd = 0;
  const TSourceLines* lines = CurrentLines();
  if (!lines) return false;
  const int32_t count = static_cast<int32_t>(lines->size());
  while (LEnd == 0 && Line >= 0 && Line < count) {
    line_ = (*lines)[Line];
    LEnd = static_cast<int32_t>(line_.size());
    ++Line;
  }
  // Lines read one after another are met in order: the processor fetches
  // their table and text ahead well enough (fetching them here was slower).
  return LEnd > 0;
}

// At the end of a line or at a comment inside an argument text: an argument
// never reaches past the line that holds its terminator.
bool TLexer::ScanEndOfLine() {
  if (pParserParamStack <= 0) return true;
  const TParserParamPtr& top = paramStack_[pParserParamStack];
  if (top.LexTermSrc != CurrentSource() || top.LexTermLine != Line) return true;
  EndArgument();
  return false;
}


TEVO_INLINE_SCAN bool TLexer::ScanSeparator(char c) {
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

TEVO_INLINE_SCAN void TLexer::ScanIdentifier() {
  const int32_t start = LPos;
  const char* text = line_.data() + (start - 1);
  const char* const end = line_.data() + LEnd;
  const char* q = text + 1;
  while (q < end && IsIdentChar(*q)) ++q;
  const size_t n = static_cast<size_t>(q - text);
  // The name hash: the CRC from a zero start, a few bytes a step, with the
  // part that depends on the length added.
  const uint32_t h = n < kLengthHashes.kCount ? CrcFromZero(text, n) ^ kLengthHashes.T[n] : NameHash(text, n);
  SetText(text, n);
  LPos = start + static_cast<int32_t>(n);
  const TTokenEntry* e = Keywords.FindHashed(text, n, h, TokenMask);
  if (!e) {
    Item = I_Ident;
    identHash_ = h;
    identHashValid_ = true;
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

// The index of the first character at or after i (below e) that is neither
// a space nor a tab, or e. Eight characters are looked at a time: the first
// one that is not a space is found from the lowest differing byte.
static inline int32_t SkipBlanks(const char* t, int32_t i, int32_t e) {
  // Half the items follow no blank at all.
  if (i < e && t[i] != ' ' && t[i] != '\t') return i;
  constexpr uint64_t kSpaces = 0x2020202020202020ull;
  while (i + 8 <= e) {
    uint64_t w;
    std::memcpy(&w, t + i, 8);
    if (const uint64_t x = w ^ kSpaces) {
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(x) : std::countl_zero(x);
      i += bit >> 3;
      if (t[i] != '\t') return i;
      ++i;
      continue;
    }
    i += 8;
  }
  while (i < e && (t[i] == ' ' || t[i] == '\t')) ++i;
  return i;
}

TEVO_INLINE_SCAN bool TLexer::ScanItem() {
  ILine = Line;
  ITxt.clear();
  identHashValid_ = false;
  LastLPos = LPos;
  LastLine = Line;
  lastIsLine_ = true;
  for (;;) {
    if (LPos >= 1) LPos = SkipBlanks(line_.data(), LPos - 1, LEnd) + 1;
    if (LPos > LEnd || LEnd == 0) {
      if (!ScanEndOfLine()) return false;
      TItem previous = Item;
      if (ReadNextLine())
        Item = I_EOL;
      else
        Item = previous != I_EOL ? I_EOL : I_Null;
      return true;
    }
    const char c = line_[LPos - 1];
    if (IsLetter(c) || c == '_') {  // the most frequent item first
      ScanIdentifier();
      // Parameter names are replaced only inside an active macro, not while skipping.
      return !(Item == I_Ident && pActiveMacro != 0 && !bSkipping && TrySubstituteArgument());
    }
    switch (c) {
      case ' ':
      case '\t':
        ++LPos;
        continue;
      case ';':
      comment:
        LPos = LEnd + 1;
        if (!ScanEndOfLine()) return false;
        Item = I_EOL;
        return true;
      case '/': {
        const char next = At(LPos + 1);
        if (next == '/') goto comment;
        SetChar(next == '*' ? 2 : 1);
        return true;
      }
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
        if (HasAt(LPos + 1) && (At(LPos + 1) == '"' || At(LPos + 1) == '\''))
          ScanVerbatim();
        else
          SetChar(1);
        return true;
      case '\\':
        if (pActiveMacro == 0 || bSkipping) {
          SetChar(1);
          return true;
        }
        return KeywordPaste();
      case ',':
      case ')':
        return ScanSeparator(c);
      default:
        break;
    }
    if (IsDigit(c)) {
      ScanNumber();
      return true;
    }
    const char next = At(LPos + 1);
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

bool TLexer::Scan() { return ScanItem(); }

// Scans until an item is produced: alias expansion and its end, then the
// "[[" and "]]" brackets, which are never handed out.
void TLexer::GetItem() {
  for (;;) {
    if (!ScanItem()) continue;
    while (!bAliasDefining) {
      if (Item == I_Ident) {
        const TLexPos* text = Symbols().FindAlias(ITxt);
        if (!text) break;
        if (!ExpandAlias(*text)) {  // redefinition performed, or out of resources
          SValid = true;
          return;
        }
        continue;
      }
      if (Item == I_EOL && AliasDepth > AliasFloor) {
        EndAliasExpansion();
        continue;
      }
      break;
    }
    if (Item == I_Char && ITxt.size() == 2 && ITxt[0] == ITxt[1]) {
      if (ITxt[0] == '[') {
        ++FunctionBlockLevel;
        TokenMask = kMaskFunction;
        continue;
      }
      if (ITxt[0] == ']') {
        if (FunctionBlockLevel > 0 && --FunctionBlockLevel == 0) TokenMask = kMaskAssembler;
        continue;
      }
    }
    break;
  }
  SValid = true;
  if (pendingSkip_) {
    pendingSkip_ = false;
    SkipStatement();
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

}  // namespace tevo
