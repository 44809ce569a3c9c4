// A complete saved lexer position, and the cheap mark for trying a form.
// Loops, macros, includes, aliases and user functions all jump in the source
// by saving one of these and restoring it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tevo {

// Keyword enumeration; defined with all its values by the keyword table.
enum TToken : uint16_t;
class TLexer;

// Kind of a lexer item.
enum TItem : uint8_t { I_Null, I_EOL, I_TokenN, I_Ident, I_Char, I_Integer, I_String, I_Float, I_Unknown };

struct TLexPos {
  int32_t Line = 0;
  int32_t ILine = 0;
  int32_t cSourceListPos = 0;
  std::string lTxt;
  int32_t LPos = 1;
  int32_t LEnd = 0;
  TItem Item = I_Null;
  std::string ITxt;
  int32_t INumVal = 0;
  TToken ITokVal{};
  bool SValid = false;
  std::string ProcPrefix;
  int32_t pCurrSegment = 0;
  int32_t pActiveMacro = 0;
  int32_t LastLPos = 0;
  int32_t LastLine = 0;
  std::string LastLTxt;
  int32_t pParserParamStack = 0;
  uint8_t TokenMask = 1;
  int32_t FunctionBlockLevel = 0;
  std::string sLastMainLabel;
  std::string sLastRawLabel;
  // A line read from a source is kept as a view into the source text, which
  // lives for the whole run, instead of a copy in lTxt (LastLTxt): saving and
  // restoring positions on source lines then copies no text.
  std::string_view lView;
  std::string_view LastLView;
  bool bLView = false;
  bool bLastLView = false;

  // The line of the position and the line its item's scan began on.
  std::string_view LineText() const { return bLView ? lView : std::string_view(lTxt); }
  std::string_view LastLineText() const { return bLastLView ? LastLView : std::string_view(LastLTxt); }

  // Clears the strings a saved position owns.
  void Release() {
    lTxt.clear();
    ITxt.clear();
    ProcPrefix.clear();
    LastLTxt.clear();
    sLastMainLabel.clear();
    sLastRawLabel.clear();
    lView = {};
    LastLView = {};
    bLView = bLastLView = false;
  }
};

// Where an alias expansion returns to, and the invoking line for messages.
struct TAliasStackEntry {
  TLexPos ReturnPos;
  int32_t InvocationLine = 0;
  int32_t InvocationSrc = 0;
  bool bSetOrigin = false;  // this expansion gave the stored cells their origin
};

// Where an argument substitution returns to, and where the argument ends.
struct TParserParamPtr {
  TLexPos ReturnPos;
  int32_t LexTermLine = 0;
  int32_t LexTermPos = 0;
  int32_t LexTermSrc = 0;
  // The argument being read, and which of the body's label strings
  // ReturnPos holds (the others equal the argument's).
  const TLexPos* pArgument = nullptr;
  bool bPrefixKept = false;
  bool bMainKept = false;
  bool bRawKept = false;
};

// A cheap saved position for trying a form and going back when it does not
// match (TLexer::Mark, TLexer::Rewind). While the lexer stays on the marked
// line and nothing substitutes text, only the scalars and the pending item
// are needed; the moment the lexer is about to leave that state it completes
// the full position here first, and the rewind then restores that. Meant for
// spans that read items and expressions, not statements: the label strings
// (ProcPrefix, sLastMainLabel, sLastRawLabel) are taken as they are then.
// The mark also keeps the alias and argument depths: a substitution that
// begins after the mark is dropped by the rewind, and one that ends after it
// is opened again (its stack entry is copied into the mark as it closes), so
// a rewind never lands in substituted text whose substitution has ended.
class TLexMark {
 private:
  friend class TLexer;
  static constexpr size_t kShortText = 16;
  TLexPos full_;      // the complete position, once spilled
  std::string iTxt_;  // the pending item's text when it is long (keeps its capacity)
  char shortTxt_[kShortText] = {};  // the pending item's text when it is short
  size_t iTxtLen_ = 0;
  // The marked line and last line. When both are views into the source text
  // (which lives for the run) they survive reading further lines.
  std::string_view lineView_, lastView_;
  bool stable_ = false;
  int32_t line_ = 0, iLine_ = 0, source_ = 0, lPos_ = 1, lEnd_ = 0, iNumVal_ = 0;
  int32_t lastLPos_ = 0, lastLine_ = 0, currSegment_ = 0, activeMacro_ = 0, functionBlockLevel_ = 0;
  TItem item_ = I_Null;
  TToken iTokVal_{};
  bool sValid_ = false;
  bool lastIsLine_ = true;
  bool spilled_ = false;
  uint8_t tokenMask_ = 0;
  // Substitution depths at the mark, the lowest depths reached since, and the
  // stack entries of the levels that closed below the mark (innermost first).
  int32_t aliasDepth_ = 0, paramDepth_ = 0, aliasFloor_ = 0, paramFloor_ = 0;
  int32_t statementLine_ = 0;  // the statement line, which an alias end changes
  // Entry k is the level aliasDepth_ - k (paramDepth_ - k).
  std::vector<TAliasStackEntry> closedAliases_;
  std::vector<TParserParamPtr> closedParams_;
};

// One parameter of a macro invocation (or of a user function, which uses only
// Name and bIsVar). Pos is where the argument text starts; the LexTerm fields
// give the line, the column just after, and the source number of the "," or
// ")" that ends it.
struct TMacroParam {
  std::string Name;
  TLexPos Pos;
  int32_t LexTermLine = 0;
  int32_t LexTermPos = 0;
  int32_t LexTermSrc = 0;
  bool bIsVar = false;
  TMacroParam* pNext = nullptr;  // next parameter of a macro or function definition
};
using TMacroParamList = std::vector<TMacroParam>;

}  // namespace tevo
