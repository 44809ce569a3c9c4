// The forward skipper: reads items without assembling them, as false IF
// branches, loops that run zero times, macro definitions, structures and
// block comments need. It is written once so that every scan counts nesting
// the same way and the lexer's skipping flag (no argument substitution, no
// lexer warnings) is reset on every way out.
#pragma once
#include <cstdint>

#include "lexer/Parser.h"

namespace tevo {

// Sets the lexer's skipping flag for its lifetime and restores the earlier
// value; a scan that must read an operand in earnest (an ELSEIF condition)
// opens one with bOn false.
class TSkippingScope {
 public:
  TSkippingScope(TLexer& lexer, bool bOn) : L_(lexer), bPrev_(lexer.bSkipping) { L_.bSkipping = bOn; }
  ~TSkippingScope() { L_.bSkipping = bPrev_; }
  TSkippingScope(const TSkippingScope&) = delete;
  TSkippingScope& operator=(const TSkippingScope&) = delete;

 private:
  TLexer& L_;
  bool bPrev_;
};

// Whether a scan recognises block comments: skipped whole, or read as text
// (keywords inside them then take part in the counting).
enum TBlockCommentRule : uint8_t { bcAsText, bcSkipped };

// True when the current item is "/*" (resp. "*/").
inline bool IsBlockCommentOpen(const TLexer& L) {
  return L.Item == I_Char && L.ITxt.size() == 2 && L.ITxt[0] == '/' && L.ITxt[1] == '*';
}
inline bool IsBlockCommentClose(const TLexer& L) {
  return L.Item == I_Char && L.ITxt.size() == 2 && L.ITxt[0] == '*' && L.ITxt[1] == '/';
}

// After a "/*" has been taken: takes items up to the matching "*/" (comments
// nest). False when the text ends first; the end is then left to peek, so the
// statement loop sees it.
bool SkipBlockCommentBody(TLexer& L);

// Takes items until stop(L) returns true for one (that item is then the
// current item) or the text ends (false; the end is left to peek). With
// bcSkipped a block comment is passed over whole and stop does not see it.
template <class F>
bool SkipItems(TLexer& L, TBlockCommentRule comments, F&& stop) {
  TSkippingScope skipping(L, true);
  for (;;) {
    L.Peek();
    if (L.Item == I_Null) return false;
    L.Take();
    if (comments == bcSkipped && IsBlockCommentOpen(L)) {
      if (!SkipBlockCommentBody(L)) return false;
    } else if (stop(static_cast<const TLexer&>(L))) {
      return true;
    }
  }
}

// The same for keywords: stops when keyword(token) returns true for a
// keyword item; other items are skipped.
template <class F>
bool SkipForward(TLexer& L, TBlockCommentRule comments, F&& keyword) {
  return SkipItems(L, comments, [&](const TLexer& l) { return l.Item == I_TokenN && keyword(l.ITokVal); });
}

// The common scan: skips to the closing keyword that matches an opening one
// already taken, counting nested openings and closings. isOpen and isClose
// classify a keyword. True when the matching closing keyword has been taken.
template <class Open, class Close>
bool SkipToMatching(TLexer& L, TBlockCommentRule comments, Open&& isOpen, Close&& isClose) {
  int32_t depth = 1;
  return SkipForward(L, comments, [&](TToken t) {
    if (isOpen(t)) ++depth;
    else if (isClose(t) && --depth == 0) return true;
    return false;
  });
}

// The same over items of any kind, with the opening item still to be taken
// (depth starts at 0): isOpen and isClose classify the current item.
template <class Open, class Close>
bool SkipToMatchingItem(TLexer& L, TBlockCommentRule comments, Open&& isOpen, Close&& isClose) {
  int32_t depth = 0;
  return SkipItems(L, comments, [&](const TLexer& l) {
    if (isOpen(l)) ++depth;
    else if (isClose(l) && --depth == 0) return true;
    return false;
  });
}

}  // namespace tevo
