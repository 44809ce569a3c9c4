// Macros: the definition (its parameters, then the body read over up to the
// matching MEND), the invocation with its argument reading, and MEND. An
// expansion pushes an entry, moves the lexer into the body and returns to
// the statement loop; MEND moves the lexer back to the entry's return
// position, which brings back the caller's label prefix, label scopes and
// segment with it.
#include "asm/control/Macros.h"

#include <vector>

#include "asm/control/Loops.h"
#include "asm/image/Machine.h"
#include "asm/Skipper.h"
#include "asm/StatementTable.h"
#include "asm/VerOzu.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/RunWatch.h"
#include "driver/Sources.h"
#include "expr/UserFunctions.h"
#include "lexer/Parser.h"
#include "symbols/SymbolTable.h"

namespace tevo {

void TMacros::Register(TStatementTable& table) {
  // A definition takes the pending label as its name.
  table.Register<&TMacros::Definition>(this, {tMACRO}, kfUsesLabel);
  table.Register<&TMacros::Proc>(this, {tPROC}, kfUsesLabel);
  table.Register<&TMacros::Pend>(this, {tPEND}, kfUsesLabel);
  table.Register<&TMacros::Statement>(this, {tMEND, tLOCAL, tRETP});
}

namespace {

bool IsCharItem(const TLexer& L, char c) {
  return L.Item == I_Char && L.ITxt.size() == 1 && L.ITxt[0] == c;
}

// "[" + the scope counter in (at least) six upper-case hexadecimal digits + "].".
void AppendScope(std::string& prefix, int32_t counter) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char buf[12];
  int n = 0;
  uint32_t v = static_cast<uint32_t>(counter);
  do {
    buf[n++] = kDigits[v & 15];
    v >>= 4;
  } while (v != 0);
  while (n < 6) buf[n++] = '0';
  prefix += '[';
  while (n > 0) prefix += buf[--n];
  prefix += "].";
}

}  // namespace

TMacros::TMacros(const TStatementEnv& env, VerOzu& statements, TLoops& loops, TUserFunctions& functions)
    : env_(env), statements_(statements), loops_(loops), functions_(functions), stack_(std::make_unique<TMacroStackEntry[]>(kMacroStackSize + 1)) {}

TMacros::~TMacros() = default;

std::span<const TMacroParam> TMacros::InvocationParams(int32_t index) {
  if (index < 1 || index > depth_) return {};
  const TMacroStackEntry& e = stack_[index];
  return {e.LocalParameterList.data(), static_cast<size_t>(e.ParamCount)};
}

// Open invocations are dropped innermost first; their slots keep their storage.
void TMacros::DropInvocations() {
  for (; depth_ > 0; --depth_) stack_[depth_].ParamCount = 0;
  ReleaseStoreOrigin();
}

// Bytes planted inside expansions belong to the outermost invocation's line,
// unless an alias expansion around it has set its own line already.
void TMacros::TakeStoreOrigin(int32_t source, int32_t line) {
  bOwnOrigin_ = !env_.Machine.HasStoreOrigin();
  if (bOwnOrigin_) env_.Machine.SetStoreOrigin(source, line);
}

void TMacros::ReleaseStoreOrigin() {
  if (bOwnOrigin_) env_.Machine.ClearStoreOrigin();
  bOwnOrigin_ = false;
}

void TMacros::ReportOpen() {
  for (; depth_ > 0; --depth_) {
    TMacroStackEntry& e = stack_[depth_];
    env_.Files.cSourceListPos = e.InvocationSrc;
    env_.Pass.StatementLine = e.InvocationLine;
    env_.Msg.ErrorWithText(ecMissingClose, std::string(), false);
    e.ParamCount = 0;
  }
  ReleaseStoreOrigin();
  ReportOpenProcs();
}

void TMacros::Statement(TToken t) {
  switch (t) {
    case tMEND: Mend(); return;
    case tLOCAL: Local(); return;
    case tRETP: Retp(); return;
    default: env_.Msg.Error(ecSyntax); return;
  }
}

// ---- Definition: name MACRO (param, param, ...) body MEND.

void TMacros::Definition() {
  TLexer& L = env_.Lexer;
  VerOzu& st = statements_;
  if (!L.ProcPrefix.empty()) {
    st.ClearPendingLabel();
    env_.Msg.Error(ecNesting);
    return;
  }
  pTRec macro = st.PendingLabel();
  if (!L.IsChar('(') || !macro) {
    st.ClearPendingLabel();
    env_.Msg.Error(ecSyntax);
    return;
  }
  st.BindPendingLabel();
  macro->Mode = T_Macro;
  env_.Symbols.ReleaseParams(macro);
  L.Take();  // "("
  ReadParameters(*macro);
  L.SavePos(*macro->StartLex.operator->());
  SkipBody();
}

// The formal parameters up to ")". The first faulty one ends the list (after
// its error, which also skips the rest of the line); the body is still read
// over, so it is never assembled as top-level code.
void TMacros::ReadParameters(TRec& macro) {
  TLexer& L = env_.Lexer;
  if (L.IsChar(')')) {
    L.Take();
    return;
  }
  TMacroParam* last = nullptr;
  for (;;) {
    L.Peek();
    if (L.Item != I_Ident) {
      env_.Msg.ErrorAtName(ecNotImplemented, "give the macro parameter another name");
      return;
    }
    bool bDuplicate = false;
    for (const TMacroParam* p = macro.pMacroParams; p; p = p->pNext) bDuplicate |= p->Name == L.ITxt;
    TMacroParam* param = new TMacroParam;
    param->Name = L.ITxt;
    (last ? last->pNext : macro.pMacroParams) = param;
    last = param;
    L.Take();
    if (bDuplicate) {
      env_.Msg.Error(ecParameterDuplicated);
      return;
    }
    // Whatever follows the name up to the next "," or ")" is passed over.
    for (;;) {
      L.Peek();
      if (L.Item == I_EOL || L.Item == I_Null) {
        env_.Msg.Error(ecSyntax);
        return;
      }
      if (IsCharItem(L, ',') || IsCharItem(L, ')')) break;
      L.Take();
    }
    const bool bMore = IsCharItem(L, ',');
    L.Take();
    if (!bMore) return;
  }
}

// Reads the body over up to the matching MEND, counting nested MACRO and
// MEND. A REPT may end with MEND too, so the body's LOOP and REPT blocks are
// followed: LEND closes the innermost of them, and a MEND closes it when it
// is a REPT (as the expansion will), else a macro. Block comments are read as
// text here. A body that never ends is fatal, reported at the definition.
void TMacros::SkipBody() {
  const int32_t line = env_.Pass.StatementLine;
  const int32_t source = env_.Files.cSourceListPos;
  TLexer& L = env_.Lexer;
  int32_t macros = 1;
  std::vector<bool> loops;  // open blocks of the body, innermost last: REPT true, LOOP false
  const bool bClosed = SkipForward(L, bcAsText, [&](TToken t) {
    switch (t) {
      case tMACRO: ++macros; return false;
      case tLOOP: loops.push_back(false); return false;
      case tREPT: loops.push_back(true); return false;
      case tLEND:
        if (!loops.empty()) loops.pop_back();
        return false;
      case tMEND:
        if (!loops.empty() && loops.back()) {
          loops.pop_back();
          return false;
        }
        return --macros == 0;
      default: return false;
    }
  });
  if (!bClosed) {
    env_.Files.cSourceListPos = source;
    env_.Pass.StatementLine = line;
    env_.Msg.Fatal(ecMissingClose);
  }
}

// ---- Invocation: name(arg, arg, ...).

void TMacros::Invocation(const std::string& name) {
  pTRec sym = env_.Symbols.Find(name, true);
  if (!sym || sym->Mode == T_Undef) return MissingDefinition();
  if (sym->Mode == T_Function) return functions_.StatementCall(sym);
  if (sym->Mode == T_Macro) return Expand(*sym);
  env_.Msg.Error(ecSyntax);
}

// A name not defined (yet): silent before the final pass, so that macros
// defined further down work from the second pass on. The parenthesised text
// is passed over, balanced over "(" ")" and "{" "}", within its line.
void TMacros::MissingDefinition() {
  TLexer& L = env_.Lexer;
  if (env_.Pass.bFinalPass) {
    env_.Msg.Error(ecMissingMacro);
    return;
  }
  int32_t parens = 0, braces = 0;
  for (;;) {
    L.Peek();
    if (L.Item == I_EOL || L.Item == I_Null) return;
    L.Take();
    if (IsCharItem(L, '(')) ++parens;
    else if (IsCharItem(L, '{')) ++braces;
    else if (IsCharItem(L, '}')) --braces;
    else if (IsCharItem(L, ')') && --parens <= 0 && braces <= 0) return;
  }
}

void TMacros::Expand(TRec& macro) {
  TLexer& L = env_.Lexer;
  if (depth_ >= kMacroStackSize) {
    env_.Msg.Fatal(ecOutOfResources);
    return;
  }
  env_.Watch.Count(env_.Watch.MacroExpansions);
  TMacroStackEntry& e = stack_[depth_ + 1];
  e.InvocationSrc = env_.Files.cSourceListPos;
  e.InvocationLine = env_.Pass.StatementLine;
  if (!ReadArguments(macro, e)) {
    e.ParamCount = 0;
    env_.Msg.Error(ecSyntax);  // counted only when the arguments reported nothing yet
    return;
  }
  ++depth_;
  L.SavePos(e.ReturnPos);
  L.RestoreText(macro.StartLex.Get());
  L.pActiveMacro = depth_;
  L.ProcPrefix += macro.Name;
  AppendScope(L.ProcPrefix, ScopeCounter++);
  if (depth_ == 1) TakeStoreOrigin(e.InvocationSrc, e.InvocationLine);
}

// One argument per formal parameter: where its text starts and where its ","
// or ")" ends it. False when the arguments are bad (an error may be reported).
bool TMacros::ReadArguments(const TRec& macro, TMacroStackEntry& e) {
  TLexer& L = env_.Lexer;
  L.Take();  // "("
  e.ParamCount = 0;
  const TMacroParam* formal = macro.pMacroParams;
  if (!formal) {
    if (L.IsChar(')')) {
      L.Take();
      return true;
    }
    env_.Msg.Error(ecTooManyParameters);
    return false;
  }
  for (;;) {
    if (e.ParamCount == static_cast<int32_t>(e.LocalParameterList.size())) e.LocalParameterList.emplace_back();
    TMacroParam& arg = e.LocalParameterList[e.ParamCount];
    arg.Name = formal->Name;
    if (!ReadOneArgument(arg)) return false;
    ++e.ParamCount;
    const bool bComma = IsCharItem(L, ',');
    L.Take();
    formal = formal->pNext;
    if (bComma && !formal) {
      env_.Msg.Error(ecTooManyParameters);
      return false;
    }
    if (!bComma && formal) {
      env_.Msg.Error(ecNotEnoughParameters);
      return false;
    }
    if (!bComma) return true;
  }
}

// Records the argument that starts here and runs to the next "," with both
// nesting levels at 0 or ")" with the parenthesis level at 0; that separator
// is left pending. An argument holds at least one item and ends on its line.
bool TMacros::ReadOneArgument(TMacroParam& arg) {
  TLexer& L = env_.Lexer;
  L.SavePos(arg.Pos);
  int32_t parens = 0, braces = 0;
  bool bEmpty = true;
  for (;;) {
    L.Peek();
    if (L.Item == I_EOL || L.Item == I_Null) {
      env_.Msg.Error(ecSyntax);
      return false;
    }
    if (L.Item == I_Char && L.ITxt.size() == 1) {
      const char c = L.ITxt[0];
      if ((c == ',' && parens == 0 && braces == 0) || (c == ')' && parens == 0)) break;
      if (c == '(') ++parens;
      else if (c == ')') --parens;
      else if (c == '{') ++braces;
      else if (c == '}') --braces;
    }
    bEmpty = false;
    L.Take();
  }
  if (bEmpty) return false;
  arg.LexTermLine = L.LastSepLine;
  arg.LexTermPos = L.LastSepPos;
  arg.LexTermSrc = L.LastSepSrc;
  return true;
}

// ---- MEND.

// REPT blocks closed by MEND belong to the loops.
bool TMacros::ReptClosedByMend() {
  if (!loops_.ReptOpen()) return false;
  loops_.MendClosesRept();
  return true;
}

void TMacros::Mend() {
  if (ReptClosedByMend()) return;
  DefineExitLabel("mexit", true);
  if (depth_ == 0) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  TMacroStackEntry& e = stack_[depth_];
  env_.Lexer.RestoreFull(e.ReturnPos, true);
  e.ParamCount = 0;
  if (--depth_ == 0) ReleaseStoreOrigin();
}

// ProcPrefix + name defined at SegPC: mexit and pexit name the end of the
// current expansion or procedure.
void TMacros::DefineExitLabel(const char* name, bool bInternal) {
  name_.assign(env_.Lexer.ProcPrefix);
  name_ += name;
  pTRec p = env_.Symbols.Declare(name_);
  env_.Symbols.DefineAddress(p, env_.Machine.Segments.Current().SegPC);
  if (bInternal) p->bInternal = true;
}

}  // namespace tevo
