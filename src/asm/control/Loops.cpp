// LOOP, REPT, LEND and MEND of a REPT, REPEAT and UNTIL, WHILE and WEND; the
// loop-variable lookup and the skip of a body that runs zero times. FOR and
// NEXT are in LoopFor.cpp.
#include "asm/control/Loops.h"

#include "asm/Skipper.h"
#include "asm/StatementTable.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/RunWatch.h"
#include "driver/Sources.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"
#include "symbols/SymbolTable.h"

namespace tevo {

void TLoops::Register(TStatementTable& table) {
  table.Register<&TLoops::Statement>(this, {
    tLOOP, tLEND, tREPT, tREPEAT, tUNTIL, tWHILE, tWEND, tFOR, tNEXT, tFEND});
}

void ReportOpenLoop(const TStatementEnv& env, const TLexPos& start) {
  env.Files.cSourceListPos = start.cSourceListPos;
  env.Pass.StatementLine = start.ILine;
  env.Msg.ErrorWithText(ecMissingClose, std::string(), false);
}

TLoops::TLoops(const TStatementEnv& env) : env_(env), loops_(env), repeats_(env), whiles_(env), fors_(env) {}

IBlockStack* TLoops::Stack(TBlockKind kind) {
  switch (kind) {
    case bkRepeat: return &repeats_;
    case bkWhile: return &whiles_;
    case bkLoop: return &loops_;
    case bkFor: return &fors_;
    default: return nullptr;
  }
}

void TLoops::Statement(TToken t) {
  switch (t) {
    case tLOOP: Loop(false); return;
    case tREPT: Loop(true); return;
    case tLEND: Lend(false); return;
    case tREPEAT: Repeat(); return;
    case tUNTIL: Until(); return;
    case tWHILE: While(); return;
    case tWEND: Wend(); return;
    case tFOR: For(); return;
    case tNEXT:
    case tFEND: Next(); return;
    default: env_.Msg.Error(ecSyntax); return;
  }
}

template <class Open, class Close>
void TLoops::SkipBody(int32_t line, int32_t source, Open&& isOpen, Close&& isClose) {
  if (SkipToMatching(env_.Lexer, bcAsText, isOpen, isClose) || env_.Pass.bAbort) return;
  env_.Files.cSourceListPos = source;
  env_.Pass.StatementLine = line;
  env_.Msg.Fatal(ecMissingClose);
}

// ---- Loop variables.

pTRec TLoops::LoopVariable(bool bFor) {
  TLexer& L = env_.Lexer;
  TSymbolTable& S = env_.Symbols;
  L.Peek();
  if (L.Item != I_Ident) {
    env_.Msg.ErrorAtName(ecSyntax, "give the loop variable another name");
    return nullptr;
  }
  name_ = L.ITxt;
  L.Take();
  bool bQualified = false;
  if (L.IsChar('.')) {
    L.Take();
    L.Peek();
    if (L.Item != I_Ident) {
      env_.Msg.Error(ecSyntax);
      return nullptr;
    }
    name_ += '.';
    name_ += L.ITxt;
    L.Take();
    bQualified = true;
  }
  // A qualified name as written, then the name under the current prefix,
  // then alone; a name found nowhere becomes a variable holding 0.
  pTRec p = bQualified ? S.Find(name_, true) : nullptr;
  if (!p && !L.ProcPrefix.empty()) {
    p = S.FindJoined(L.ProcPrefix, name_, true);
    // Not assigned in this pass yet: the name alone, as an expression reads it.
    if (p && S.IsStaleVariable(p) && !bQualified) {
      pTRec plain = S.Find(name_, true);
      if (plain && plain->Mode == T_VarVal) p = plain;
    }
  }
  if (!p && !bQualified) p = S.Find(name_, true);
  if (!p) {
    p = S.Declare(name_);
    S.DefinePassVariable(p, 0);
    return p;
  }
  if ((p->Mode == T_VarVal && !(bFor && p->Val.Sort == erError)) || (p->Mode == T_Undef && bQualified)) return p;
  env_.Msg.Error(ecSyntax);
  return nullptr;
}

void TLoops::SetInteger(pTRec p, int32_t value) {
  if (p->Mode == T_VarVal && p->Val.Sort == erInteger) {
    p->Val.Int = value;
    env_.Symbols.MarkAssigned(p);
  } else
    env_.Symbols.AssignValue(p, TExpRes::Integer(value), false);
}

// ---- LOOP and REPT.

void TLoops::Loop(bool bRept) {
  TLexer& L = env_.Lexer;
  const int32_t line = L.ILine, source = env_.Files.cSourceListPos;
  if (bRept) env_.Pass.bPasmoSource = true;
  const int32_t count = env_.Eval.EvalInteger();
  pTRec var = nullptr;
  if (L.IsComma()) {
    L.Take();
    var = LoopVariable(false);  // a rejected variable leaves a loop without one
  }
  if (count < 1) {
    if (bRept)
      SkipBody(line, source, [](TToken t) { return t == tLOOP || t == tREPT; },
               [](TToken t) { return t == tLEND || t == tMEND; });
    else
      SkipBody(line, source, [](TToken t) { return t == tLOOP; }, [](TToken t) { return t == tLEND; });
    return;
  }
  if (bRept && loops_.ReptCounter < INT32_MAX) ++loops_.ReptCounter;
  TLoopEntry* e = loops_.Push();
  if (!e) {
    env_.Msg.Error(ecOutOfResources);
    return;
  }
  e->Count = count;
  e->Index = 0;
  e->pLoopVar = var;
  e->bRept = bRept;
  e->ReptMacro = L.pActiveMacro;
  if (var) SetInteger(var, 0);
  L.Peek();
  L.SavePos(e->StartPos);
}

// LEND, or MEND closing a REPT (the counter already lowered). A REPT closed
// by LEND lowers the counter when it ends, so that a later MEND is not
// taken for the end of a block that is no longer open.
void TLoops::Lend(bool bFromMend) {
  if (loops_.Empty()) {
    env_.Msg.Error(ecMissingLoop);
    return;
  }
  TLoopEntry& e = loops_.Top();
  ++e.Index;
  if (e.Index < e.Count) {
    if (e.pLoopVar) SetInteger(e.pLoopVar, e.Index);
    if (bFromMend) ++loops_.ReptCounter;
    env_.Watch.Count(env_.Watch.LoopIterations);
    env_.Lexer.RestoreFull(e.StartPos, true);
    return;
  }
  if (!bFromMend && e.bRept && loops_.ReptCounter > 0) --loops_.ReptCounter;
  loops_.Pop();
}

bool TLoops::ReptOpen() const {
  if (loops_.ReptCounter <= 0) return false;
  for (int32_t i = loops_.Count() - 1; i >= 0; --i) {
    const TLoopEntry& e = loops_.At(i);
    if (e.bRept) return e.ReptMacro == env_.Lexer.pActiveMacro;
  }
  return true;  // counted but never pushed (the stack was full): MEND reports the missing loop
}

void TLoops::MendClosesRept() {
  if (loops_.ReptCounter > 0) --loops_.ReptCounter;
  Lend(true);
}

// A FOR that does not run, or could not be read: to its matching NEXT or FEND.
void TLoops::ForNotRun(int32_t line, int32_t source) {
  SkipBody(line, source, [](TToken t) { return t == tFOR; }, [](TToken t) { return t == tNEXT || t == tFEND; });
}

// ---- REPEAT and UNTIL.

void TLoops::Repeat() {
  TRepeatEntry* e = repeats_.Push();
  if (!e) {
    env_.Msg.Error(ecOutOfResources);
    return;
  }
  TLexer& L = env_.Lexer;
  L.Peek();
  L.SavePos(e->StartPos);
}

// A loop condition. One that cannot be read (an error, or a symbol not yet
// defined) ends its loop: repeating would read the same condition forever,
// and a pass that met an undefined symbol is run again anyway.
bool TLoops::Condition(bool bEndValue) {
  const int32_t undefined = env_.Pass.UndefCount;
  const TExpRes r = env_.Eval.EvalOperand();
  bool bTrue;
  switch (r.Sort) {
    case erInteger: bTrue = r.Int != 0; break;
    case erFloat: bTrue = RoundToInt32(r.Float) != 0; break;
    case erString:
      if (r.IsChar()) {
        bTrue = r.CharCode() != 0;
        break;
      }
      env_.Msg.Error(ecSyntax);
      return bEndValue;
    default: return bEndValue;
  }
  return env_.Pass.UndefCount != undefined ? bEndValue : bTrue;
}

void TLoops::Until() {
  if (repeats_.Empty()) {
    env_.Msg.Error(ecMissingRepeat);
    return;
  }
  if (Condition(true)) {
    repeats_.Pop();
    return;
  }
  env_.Watch.Count(env_.Watch.LoopIterations);
  env_.Lexer.RestoreFull(repeats_.Top().StartPos, true);
}

// ---- WHILE and WEND.

void TLoops::While() {
  TLexer& L = env_.Lexer;
  const int32_t line = L.ILine, source = env_.Files.cSourceListPos;
  TWhileEntry* e = whiles_.Push();
  if (!e) {
    env_.Msg.Error(ecOutOfResources);
    return;
  }
  L.SavePos(e->StartPos);
  WhileCondition(line, source);
}

// The condition of the WHILE on top of the stack: true goes into the body;
// false removes the entry and skips to the matching WEND.
void TLoops::WhileCondition(int32_t line, int32_t source) {
  if (Condition(false)) return;
  whiles_.Pop();
  SkipBody(line, source, [](TToken t) { return t == tWHILE; }, [](TToken t) { return t == tWEND; });
}

// Back to the WHILE, whose condition is read anew. Its entry stays: pushing
// the position just restored would store the same one again.
void TLoops::Wend() {
  if (whiles_.Empty()) {
    env_.Msg.Error(ecMissingWhile);
    return;
  }
  TLexer& L = env_.Lexer;
  const TLexPos& start = whiles_.Top().StartPos;
  env_.Watch.Count(env_.Watch.LoopIterations);
  L.RestoreFull(start, true);
  env_.Pass.StatementLine = start.ILine;
  WhileCondition(start.ILine, start.cSourceListPos);
}

}  // namespace tevo
