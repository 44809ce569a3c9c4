// The substitutions the lexer makes while it hands out items: alias and
// #define expansion (and the statements that store their texts), macro
// arguments in place of parameter names, and keyword pasting with "\".
#include <algorithm>

#include "asm/image/Machine.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/RunWatch.h"
#include "driver/Sources.h"
#include "lexer/Parser.h"

namespace tevo {

// The current item is an alias name: continue in the alias text, or perform
// the ALIAS statement again when the keyword ALIAS follows (a later pass
// meeting the definition line). False when no expansion took place.
bool TLexer::ExpandAlias(const TLexPos& text) {
  std::string name = ITxt;
  while (!Scan()) {
  }
  if (Item == I_TokenN && ITokVal == tALIAS) {
    SValid = false;
    AliasStatement(name);
    return false;
  }
  if (AliasDepth >= kAliasStackSize) {
    msg_.Fatal(ecOutOfResources);
    Item = I_Null;
    ITxt.clear();
    return false;
  }
  ++AliasDepth;
  watch_.Count(watch_.MacroExpansions);
  TAliasStackEntry& e = aliasStack_[AliasDepth];
  e.InvocationSrc = CurrentSource();
  e.InvocationLine = ILine;
  // Bytes planted from the alias text belong to the line that uses it.
  e.bSetOrigin = !machine_.HasStoreOrigin();
  if (e.bSetOrigin) machine_.SetStoreOrigin(e.InvocationSrc, e.InvocationLine);
  SValid = true;
  SavePos(e.ReturnPos);
  RestoreText(text);
  return true;
}

// The alias text has ended: the item after the alias name is pending again.
void TLexer::EndAliasExpansion() {
  KeepClosingAlias();
  TAliasStackEntry& e = aliasStack_[AliasDepth];
  RestoreFull(e.ReturnPos, false);
  files_.cSourceListPos = e.InvocationSrc;
  // An error already reported for this statement covers the rest of it on
  // the invoking line too: one error per statement, as without the alias.
  TPassState& p = pass_;
  if (p.LastErrorLine == p.StatementLine) p.LastErrorLine = e.InvocationLine;
  p.StatementLine = e.InvocationLine;
  if (e.bSetOrigin) machine_.ClearStoreOrigin();
  --AliasDepth;
}

// Stores the rest of the line as the text of alias `name`; the end of the
// line is left pending.
void TLexer::StoreAliasText(const std::string& name) {
  Peek();
  TLexPos start;
  SavePos(start);
  Symbols().DefineAlias(name, start);
  while (Item != I_EOL && Item != I_Null) {
    Take();
    Peek();
  }
}

void TLexer::AliasStatement(const std::string& label) {
  if (!ProcPrefix.empty()) {
    msg_.Error(ecNesting);
    return;
  }
  if (label.empty()) {
    msg_.Error(ecSyntax);
    return;
  }
  bAliasDefining = true;
  StoreAliasText(label);
  bAliasDefining = false;
}

void TLexer::HashDefineStatement(bool hasLabel) {
  bAliasDefining = true;
  if (!hasLabel) Peek();
  if (hasLabel || Item != I_Ident || Symbols().IsOtherKind(ITxt)) {
    // Nothing is stored; the rest of the line is skipped without expansions.
    msg_.Error(ecSyntax);
    bAliasDefining = false;
    return;
  }
  std::string name = ITxt;
  Take();
  StoreAliasText(name);
  bAliasDefining = false;
}

// After an identifier: inside an active macro invocation (and not while
// skipping), a parameter name is replaced by its argument text.
//
// Both ends of an argument are followed at once by a fresh scan, which sets
// the item and the Last fields anew; so the return entry keeps only what that
// scan reads: the reading position, the line, the source, the active
// invocation and the label strings. A label string is set aside only when
// the argument's differs, and a line of a source text is kept as a view, so
// an argument costs no allocation and no copy of the body's text.
bool TLexer::TrySubstituteArgument() {
  if (bSkipping || pActiveMacro == 0) return false;
  for (const TMacroParam& prm : Macros().InvocationParams(pActiveMacro)) {
    if (prm.Name != ITxt) continue;
    if (pParserParamStack >= kParamStackSize) {
      msg_.Fatal(ecOutOfResources);
      Item = I_Null;
      ITxt.clear();
      return false;
    }
    SpillMark();
    ++ArgumentsSubstituted;
    ++pParserParamStack;
    TParserParamPtr& e = paramStack_[pParserParamStack];
    TLexPos& r = e.ReturnPos;
    r.Line = Line;
    r.cSourceListPos = files_.cSourceListPos;
    r.LPos = LPos;
    r.LEnd = LEnd;
    r.pActiveMacro = pActiveMacro;
    r.bLView = !lineOwned_;
    if (r.bLView)
      r.lView = line_;
    else
      r.lTxt.swap(lineText_);
    e.LexTermLine = prm.LexTermLine;
    e.LexTermPos = prm.LexTermPos;
    e.LexTermSrc = prm.LexTermSrc;
    // The argument's text, read with the label strings of its invocation.
    const TLexPos& a = prm.Pos;
    SetReadingPosition(a.Line, a.cSourceListPos, a.LPos, a.LEnd, a.pActiveMacro);
    if (a.bLView) {
      line_ = a.lView;
      lineOwned_ = false;
    } else {
      lineText_ = a.lTxt;
      line_ = lineText_;
      lineOwned_ = true;
    }
    ClampLineEnd();
    e.bPrefixKept = ExchangeLabelString(ProcPrefix, r.ProcPrefix, a.ProcPrefix);
    e.bMainKept = ExchangeLabelString(sLastMainLabel, r.sLastMainLabel, a.sLastMainLabel);
    e.bRawKept = ExchangeLabelString(sLastRawLabel, r.sLastRawLabel, a.sLastRawLabel);
    e.pArgument = &a;
    return true;
  }
  return false;
}

// The argument text has ended: back in the macro body just after the parameter name.
void TLexer::EndArgument() {
  KeepClosingParam();
  SpillMark();
  TLexPos& r = paramStack_[pParserParamStack].ReturnPos;
  SetReadingPosition(r.Line, r.cSourceListPos, r.LPos, r.LEnd, r.pActiveMacro);
  if (r.bLView) {
    line_ = r.lView;
    lineOwned_ = false;
  } else {
    lineText_.swap(r.lTxt);
    line_ = lineText_;
    lineOwned_ = true;
  }
  ClampLineEnd();
  const TParserParamPtr& e = paramStack_[pParserParamStack];
  RestoreLabelString(ProcPrefix, r.ProcPrefix, e.pArgument->ProcPrefix, e.bPrefixKept);
  RestoreLabelString(sLastMainLabel, r.sLastMainLabel, e.pArgument->sLastMainLabel, e.bMainKept);
  RestoreLabelString(sLastRawLabel, r.sLastRawLabel, e.pArgument->sLastRawLabel, e.bRawKept);
  --pParserParamStack;
}

// A label string of the body and the argument's: most often the same (no
// label between the invocation and the use), and then nothing is copied.
// Returns true when the body's string had to be kept aside in `kept`.
bool TLexer::ExchangeLabelString(std::string& current, std::string& kept, const std::string& argument) {
  if (current == argument) return false;
  kept.assign(current);
  current.assign(argument);
  return true;
}

void TLexer::RestoreLabelString(std::string& current, const std::string& kept, const std::string& argument, bool bKept) {
  const std::string& body = bKept ? kept : argument;
  if (current != body) current.assign(body);
}

void TLexer::SetReadingPosition(int32_t line, int32_t source, int32_t lPos, int32_t lEnd, int32_t activeMacro) {
  Line = line;
  files_.cSourceListPos = source;
  LPos = std::max<int32_t>(1, lPos);
  LEnd = lEnd;
  pActiveMacro = activeMacro;
  SValid = false;
  identHashValid_ = false;
}

bool TLexer::KeywordPaste() {
  SpillMark();
  const int32_t line = ILine;  // the paste's own line; the expression scans further items
  ++LPos;  // the "\"
  if (pasteDepth_ >= kPasteNestingLimit) {
    msg_.Fatal(ecOutOfResources);
    Item = I_Null;
    ITxt.clear();
    return true;
  }
  // Errors of the paste, and of its expression, belong to the paste's own
  // line, not to the statement before it (this scan may be the first of its
  // statement).
  pass_.StatementLine = line;
  SValid = false;
  std::string text;
  ++pasteDepth_;
  const bool isString = PasteExpression && PasteExpression(text);
  --pasteDepth_;
  // The item that ended the expression is scanned again after the keyword.
  if (SValid) UnreadPending();
  const TToken t = isString ? Keywords.TokenOf(text, TokenMask) : tNil;
  if (t == tNil) {
    // The statement ends at the end of that line, and the pass goes on.
    pass_.StatementLine = line;
    msg_.ErrorWithText(ecSyntax, std::string(), false);
    ITxt.clear();
    LPos = LEnd + 1;
    return false;
  }
  Item = I_TokenN;
  ITokVal = t;
  ITxt = std::move(text);
  identHashValid_ = false;
  return true;
}

}  // namespace tevo
