// The substitutions the lexer makes while it hands out items: alias and
// #define expansion (and the statements that store their texts), macro
// arguments in place of parameter names, and keyword pasting with "\".
#include "driver/Assembler.h"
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
    ctx_.Msg.Fatal(212);
    Item = I_Null;
    ITxt.clear();
    return false;
  }
  ++AliasDepth;
  ctx_.Watch.Count(ctx_.Watch.MacroExpansions);
  TAliasStackEntry& e = aliasStack_[AliasDepth];
  e.InvocationSrc = CurrentSource();
  e.InvocationLine = ILine;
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
  ctx_.Files.cSourceListPos = e.InvocationSrc;
  // An error already reported for this statement covers the rest of it on
  // the invoking line too: one error per statement, as without the alias.
  TPassState& p = ctx_.Pass;
  if (p.LastErrorLine == p.StatementLine) p.LastErrorLine = e.InvocationLine;
  p.StatementLine = e.InvocationLine;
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
    ctx_.Msg.Error(219);
    return;
  }
  if (label.empty()) {
    ctx_.Msg.Error(201);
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
    ctx_.Msg.Error(201);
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
bool TLexer::TrySubstituteArgument() {
  if (bSkipping || pActiveMacro == 0) return false;
  const TMacroParamList* params = Macros().InvocationParams(pActiveMacro);
  if (!params) return false;
  for (const TMacroParam& prm : *params) {
    if (prm.Name != ITxt) continue;
    if (pParserParamStack >= kParamStackSize) {
      ctx_.Msg.Fatal(212);
      Item = I_Null;
      ITxt.clear();
      return false;
    }
    ++pParserParamStack;
    TParserParamPtr& e = paramStack_[pParserParamStack];
    SavePos(e.ReturnPos);
    e.LexTermLine = prm.LexTermLine;
    e.LexTermPos = prm.LexTermPos;
    e.LexTermSrc = prm.LexTermSrc;
    RestorePartial(prm.Pos);
    SValid = false;
    return true;
  }
  return false;
}

// The argument text has ended: back in the macro body just after the parameter name.
void TLexer::EndArgument() {
  KeepClosingParam();
  RestorePartial(paramStack_[pParserParamStack].ReturnPos);
  --pParserParamStack;
  SValid = false;
}

void TLexer::KeywordPaste() {
  SpillMark();
  ++LPos;  // the "\"
  if (pasteDepth_ >= kPasteNestingLimit) {
    ctx_.Msg.Fatal(212);
    Item = I_Null;
    ITxt.clear();
    return;
  }
  SValid = false;
  std::string text;
  ++pasteDepth_;
  const bool isString = PasteExpression && PasteExpression(text);
  --pasteDepth_;
  // The item that ended the expression is scanned again after the keyword.
  if (SValid) UnreadPending();
  const TToken t = isString ? Keywords.TokenOf(text, TokenMask) : tNil;
  if (t == tNil) {
    Item = I_Null;
    ITxt.clear();
    ctx_.Msg.Error(201);
    return;
  }
  Item = I_TokenN;
  ITokVal = t;
  ITxt = std::move(text);
  identHashValid_ = false;
}

}  // namespace tevo
