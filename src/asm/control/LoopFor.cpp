// FOR variable = start TO final [STEP step] ... NEXT (or FEND), over
// integers, floats, or the slices of a string.
#include "asm/control/Loops.h"

#include "driver/Messages.h"
#include "driver/RunWatch.h"
#include "driver/Sources.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"
#include "symbols/SymbolTable.h"

namespace tevo {

namespace {

bool IsNumber(const TExpRes& r) { return r.Sort == erInteger || r.Sort == erFloat; }
long double AsFloat(const TExpRes& r) { return r.Sort == erFloat ? r.Float : static_cast<long double>(r.Int); }

}  // namespace

void TLoops::For() {
  TLexer& L = env_.Lexer;
  TEvaluator& E = env_.Eval;
  const int32_t line = L.ILine, source = env_.Files.cSourceListPos;
  // A FOR that cannot be read is reported and passed over with its body, so
  // that its NEXT is not taken for another loop's.
  const auto malformed = [&] {
    env_.Msg.Error(ecSyntax);
    ForNotRun(line, source);
  };
  const pTRec var = LoopVariable(true);
  if (!var) return ForNotRun(line, source);
  if (!L.IsAssignment()) return malformed();
  L.Take();
  TExpRes start = E.EvalExpression();
  if (start.Sort == erError || !L.IsToken(tTO)) return malformed();
  L.Take();
  TExpRes final = E.EvalExpression();
  if (final.Sort == erError) return malformed();
  TExpRes step = TExpRes::Integer(1);
  if (L.IsToken(tSTEP)) {
    L.Take();
    step = E.EvalExpression();
    if (step.Sort == erError) return malformed();
  }

  TForType type;
  bool bRuns;
  int32_t nextStrIndex = 0;
  if (start.Sort == erInteger && final.Sort == erInteger && step.Sort == erInteger) {
    type = ftInteger;
    bRuns = (step.Int >= 1 && final.Int >= start.Int) || (step.Int <= -1 && final.Int <= start.Int);
  } else if (start.Sort == erString && final.Sort == erString && step.Sort == erInteger && step.Int >= 1) {
    type = ftString;
    if (!start.Str.empty()) env_.Msg.Error(ecSyntax);  // the loop still runs, from the first slice
    bRuns = !final.Str.empty();
    start.Str.assign(final.Str, 0, static_cast<size_t>(step.Int));
    nextStrIndex = step.Int == INT32_MAX ? INT32_MAX : step.Int + 1;
  } else if (IsNumber(start) && IsNumber(final) && IsNumber(step)) {
    type = ftFloat;
    start = TExpRes::FloatValue(AsFloat(start));
    final = TExpRes::FloatValue(AsFloat(final));
    step = TExpRes::FloatValue(AsFloat(step));
    bRuns = (step.Float > 0 && final.Float >= start.Float) || (step.Float < 0 && final.Float <= start.Float);
  } else {
    // Strings with numbers, or a string loop with a step below 1.
    env_.Msg.Error(ecTypeMismatch);
    return ForNotRun(line, source);
  }
  if (!bRuns) return ForNotRun(line, source);

  TForEntry* e = fors_.Push();
  if (!e) {
    env_.Msg.Error(ecOutOfResources);
    return;
  }
  e->pForVar = var;
  e->VarType = type;
  e->StepV = std::move(step);
  e->FinalV = std::move(final);
  e->NextStrIndex = nextStrIndex;
  e->EndCount = 0;
  env_.Symbols.AssignValue(var, start, false);
  L.Peek();
  L.SavePos(e->StartPos);
}

void TLoops::Next() {
  if (fors_.Empty()) {
    // The code has no text of its own; the line says what is wrong.
    env_.Msg.ErrorWithText(ecEmpty, "NEXT or FEND without FOR", true);
    return;
  }
  TForEntry& e = fors_.Top();
  if (NextValue(e)) {
    env_.Watch.Count(env_.Watch.LoopIterations);
    env_.Lexer.RestoreFull(e.StartPos, true);
  } else {
    fors_.Pop();
  }
}

// Steps the variable; true when the loop goes on. An integer loop ends
// rather than wrap around past the largest or smallest integer, and a
// variable the body has given another type ends its loop with error 221.
bool TLoops::NextValue(TForEntry& e) {
  TExpRes& v = e.pForVar->Val;
  switch (e.VarType) {
    case ftInteger: {
      if (v.Sort != erInteger) break;
      const int64_t next = static_cast<int64_t>(v.Int) + e.StepV.Int;
      if (next > INT32_MAX || next < INT32_MIN) return false;
      v.Int = static_cast<int32_t>(next);
      return e.StepV.Int > 0 ? v.Int <= e.FinalV.Int : v.Int >= e.FinalV.Int;
    }
    case ftFloat: {
      if (!IsNumber(v)) break;
      const long double next = AsFloat(v) + e.StepV.Float;
      env_.Symbols.AssignValue(e.pForVar, TExpRes::FloatValue(next), false);
      return e.StepV.Float > 0 ? next <= e.FinalV.Float : next >= e.FinalV.Float;
    }
    case ftString: {
      const std::string& final = e.FinalV.Str;
      const int64_t i = e.NextStrIndex;
      const bool bGoesOn = static_cast<int64_t>(final.size()) >= i;
      TExpRes slice = TExpRes::String(std::string());
      if (bGoesOn) slice.Str.assign(final, static_cast<size_t>(i - 1), static_cast<size_t>(e.StepV.Int));
      env_.Symbols.AssignValue(e.pForVar, slice, false);
      e.NextStrIndex = i + e.StepV.Int > INT32_MAX ? INT32_MAX : static_cast<int32_t>(i + e.StepV.Int);
      return bGoesOn;
    }
  }
  env_.Msg.Error(ecTypeMismatch);
  return false;
}

}  // namespace tevo
