// The lexer's item protocol (restart, unread, skipping a statement),
// the small parsing helpers, item descriptions, saved positions and the
// pass-start and end-of-run resets.
#include "lexer/Parser.h"

#include <algorithm>

#include "asm/image/Machine.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/Sources.h"

namespace tevo {

TLexer::TLexer(TMessages& msg, TPassState& pass, TSourceFiles& files, TMachine& machine, TRunWatch& watch)
    : pCurrSegment(machine.Segments.CurrSegment), msg_(msg), pass_(pass), files_(files), machine_(machine),
      watch_(watch) {
  // The hook captures this lexer, so a report through msg_ can drop the rest of the current
  // statement. The destructor clears it, because the message object is only borrowed and may
  // outlive the lexer.
  msg_.SkipStatement = [this] { SkipStatement(); };
}

TLexer::~TLexer() { msg_.SkipStatement = nullptr; }

// The addresses are kept, not the values, so a later change of an option cell shows at the next
// read. The cells must therefore live as long as they are installed.
void TLexer::SetOptionCells(const int32_t* supportStringEscapes, const int32_t* warnLeadingZero) {
  supportStringEscapes_ = supportStringEscapes ? supportStringEscapes : &defaultEscapes_;
  warnLeadingZero_ = warnLeadingZero ? warnLeadingZero : &defaultLeadingZero_;
}

// With LEnd 0 no column counts as inside the line, so the closing Take starts its scan on an
// exhausted line instead of leftover text. The item it scans is consumed, and the next Peek scans
// a new one.
void TLexer::Restart() {
  SpillMark();
  Line = 0;
  LPos = 1;
  LEnd = 0;
  SValid = false;
  bSkipping = false;
  Take();
}

// Scanning an item may have moved on to another line, so the line where that scan began is swapped
// back in first. LEnd is then taken from that line's length, and LPos is raised to at least 1
// because LastLPos starts out as 0.
void TLexer::UnreadPending() {
  SpillMark();
  if (!lastIsLine_) {
    SwapLineAndLast();
    lastIsLine_ = true;
  }
  Line = LastLine;
  LEnd = static_cast<int32_t>(line_.size());
  LPos = std::max<int32_t>(1, LastLPos);
  SValid = false;
}

void TLexer::SetRadix(int32_t value) {
  bRadixMode = true;
  Radix = value == 0 ? 10 : value;
}

// Item is tested before anything is peeked, so an end of line that was already taken stops the
// loop at once and the following line is kept. Testing I_Null as well stops it at the end of the
// source.
void TLexer::SkipStatement() {
  while (Item != I_EOL && Item != I_Null) {
    SValid = false;
    Peek();
  }
}

// ---- Small parsing helpers.

bool TLexer::IsChars(char c1, char c2) {
  Peek();
  return Item == I_Char && ITxt.size() == 2 && ITxt[0] == c1 && ITxt[1] == c2;
}

// The item is consumed before it is tested, so a wrong item is gone when this returns false.
// Optional leaves a wrong item pending.
bool TLexer::Expect(char c) {
  Take();
  if (Item == I_Char && ITxt.size() == 1 && ITxt[0] == c) return true;
  msg_.Error(ecSyntax);
  return false;
}

bool TLexer::ExpectRange() {
  Take();
  if (Item == I_Char && ITxt == "..") return true;
  msg_.Error(ecSyntax);
  return false;
}

bool TLexer::Optional(char c) {
  if (!IsChar(c)) return false;
  Take();
  return true;
}

bool TLexer::IsEndOfSource() {
  Peek();
  return Item == I_Null;
}

bool TLexer::IsToken(TToken t) {
  Peek();
  return Item == I_TokenN && ITokVal == t;
}

// Ends with the first item that is not an end of line still pending, and records the line it began
// on as the statement's line. IsBegin, IsEnd, IsElse, IsUntil and IsIdentifier call this first, so
// they consume line ends even when they answer false.
void TLexer::SkipBlankLines() {
  Peek();
  while (Item == I_EOL) {
    Take();
    Peek();
  }
  pass_.StatementLine = ILine;
}

bool TLexer::IsBegin() {
  SkipBlankLines();
  return IsToken(tBEGIN) || IsChar('{');
}

bool TLexer::TakeBegin() {
  if (!IsBegin()) return false;
  Take();
  return true;
}

bool TLexer::IsEnd() {
  SkipBlankLines();
  return IsToken(tEND) || IsChar('}');
}

bool TLexer::IsElse() {
  SkipBlankLines();
  return IsToken(tELSE);
}

bool TLexer::IsUntil() {
  SkipBlankLines();
  return IsToken(tUNTIL);
}

bool TLexer::IsIdentifier() {
  SkipBlankLines();
  return Item == I_Ident;
}

// ---- Descriptions.

std::string TLexer::DescribeItem(TItem item, const std::string& text) {
  switch (item) {
    case I_Null: return "Null";
    case I_EOL: return "EOL";
    case I_TokenN: return "Token {" + text + "}";
    case I_Ident: return "Ident {" + text + "}";
    case I_Char: return "Char {" + text + "}";
    case I_Integer: return "Integer {" + text + "}";
    case I_String: return "String \"" + text + "\"";
    case I_Unknown: return "Unknown {" + text + "}";
    default: return "WTF ?";
  }
}

std::string TLexer::DescribePos(const TLexPos& pos) {
  std::string rest;
  const std::string_view line = pos.LineText();
  // LPos counts from 1: on "abcd", 3 gives "cd" and 5 gives nothing. The bounds test is needed
  // because substr throws when the start lies beyond the end.
  if (pos.LPos >= 1 && static_cast<size_t>(pos.LPos - 1) < line.size()) rest = line.substr(pos.LPos - 1);
  return DescribeItem(pos.Item, pos.ITxt) + (pos.SValid ? " true " : " false ") + "[" + rest + "]";
}

// ---- Saved positions.

// A line of a source text is saved as a view; an owned line is copied.
void TLexer::SaveLineInto(std::string_view line, bool bOwned, std::string& copy, std::string_view& view, bool& bView) {
  bView = !bOwned;
  if (bView) {
    view = line;
    copy.clear();
  } else {
    // An owned line sits in a lexer buffer that later restores overwrite, so a view of it would
    // not last as long as the saved position.
    copy.assign(line);
    view = {};
  }
}

void TLexer::SavePos(TLexPos& pos) const {
  pos.Line = Line;
  pos.ILine = ILine;
  pos.cSourceListPos = files_.cSourceListPos;
  SaveLineInto(line_, lineOwned_, pos.lTxt, pos.lView, pos.bLView);
  pos.LPos = LPos;
  pos.LEnd = LEnd;
  pos.Item = Item;
  pos.ITxt = ITxt;
  pos.INumVal = INumVal;
  pos.ITokVal = ITokVal;
  pos.SValid = SValid;
  pos.ProcPrefix = ProcPrefix;
  pos.pCurrSegment = pCurrSegment;
  pos.pActiveMacro = pActiveMacro;
  pos.LastLPos = LastLPos;
  pos.LastLine = LastLine;
  // While lastIsLine_ is set, lastLine_ is not kept up to date, so the current line is saved in
  // its place. The saved position thus holds a real last line in either case, and RestoreText can
  // clear the flag unconditionally.
  if (lastIsLine_)
    SaveLineInto(line_, lineOwned_, pos.LastLTxt, pos.LastLView, pos.bLastLView);
  else
    SaveLineInto(lastLine_, lastOwned_, pos.LastLTxt, pos.LastLView, pos.bLastLView);
  pos.pParserParamStack = pParserParamStack;
  pos.TokenMask = TokenMask;
  pos.FunctionBlockLevel = FunctionBlockLevel;
  pos.sLastMainLabel = sLastMainLabel;
  pos.sLastRawLabel = sLastRawLabel;
}

void TLexer::RestoreText(const TLexPos& pos) {
  SpillMark();
  Line = pos.Line;
  ILine = pos.ILine;
  files_.cSourceListPos = pos.cSourceListPos;
  if (pos.bLView) {
    line_ = pos.lView;
    lineOwned_ = false;
  } else {
    lineText_ = pos.lTxt;
    // The view must be taken after the assignment, which may move the string's buffer.
    line_ = lineText_;
    lineOwned_ = true;
  }
  // A position never points outside its own line text.
  LEnd = std::clamp<int32_t>(pos.LEnd, 0, static_cast<int32_t>(line_.size()));
  LPos = std::max<int32_t>(1, pos.LPos);
  Item = pos.Item;
  ITxt = pos.ITxt;
  // The hash was computed while scanning an identifier, and this text was copied in, so IdentHash
  // must refuse until the next scan.
  identHashValid_ = false;
  INumVal = pos.INumVal;
  ITokVal = pos.ITokVal;
  SValid = pos.SValid;
  pActiveMacro = pos.pActiveMacro;
  LastLPos = pos.LastLPos;
  LastLine = pos.LastLine;
  if (pos.bLastLView) {
    lastLine_ = pos.LastLView;
    lastOwned_ = false;
  } else {
    lastText_ = pos.LastLTxt;
    lastLine_ = lastText_;
    lastOwned_ = true;
  }
  lastIsLine_ = false;
}

void TLexer::RestorePartial(const TLexPos& pos) {
  RestoreText(pos);
  ProcPrefix = pos.ProcPrefix;
  sLastMainLabel = pos.sLastMainLabel;
  sLastRawLabel = pos.sLastRawLabel;
}

void TLexer::RestoreFull(const TLexPos& pos, bool withStackDepth) {
  RestorePartial(pos);
  pCurrSegment = pos.pCurrSegment;
  TokenMask = pos.TokenMask;
  FunctionBlockLevel = pos.FunctionBlockLevel;
  // The clamp keeps the depth a valid index into paramStack_, which has kParamStackSize + 1
  // entries. AliasDepth is not part of a saved position and stays as it is.
  if (withStackDepth) pParserParamStack = std::clamp<int32_t>(pos.pParserParamStack, 0, kParamStackSize);
}

// ---- Marks. While a mark is active the lexer is still on the marked line
// and last line, or, for a stable mark, those are views into the source text
// that the mark keeps; the label strings are read from the lexer when spilling.

void TLexer::Mark(TLexMark& m) {
  SpillMark();
  m.line_ = Line;
  m.iLine_ = ILine;
  m.source_ = files_.cSourceListPos;
  m.lPos_ = LPos;
  m.lEnd_ = LEnd;
  m.item_ = Item;
  m.iTxtLen_ = ITxt.size();
  if (m.iTxtLen_ <= TLexMark::kShortText)
    for (size_t i = 0; i < m.iTxtLen_; ++i) m.shortTxt_[i] = ITxt[i];
  else
    m.iTxt_.assign(ITxt);
  m.iNumVal_ = INumVal;
  m.iTokVal_ = ITokVal;
  m.sValid_ = SValid;
  m.currSegment_ = pCurrSegment;
  m.activeMacro_ = pActiveMacro;
  m.lastLPos_ = LastLPos;
  m.lastLine_ = LastLine;
  m.lastIsLine_ = lastIsLine_;
  m.tokenMask_ = TokenMask;
  m.functionBlockLevel_ = FunctionBlockLevel;
  m.lineView_ = line_;
  m.lastView_ = lastIsLine_ ? line_ : lastLine_;
  // Stable means both lines are views of source text, so reading further lines cannot spoil them
  // and SpillMarkForNewLine can leave the mark uncopied.
  m.stable_ = !lineOwned_ && (lastIsLine_ || !lastOwned_);
  m.spilled_ = false;
  m.aliasDepth_ = m.aliasFloor_ = AliasDepth;
  m.paramDepth_ = m.paramFloor_ = pParserParamStack;
  m.closedAliases_.clear();
  m.closedParams_.clear();
  m.statementLine_ = pass_.StatementLine;
  activeMark_ = &m;
  rewindMark_ = &m;
}

// Keeps only levels that were open at the mark, innermost first. With a mark at depth 3, closing
// level 3 keeps its entry and lowers the floor to 2. An alias opened later at depth 3 no longer
// matches the floor and is not kept, while closing level 2 is. The call must come before the depth
// is lowered or the entry is reused.
void TLexer::KeepClosingAlias() {
  TLexMark* m = rewindMark_;
  if (!m || AliasDepth != m->aliasFloor_ || AliasDepth <= 0) return;
  m->closedAliases_.push_back(aliasStack_[AliasDepth]);
  --m->aliasFloor_;
}

void TLexer::KeepClosingParam() {
  TLexMark* m = rewindMark_;
  if (!m || pParserParamStack != m->paramFloor_ || pParserParamStack <= 0) return;
  m->closedParams_.push_back(paramStack_[pParserParamStack]);
  --m->paramFloor_;
}

// Both lines are copied as owned text, since their views may point into buffers about to change.
// ProcPrefix and the two label strings were not stored by Mark and are read here, so the spill has
// to run before they change.
void TLexer::SpillActiveMark() {
  TLexMark& m = *activeMark_;
  activeMark_ = nullptr;
  TLexPos& pos = m.full_;
  pos.Line = m.line_;
  pos.ILine = m.iLine_;
  pos.cSourceListPos = m.source_;
  pos.lTxt.assign(m.lineView_);
  pos.bLView = false;
  pos.LPos = m.lPos_;
  pos.LEnd = m.lEnd_;
  pos.Item = m.item_;
  if (m.iTxtLen_ <= TLexMark::kShortText)
    pos.ITxt.assign(m.shortTxt_, m.iTxtLen_);
  else
    pos.ITxt.assign(m.iTxt_);
  pos.INumVal = m.iNumVal_;
  pos.ITokVal = m.iTokVal_;
  pos.SValid = m.sValid_;
  pos.ProcPrefix = ProcPrefix;
  pos.pCurrSegment = m.currSegment_;
  pos.pActiveMacro = m.activeMacro_;
  pos.LastLPos = m.lastLPos_;
  pos.LastLine = m.lastLine_;
  pos.LastLTxt.assign(m.lastView_);
  pos.bLastLView = false;
  pos.pParserParamStack = pParserParamStack;
  pos.TokenMask = m.tokenMask_;
  pos.FunctionBlockLevel = m.functionBlockLevel_;
  pos.sLastMainLabel = sLastMainLabel;
  pos.sLastRawLabel = sLastRawLabel;
  m.spilled_ = true;
}

// The substitutions open at the mark are open again, with the entries of the
// levels that closed since put back; those begun since are dropped.
void TLexer::RewindSubstitutions(TLexMark& m) {
  if (rewindMark_ == &m) rewindMark_ = nullptr;
  if (!m.closedAliases_.empty()) pass_.StatementLine = m.statementLine_;  // as the alias end left it
  int32_t level = m.aliasDepth_;
  // Entries were kept innermost first, so levels count down from the marked depth: for depth 3,
  // the first goes to 3 and the second to 2.
  for (TAliasStackEntry& e : m.closedAliases_) {
    if (e.bSetOrigin) machine_.SetStoreOrigin(e.InvocationSrc, e.InvocationLine);
    aliasStack_[level--] = std::move(e);
  }
  level = m.paramDepth_;
  for (TParserParamPtr& e : m.closedParams_) paramStack_[level--] = std::move(e);
  m.closedAliases_.clear();
  m.closedParams_.clear();
  AliasDepth = m.aliasDepth_;
  pParserParamStack = m.paramDepth_;
}

// An active mark is undone from its own fields. A spilled one goes through its full copy, and its
// substitutions are reopened only while rewindMark_ still names it. A mark that is neither active
// nor spilled changes nothing.
void TLexer::Rewind(TLexMark& m) {
  if (activeMark_ != &m) {
    if (m.spilled_) {
      RestoreFull(m.full_, false);
      if (rewindMark_ == &m) RewindSubstitutions(m);
    }
    return;
  }
  activeMark_ = nullptr;
  if (rewindMark_ == &m) rewindMark_ = nullptr;
  // Nothing substituted since the mark: the lines (views of the source text
  // when other lines were read) and the scalars are the whole difference.
  if (m.stable_) {
    line_ = m.lineView_;
    lineOwned_ = false;
    if (!m.lastIsLine_) {
      lastLine_ = m.lastView_;
      lastOwned_ = false;
    }
  }
  Line = m.line_;
  ILine = m.iLine_;
  files_.cSourceListPos = m.source_;
  LEnd = std::clamp<int32_t>(m.lEnd_, 0, static_cast<int32_t>(line_.size()));
  LPos = std::max<int32_t>(1, m.lPos_);
  Item = m.item_;
  identHashValid_ = false;
  if (m.iTxtLen_ <= TLexMark::kShortText)
    ITxt.assign(m.shortTxt_, m.iTxtLen_);
  else
    ITxt.assign(m.iTxt_);
  INumVal = m.iNumVal_;
  ITokVal = m.iTokVal_;
  SValid = m.sValid_;
  pActiveMacro = m.activeMacro_;
  LastLPos = m.lastLPos_;
  LastLine = m.lastLine_;
  lastIsLine_ = m.lastIsLine_;
  pCurrSegment = m.currSegment_;
  TokenMask = m.tokenMask_;
  FunctionBlockLevel = m.functionBlockLevel_;
}

// ---- Lifecycle.

void TLexer::BeginPass(int sourceNumber) {
  // Spilling comes first, while the mark's lines and labels are intact. Clearing rewindMark_ then
  // keeps a later Rewind from reopening substitution levels that are released below.
  SpillMark();
  rewindMark_ = nullptr;
  TokenMask = kMaskAssembler;
  FunctionBlockLevel = 0;
  for (auto& e : paramStack_) e.ReturnPos.Release();
  pParserParamStack = 0;
  for (auto& e : aliasStack_) e.ReturnPos.Release();
  AliasDepth = 0;
  AliasFloor = 0;
  pActiveMacro = 0;
  Macros().ResetInvocations();
  ITxt.clear();
  identHashValid_ = false;
  // Only the source number is set here. Line, LPos and the line text keep their old values until
  // Restart or a restore moves the lexer.
  files_.cSourceListPos = sourceNumber;
  bRadixMode = false;
  Radix = 8;
  bAliasDefining = false;
  pasteDepth_ = 0;
  pendingSkip_ = false;
}

void TLexer::EndOfRun() {
  BeginPass(0);  // completes an active mark
  // Both views are emptied before the source files' own end-of-run step, so neither points into
  // source text while that runs. Setting lastIsLine_ matches the state of a new lexer.
  line_ = {};
  lastLine_ = {};
  lineText_.clear();
  lastText_.clear();
  lineOwned_ = false;
  lastOwned_ = false;
  lastIsLine_ = true;
  files_.EndOfRun();
}

}  // namespace tevo
