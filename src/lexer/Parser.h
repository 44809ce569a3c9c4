// The lexer: turns the lines of the current source into items, one current
// item shared by every parser through Peek and Take. It also owns the saved
// positions machinery (save and the four restores), alias and #define
// expansion, macro-argument substitution, keyword pasting and the "[[" "]]"
// keyword-mask brackets.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "driver/Sources.h"
#include "lexer/LexPos.h"
#include "lexer/Tokens.h"

namespace tevo {

class TMachine;
class TMessages;
struct TPassState;
struct TRunWatch;

// What the lexer needs from the symbol table.
class ILexerSymbols {
 public:
  virtual ~ILexerSymbols() = default;
  // The stored text of `name` when it is a symbol of kind T_Alias; null otherwise.
  virtual const TLexPos* FindAlias(const std::string& name) = 0;
  // True when `name` exists (found without counting a reference) with a kind other than T_Alias.
  virtual bool IsOtherKind(const std::string& name) = 0;
  // Declares `name` if needed, defines it with the current address of the
  // current segment (label rules), then kind T_Alias, value sort erError and
  // StartLex := text.
  virtual void DefineAlias(const std::string& name, const TLexPos& text) = 0;
  // Any alias defined at all (the replay rule asks).
  virtual bool HasAliases() const { return false; }
};

// Until a symbol table is installed: no aliases, and none can be stored.
class TNoLexerSymbols final : public ILexerSymbols {
 public:
  const TLexPos* FindAlias(const std::string&) override { return nullptr; }
  bool IsOtherKind(const std::string&) override { return false; }
  void DefineAlias(const std::string&, const TLexPos&) override {}
};

// What the lexer needs from macro invocations.
class ILexerMacros {
 public:
  virtual ~ILexerMacros() = default;
  // Arguments of the invocation with this index (1-based); empty when there is none.
  virtual std::span<const TMacroParam> InvocationParams(int32_t index) = 0;
  // Pass start: releases the invocations still open, innermost first
  // (return positions and parameter lists), and sets the invocation depth to 0.
  virtual void ResetInvocations() = 0;
  // A macro expansion is under way (the replay rule asks).
  virtual bool Expanding() const { return false; }
};

// What the replay rule asks of the statement side: whether state is carried
// from one line to the next outside the lexer (a TEVODATAFOLLOWS list
// waiting for its data, a structure being laid out, a procedure, a label or
// a colon left pending by the statement loop). Until installed: none.
class ILexerLineState {
 public:
  virtual ~ILexerLineState() = default;
  virtual bool CarriesLineState() const { return false; }
};

// Until the macros are installed: no invocation is open.
class TNoLexerMacros final : public ILexerMacros {
 public:
  std::span<const TMacroParam> InvocationParams(int32_t) override { return {}; }
  void ResetInvocations() override {}
};

constexpr int kAliasStackSize = 250;
constexpr int kParamStackSize = 255;
constexpr int kPasteNestingLimit = 255;

class TLexer {
 public:
  // Errors go to msg (it installs msg's statement skip), counted against the
  // pass; machine gives the current segment and the store origin, watch
  // counts alias expansions.
  TLexer(TMessages& msg, TPassState& pass, TSourceFiles& files, TMachine& machine, TRunWatch& watch);
  ~TLexer();
  TLexer(const TLexer&) = delete;
  TLexer& operator=(const TLexer&) = delete;

  TKeywordTable Keywords;

  // ---- Current position and item. The source number is ctx.Files.cSourceListPos.
  int32_t Line = 0;
  int32_t ILine = 0;
  int32_t LPos = 1;
  int32_t LEnd = 0;
  TItem Item = I_Null;
  std::string ITxt;
  int32_t INumVal = 0;
  TToken ITokVal = tNil;
  bool SValid = false;
  long double IFloatVal = 0;
  int32_t LastLPos = 0;
  int32_t LastLine = 0;

  // The name hash of the current identifier, computed while it was scanned,
  // so symbol lookups for it need not hash the name again. False when the
  // item is not a scanned identifier (or its text was replaced since).
  bool IdentHash(uint32_t& h) const {
    if (Item != I_Ident || !identHashValid_) return false;
    h = identHash_;
    return true;
  }

  // ---- Context saved with a position, owned here for the subsystems that set it.
  std::string ProcPrefix;       // label prefix (procedures, macros, SETPREFIX)
  int32_t& pCurrSegment;        // the machine's current segment (one shared copy)
  int32_t pActiveMacro = 0;     // active macro invocation, 0 for none
  std::string sLastMainLabel;   // scopes local labels
  std::string sLastRawLabel;    // full name of the last plain label

  uint8_t TokenMask = kMaskAssembler;
  int32_t FunctionBlockLevel = 0;
  int32_t pParserParamStack = 0;  // argument-substitution depth
  int32_t AliasDepth = 0;
  uint32_t ArgumentsSubstituted = 0;  // macro arguments put in so far (the line replay's check)
  // Expansions at or below this depth belong to text that is waiting (a
  // user function's body runs in the middle of a line that uses an alias):
  // an end of line does not end them.
  int32_t AliasFloor = 0;
  bool bSkipping = false;       // statement processing is skipping text
  bool bAliasDefining = false;  // an ALIAS or #define is storing its text
  bool bRadixMode = false;
  int32_t Radix = 8;

  // Position just after the most recent "," or ")" item.
  int32_t LastSepLine = 0;
  int32_t LastSepPos = 0;
  int32_t LastSepSrc = 0;

  // ---- Services. Until installed, none (no aliases, no invocations).
  ILexerSymbols& Symbols() { return *symbols_; }
  ILexerMacros& Macros() { return *macros_; }
  void SetSymbols(ILexerSymbols* s) { symbols_ = s ? s : &defaultSymbols_; }
  void SetMacros(ILexerMacros* m) { macros_ = m ? m : &defaultMacros_; }
  void SetLineState(ILexerLineState* q) { lineState_ = q ? q : &defaultLineState_; }
  // Option cells (zoSupportStringEscapes, zoWarnLeadingZero); null restores the defaults.
  void SetOptionCells(const int32_t* supportStringEscapes, const int32_t* warnLeadingZero);
  // Evaluates the expression after a keyword-paste "\\"; true with the text
  // when the value is a string. Unset: every paste is a Syntax Error.
  std::function<bool(std::string&)> PasteExpression;

  // ---- Peek and take.
  void Peek() {
    if (!SValid) GetItem();
  }
  void Take() {
    if (!SValid) GetItem();
    SValid = false;
  }
  // Back to the beginning of the current source.
  void Restart();
  // The pending item is scanned again on the next Peek (from LastLPos, LastLine).
  void UnreadPending();
  // SETRADIX with its evaluated value (0 means 10).
  void SetRadix(int32_t value);
  // Drops items until the current one is the end of a line or of the source.
  void SkipStatement();

  // ---- Small parsing helpers (each peeks first).
  bool IsChar(char c) {
    Peek();
    return Item == I_Char && ITxt.size() == 1 && ITxt[0] == c;
  }
  bool IsChars(char c1, char c2);
  bool IsComma() { return IsChar(','); }
  bool ExpectComma() { return Expect(','); }
  bool OptComma() { return Optional(','); }
  bool OptOpenParen() { return Optional('('); }
  bool OptCloseParen() { return Optional(')'); }
  bool IsColon() { return IsChar(':'); }
  bool ExpectColon() { return Expect(':'); }
  bool IsRange() { return IsChars('.', '.'); }
  bool ExpectRange();
  bool IsAssignment() { return IsChar('=') || IsChars(':', '='); }
  bool IsEndOfStatement() {
    Peek();
    return Item == I_EOL || Item == I_Null || IsChar(':');
  }
  bool IsEndOfSource();
  bool IsToken(TToken t);
  void SkipBlankLines();
  bool IsBegin();
  bool TakeBegin();
  bool IsEnd();
  bool IsElse();
  bool IsUntil();
  bool IsIdentifier();

  // ---- Descriptions.
  static std::string DescribeItem(TItem item, const std::string& text);
  std::string ItemDescription() const { return DescribeItem(Item, ITxt); }
  static std::string DescribePos(const TLexPos& pos);

  // ---- Saved positions.
  void SavePos(TLexPos& pos) const;
  void RestoreFull(const TLexPos& pos, bool withStackDepth);
  void RestorePartial(const TLexPos& pos);
  void RestoreText(const TLexPos& pos);
  // Marks the current position for Rewind, which goes back to it as
  // RestoreFull(position, false) would. DropMark forgets it. One mark is
  // active at a time: a new one completes the previous one first.
  void Mark(TLexMark& mark);
  void Rewind(TLexMark& mark);
  void DropMark(TLexMark& mark) {
    if (activeMark_ == &mark) activeMark_ = nullptr;
    if (rewindMark_ == &mark) rewindMark_ = nullptr;
  }
  std::string LastLineText() const { return std::string(lastIsLine_ ? line_ : lastLine_); }
  // The text of the current line (columns 1..LEnd are the part being scanned).
  std::string_view LineText() const { return line_; }

  // ---- Line replay (asm/replay/Replay.h).
  // The one rule for where a line may be recorded or replayed: true when the
  // lexer stands at the start of a source line read in the plain way, with
  // nothing that could make the line's scan differ from its recorded one;
  // gives the line's source and number. Written out, each condition with
  // its reason, in lexer/ReplayRule.cpp.
  bool AtReplayableLineStart(const TSourceLines*& lines, int32_t& line) const;
  // The quick part of AtReplayableLineStart: nothing peeked, at column 1 after an end of line.
  bool MaybeLineStart() const { return !SValid && LPos == 1 && Item == I_EOL; }
  // The line the last scan began on is this view of a source line.
  bool LastLineIs(std::string_view text) const {
    return !lastOwned_ && !lastIsLine_ && lastLine_.data() == text.data() && lastLine_.size() == text.size();
  }
  int32_t LineNumberOfLastItem() const { return ILine; }
  // Stands where the scan of lines up to lastLine leaves the lexer: at the
  // start of line nextLine of the current source, after the end-of-line item
  // of lastLine (lastLPos: where its scan ended). sepLine and sepPos: the
  // last of those lines with a "," or ")" and the column after the last one
  // on it (sepPos 0: none on any of them).
  void ReplayLineEnd(const TSourceLines& lines, int32_t lastLine, int32_t nextLine, int32_t lastLPos,
                     int32_t sepLine, int32_t sepPos, int32_t source);

  // ---- Statements that store alias text. `label` is the label on the line (may be empty).
  void AliasStatement(const std::string& label);
  // After the keyword tHASHDEFINE has been taken.
  void HashDefineStatement(bool hasLabel);

  // ---- Lifecycle.
  void BeginPass(int sourceNumber);
  void EndOfRun();

  const TAliasStackEntry& AliasEntry(int depth) const { return aliasStack_[depth]; }

 private:
  // Scanning (Scanner.cpp). Scan returns false when substitution moved the
  // position and the item must be scanned afresh.
  void GetItem();
  bool Scan();
  bool ScanItem();
  bool ReadNextLine();
  bool ScanEndOfLine();
  void ScanIdentifier();
  void ScanNumber();
  void ScanDecimalFirst();
  void ScanRadix();
  void ScanRoman();
  bool ScanHexAfterPrefix(int32_t prefixLen);
  void ScanBinary();
  void ScanCharConst();
  void ScanString();
  void ScanVerbatim();
  bool ScanQuoted(char quote, bool bEscapes, bool bBackslash, int32_t& p);
  bool ScanHashDefine();
  bool ScanSeparator(char c);
  void ScanFloatTail();
  [[gnu::noinline]] void WarnLeadingZero();  // kept out of the number reader's path
  void ApplyEscapes();
  void IllegalString();
  bool QuoteAloneWhenSkipping(int32_t start);
  // An operator item of one or two characters at LPos.
  void SetChar(int32_t len) {
    const char* p = line_.data() + (LPos - 1);
    ITxt.clear();
    ITxt.push_back(p[0]);
    if (len == 2) ITxt.push_back(p[1]);
    Item = I_Char;
    LPos += len;
  }
  // Replaces the item text, reusing its capacity.
  void SetText(const char* p, size_t n) { ITxt.assign(p, n); }
  template <size_t N>
  void SetText(const char (&lit)[N]) {
    ITxt.clear();
    ITxt.append(lit, N - 1);
  }
  char At(int32_t pos) const { return (pos >= 1 && pos <= LEnd) ? line_[pos - 1] : '\0'; }
  bool HasAt(int32_t pos) const { return pos >= 1 && pos <= LEnd; }
  bool Escapes() const { return *supportStringEscapes_ != 0; }
  const TSourceLines* CurrentLines() const;
  int32_t CurrentSource() const;
  void Warn(int line, const std::string& text);

  // Substitutions (Aliases.cpp).
  bool ExpandAlias(const TLexPos& text);
  void EndAliasExpansion();
  bool TrySubstituteArgument();
  void EndArgument();
  // Before a substitution level closes: the mark keeps its entry when the
  // level was open at the mark.
  void KeepClosingAlias();
  void KeepClosingParam();
  static bool ExchangeLabelString(std::string& current, std::string& kept, const std::string& argument);
  static void RestoreLabelString(std::string& current, const std::string& kept, const std::string& argument, bool bKept);
  void SetReadingPosition(int32_t line, int32_t source, int32_t lPos, int32_t lEnd, int32_t activeMacro);
  // A position never points outside its own line text.
  void ClampLineEnd() { LEnd = std::clamp<int32_t>(LEnd, 0, static_cast<int32_t>(line_.size())); }
  // False when the paste named no keyword: the error is reported at the
  // paste's line, the rest of that line is dropped and the scan goes on.
  bool KeywordPaste();
  void StoreAliasText(const std::string& name);

  bool Expect(char c);
  bool Optional(char c);

  // Completes the active mark's full position before the line or the
  // substitutions change; every path that changes them calls this first.
  void SpillMark() {
    if (activeMark_) SpillActiveMark();
  }
  // The same before reading another line, which a mark on source text survives.
  void SpillMarkForNewLine() {
    if (activeMark_ && !activeMark_->stable_) SpillActiveMark();
  }
  [[gnu::noinline]] void SpillActiveMark();
  void RewindSubstitutions(TLexMark& mark);

  static void SaveLineInto(std::string_view line, bool bOwned, std::string& copy, std::string_view& view, bool& bView);

  // Makes the current line, an owned copy, the one the last scan began on.
  [[gnu::noinline]] void KeepOwnedLineAsLast();
  // Exchanges the current line with the last one (views and owned copies).
  void SwapLineAndLast();

  TMessages& msg_;
  TPassState& pass_;
  TSourceFiles& files_;
  TMachine& machine_;
  TRunWatch& watch_;
  // The current line and the line the last scan began on, as views. A line
  // read from a source is a view into the source text, which lives for the
  // whole run; a restored line is a view of the owned copy next to it.
  std::string_view line_;
  std::string_view lastLine_;
  std::string lineText_;  // owned copy of the current line when lineOwned_
  std::string lastText_;  // owned copy of the last line when lastOwned_
  bool lineOwned_ = false;
  bool lastOwned_ = false;
  bool lastIsLine_ = true;  // the last line is the current line (not yet set apart)
  uint32_t identHash_ = 0;
  bool identHashValid_ = false;  // identHash_ belongs to the current ITxt
  int32_t pasteDepth_ = 0;
  TLexMark* activeMark_ = nullptr;  // a mark that holds no full position yet
  TLexMark* rewindMark_ = nullptr;  // the mark a rewind may still go back to
  bool pendingSkip_ = false;  // an error in the scan asks for the statement to be skipped
  TAliasStackEntry aliasStack_[kAliasStackSize + 1];
  TParserParamPtr paramStack_[kParamStackSize + 1];
  TNoLexerSymbols defaultSymbols_;
  TNoLexerMacros defaultMacros_;
  ILexerSymbols* symbols_ = &defaultSymbols_;
  ILexerMacros* macros_ = &defaultMacros_;
  ILexerLineState defaultLineState_;
  ILexerLineState* lineState_ = &defaultLineState_;
  int32_t defaultEscapes_ = 1;
  int32_t defaultLeadingZero_ = 1;
  const int32_t* supportStringEscapes_ = &defaultEscapes_;
  const int32_t* warnLeadingZero_ = &defaultLeadingZero_;
};

// Inline: it runs for every run of replayed lines.
inline void TLexer::ReplayLineEnd(const TSourceLines& lines, int32_t lastLine, int32_t nextLine, int32_t lastLPos,
                                  int32_t sepLine, int32_t sepPos, int32_t source) {
  // The end-of-line item's scan began on the last line...
  ILine = lastLine;
  LastLine = lastLine;
  LastLPos = lastLPos;
  if (sepPos > 0) {
    LastSepLine = sepLine;
    LastSepPos = sepPos;
    LastSepSrc = source;
  }
  ITxt.clear();
  identHashValid_ = false;
  Item = I_EOL;
  SValid = false;
  // ... and read the next line, which keeps that one as the last line.
  lastLine_ = lines[static_cast<size_t>(lastLine - 1)];
  lastOwned_ = false;
  lastIsLine_ = false;
  line_ = lines[static_cast<size_t>(nextLine - 1)];
  LEnd = static_cast<int32_t>(line_.size());
  LPos = 1;
  Line = nextLine;
}

}  // namespace tevo
