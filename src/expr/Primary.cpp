// The primary level of the evaluator: literals, parenthesised expressions,
// the address operands, and symbol references with their scope prefixes and
// lookup orders, including the undefined-symbol rule and the SMC label
// prefix that an operand may start with.
#include <cctype>

#include "asm/image/Machine.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"
#include "symbols/SymbolTable.h"

namespace tevo {

void TEvaluator::Primary(TExpRes& r) {
  Peek();
  switch (L.Item) {
    case I_Integer:
      r = TExpRes::Integer(L.INumVal);
      EmitConst(r.Int);
      L.Take();
      return;
    case I_Float:
      NoProgram();
      r = TExpRes::FloatValue(L.IFloatVal);
      L.Take();
      return;
    case I_String:
      NoProgram();
      r = TExpRes::String(L.ITxt);
      L.Take();
      return;
    case I_Ident:
      SymbolReference(r, false);
      return;
    case I_TokenN: {
      const TToken t = L.ITokVal;
      if (t == tDISP) {
        r = TExpRes::Integer(env_.Machine.Segments.Current().SegDisp);
        EmitConst(r.Int);  // part of the settings a replay checks
        L.Take();
        return;
      }
      if (env_.Recorder().Recording()) env_.Recorder().Spoil();  // functions and computed names
      if (t == tLABEL || t == tVARIABLE) {
        ComputedReference(r, true);
        return;
      }
      if (Builtin(r, t)) return;
      if (scopes_->MacroDepth() >= 1) {  // register names and the like as text
        r = TExpRes::String(L.ITxt);
        L.Take();
        return;
      }
      Fail(ecSyntax);
      return;
    }
    case I_Char:
      if (L.ITxt.size() == 1) {
        switch (L.ITxt[0]) {
          case '(': Parenthesised(r); return;
          case '$':
            if (env_.Recorder().Recording()) env_.Recorder().NoteReadsPC();
            r = TExpRes::Integer(env_.Machine.Segments.Current().SegStmtPC);
            EmitConst(r.Int);  // a line reading the address replays only at the same one
            L.Take();
            return;
          case '.':
          case '*':
            if (env_.Recorder().Recording()) env_.Recorder().NoteReadsPC();
            r = TExpRes::Integer(env_.Machine.Segments.Current().SegItemPC);
            EmitConst(r.Int);
            L.Take();
            return;
          case '@':
            if (env_.Recorder().Recording()) env_.Recorder().Spoil();  // scoped by the last main label
            L.Take();
            SymbolReference(r, true);
            return;
          default: break;
        }
      } else if (L.ITxt == "::") {
        if (env_.Recorder().Recording()) env_.Recorder().Spoil();
        GlobalReference(r);
        return;
      } else if (L.ITxt == "^^") {
        if (env_.Recorder().Recording()) env_.Recorder().Spoil();
        ScopeReference(r);
        return;
      }
      Fail(ecSyntax);
      return;
    default:
      Fail(ecSyntax);
      return;
  }
}

void TEvaluator::Parenthesised(TExpRes& r) {
  L.Take();
  ++parenDepth_;
  Expression(r);  // counts the nesting depth
  if (!bFailed_) {
    if (IsOp(')'))
      L.Take();
    else
      Fail(ecSyntax);
  }
  --parenDepth_;
}

// Joins "." name parts; a "." not followed by a name is a Syntax Error.
bool TEvaluator::ReadNameParts(std::string& name) {
  while (IsOp('.')) {
    L.Take();
    Peek();
    if (L.Item != I_Ident && L.Item != I_TokenN) {
      Fail(ecSyntax);
      return false;
    }
    name += '.';
    name += L.ITxt;
    L.Take();
  }
  return true;
}

// The plain form (the identifier is current) or the "@" form (taken).
void TEvaluator::SymbolReference(TExpRes& r, bool atForm) {
  Peek();
  if (L.Item != I_Ident) {
    Fail(ecSyntax);
    return;
  }
  nameBuf_.clear();
  if (atForm) {
    nameBuf_ = L.sLastMainLabel.empty() ? std::string_view("_global") : std::string_view(L.sLastMainLabel);
    nameBuf_ += '.';
  }
  // The scanner's hash of the name, read before the next item replaces it:
  // a plain name looked up as it stands needs no second hashing.
  uint32_t hash = 0;
  const bool bHashed = !atForm && L.IdentHash(hash);
  nameBuf_ += L.ITxt;
  const size_t plainSize = nameBuf_.size();
  // Inside a macro argument the name belongs to the invocation's scope, but
  // the item after it may end the argument and bring back the body's label
  // prefix: keep the prefix the name was read under.
  const bool bInArgument = L.pParserParamStack > 0;
  if (bInArgument) prefixBuf_.assign(L.ProcPrefix);
  L.Take();
  if (!ReadNameParts(nameBuf_)) return;
  if (const TExpRes* local = functions_->FindLocal(nameBuf_)) {
    NoProgram();
    r = *local;
    return;
  }
  const std::string_view prefix = bInArgument ? std::string_view(prefixBuf_) : std::string_view(L.ProcPrefix);
  YieldSymbol(r, LookUp(nameBuf_, prefix, bHashed && nameBuf_.size() == plainSize ? &hash : nullptr), nameBuf_, true);
}

// "::" name or "::" LABEL(...): exactly that name.
void TEvaluator::GlobalReference(TExpRes& r) {
  L.Take();
  Peek();
  if (L.Item == I_TokenN && (L.ITokVal == tLABEL || L.ITokVal == tVARIABLE)) {
    ComputedReference(r, false);
    return;
  }
  if (L.Item != I_Ident) {
    Fail(ecSyntax);
    return;
  }
  std::string name = L.ITxt;
  L.Take();
  if (!ReadNameParts(name)) return;
  YieldSymbol(r, env_.Symbols.Find(name, true), name, false);
}

// Consumes the "^^" items; n is their number.
bool TEvaluator::CountScopeMarks(int32_t& n) {
  n = 0;
  while (IsOp2('^', '^')) {
    L.Take();
    ++n;
  }
  return n > 0;
}

// n x "^^" name: the name in the scope n levels out.
void TEvaluator::ScopeReference(TExpRes& r) {
  int32_t n = 0;
  CountScopeMarks(n);
  const int32_t entry = scopes_->ProcDepth() + 1 - n;
  if (entry < 0) {
    Fail(ecNesting);
    return;
  }
  Peek();
  if (L.Item == I_TokenN && (L.ITokVal == tLABEL || L.ITokVal == tVARIABLE)) {
    ComputedReference(r, false);
    return;
  }
  if (L.Item != I_Ident) {
    Fail(ecSyntax);
    return;
  }
  std::string name(scopes_->PreviousPrefix(entry));
  name += L.ITxt;
  L.Take();
  if (!ReadNameParts(name)) return;
  YieldSymbol(r, env_.Symbols.Find(name, true), name, false);
}

// LABEL "(" string ")" (or VARIABLE); the keyword is current.
bool TEvaluator::ReadComputedName(std::string& name) {
  L.Take();
  if (!OpenArgs()) {
    Fail(ecSyntax);
    return false;
  }
  name = NestedString();
  return CloseArgs();
}

void TEvaluator::ComputedReference(TExpRes& r, bool withPrefix) {
  std::string name;
  if (!ReadComputedName(name)) return;
  pTRec p = withPrefix ? LookUp(name) : env_.Symbols.Find(name, true);
  YieldSymbol(r, p, name, false);
}

// ProcPrefix + name first (when there is a prefix), then the name as written.
pTRec TEvaluator::LookUp(std::string_view name) { return LookUp(name, L.ProcPrefix); }

pTRec TEvaluator::LookUp(std::string_view name, std::string_view prefix, const uint32_t* hash) {
  pTRec prefixed = nullptr;
  if (!prefix.empty()) {
    prefixed = env_.Symbols.FindJoined(prefix, name, true);
    if (prefixed && prefixed->Mode != T_Undef && !env_.Symbols.IsStaleVariable(prefixed)) return prefixed;
  }
  pTRec plain = hash ? env_.Symbols.FindWithHash(name, *hash, true) : env_.Symbols.Find(name, true);
  // A variable under the prefix not assigned in this pass yet gives way to
  // the name as written; with nothing defined there it is still a forward
  // reference to itself.
  if (prefixed && prefixed->Mode == T_VarVal && (!plain || plain->Mode == T_Undef)) return prefixed;
  return plain ? plain : prefixed;
}

void TEvaluator::YieldSymbol(TExpRes& r, pTRec p, std::string_view name, bool plainForm) {
  if (env_.Recorder().Recording()) {
    if (!p && plainForm)
      env_.Recorder().NoteUnknown(name);
    else
      env_.Recorder().NoteRead(p);
  }
  if (!p || p->Mode == T_Undef) {
    Undefined(name, plainForm);
    return;
  }
  switch (p->Mode) {
    case T_Addr: r = TExpRes::Integer(p->Val.Int); return;
    case T_VarVal:
    case T_FixedVal: r = p->Val; return;
    case T_Function: {
      if (!plainForm) {
        Fail(ecSyntax);
        return;
      }
      // The body runs statements of its own: its lines are not inside our parentheses.
      const int32_t parens = parenDepth_;
      parenDepth_ = 0;
      r = functions_->Call(p);
      parenDepth_ = parens;
      return;
    }
    default: Fail(ecSyntax); return;
  }
}

// Value 0, counted; from pass 3 on "Label Not Found" with the name, and for
// a plain reference that is a keyword in another case a suggestion.
void TEvaluator::Undefined(std::string_view name, bool suggest) {
  ++env_.Pass.UndefCount;
  if (env_.Pass.PassNumber <= 2) return;
  std::string suffix = " : \"";
  suffix += name;
  suffix += '"';
  if (suggest) {
    std::string upper(name), lower(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (L.Keywords.Find(upper, kMaskBoth)) suffix += " - did you mean \"" + upper + "\" or \"" + lower + "\"?";
  }
  env_.Msg.ErrorWithText(ecLabelNotFound, suffix, false);
}

// "[" ("::" name | n x "^^" name | name) "]" in front of an operand.
bool TEvaluator::ReadSMCPrefix() {
  if (env_.Recorder().Recording()) env_.Recorder().Spoil();
  L.Take();
  std::string name;
  Peek();
  if (IsOp2(':', ':')) {
    L.Take();
    Peek();
  } else if (IsOp2('^', '^')) {
    int32_t n = 0;
    CountScopeMarks(n);
    const int32_t entry = scopes_->ProcDepth() - n;
    if (entry < 0) {
      Fail(ecNesting);
      return false;
    }
    name = scopes_->PreviousPrefix(entry);
    Peek();
  } else {
    name = L.ProcPrefix;
  }
  if (L.Item != I_Ident) {
    Fail(ecSyntax);
    return false;
  }
  name += L.ITxt;
  L.Take();
  if (!IsOp(']')) {
    Fail(ecSyntax);
    return false;
  }
  L.Take();
  SMCLabel = std::move(name);
  return true;
}

bool TEvaluator::OpenArgs() {
  if (!IsOp('(')) return false;
  L.Take();
  ++parenDepth_;
  return true;
}

bool TEvaluator::CloseArgs() {
  bool ok = false;
  if (!bFailed_) {
    if (IsOp(')')) {
      L.Take();
      ok = true;
    } else {
      Fail(ecSyntax);
    }
  }
  --parenDepth_;
  return ok;
}

}  // namespace tevo
