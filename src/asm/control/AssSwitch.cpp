// SWITCH, CASE, DEFAULT, ENDCASE and ENDSWITCH. The SWITCH scan looks for the
// first matching CASE or the first DEFAULT at its own level; cases fall
// through into the next one until ENDCASE. Both scans pass over block
// comments whole.
#include "asm/control/AssConditional.h"
#include "asm/Skipper.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/Sources.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"

namespace tevo {

void TConditionals::Switch() {
  TLexer& L = env_.Lexer;
  TPassState& p = env_.Pass;
  const int32_t line = L.ILine, source = env_.Files.cSourceListPos;
  const TExpRes value = env_.Eval.EvalExpression();
  if (switchDepth_ >= kSwitchStackSize) {
    env_.Msg.Error(ecOutOfResources);
    return;
  }
  switches_[++switchDepth_] = {value.Sort, line, source};
  int32_t nesting = 1;
  const bool bFound = SkipForward(L, bcSkipped, [&](TToken t) {
    switch (t) {
      case tSWITCH: ++nesting; return false;
      case tENDSWITCH:
        if (nesting > 1) {
          --nesting;
          return false;
        }
        --switchDepth_;
        return true;
      case tCASE: {
        if (nesting > 1) return false;
        p.StatementLine = L.ILine;
        TSkippingScope earnest(L, false);
        return CaseList(value.Sort, &value) || p.bAbort;
      }
      case tDEFAULT: return nesting == 1;
      default: return false;
    }
  });
  // Without its ENDSWITCH the rest of the text would vanish unnoticed.
  if (!bFound && !p.bAbort) {
    env_.Files.cSourceListPos = source;
    p.StatementLine = line;
    env_.Msg.Fatal(ecMissingClose);
  }
}

bool TConditionals::CaseList(TExpSort sort, const TExpRes* match) {
  TLexer& L = env_.Lexer;
  bool bMatched = false;
  for (;;) {
    if (CaseItem(sort, match)) bMatched = true;
    if (!L.IsComma()) return bMatched;
    L.Take();
  }
}

// One item: an expression, or a range low ".." high. Items of another type
// than the SWITCH value are error 236; a string range never matches.
bool TConditionals::CaseItem(TExpSort sort, const TExpRes* match) {
  TLexer& L = env_.Lexer;
  const TExpRes low = env_.Eval.EvalExpression();
  if (L.IsRange()) {
    L.Take();
    const TExpRes high = env_.Eval.EvalExpression();
    if ((sort != erInteger && sort != erFloat) || low.Sort != sort || high.Sort != sort) {
      env_.Msg.Error(ecSwitchTypeMismatch);
      return false;
    }
    if (!match) return false;
    if (sort == erInteger) return low.Int <= match->Int && match->Int <= high.Int;
    return low.Float <= match->Float && match->Float <= high.Float;
  }
  if (sort == erError) {
    env_.Msg.Error(ecSyntax);
    return false;
  }
  if (low.Sort != sort) {
    env_.Msg.Error(ecSwitchTypeMismatch);
    return false;
  }
  if (!match) return false;
  switch (sort) {
    case erInteger: return low.Int == match->Int;
    case erString: return low.Str == match->Str;
    case erFloat: return low.Float == match->Float;
    default: return false;
  }
}

// Reached while assembling: the list is checked against the SWITCH's type and
// assembly falls through into this case.
void TConditionals::Case() {
  if (switchDepth_ == 0) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  CaseList(switches_[switchDepth_].Sort, nullptr);
}

void TConditionals::Default() {
  if (switchDepth_ == 0) env_.Msg.Error(ecSyntax);
}

void TConditionals::EndCase() {
  if (switchDepth_ == 0) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  // Without its ENDSWITCH the level ends here, reported at this line only.
  if (!SkipToEndSwitch()) {
    --switchDepth_;
    env_.Msg.Error(ecSyntax);
  }
}

// Skips to the ENDSWITCH of the current level, counting nested SWITCH
// blocks, and closes the level. The line of the statement stays that of the
// ENDCASE, where the end of the text is reported.
bool TConditionals::SkipToEndSwitch() {
  const bool bFound = SkipToMatching(
      env_.Lexer, bcSkipped, [](TToken t) { return t == tSWITCH; }, [](TToken t) { return t == tENDSWITCH; });
  if (bFound) --switchDepth_;
  return bFound;
}

void TConditionals::EndSwitch() {
  if (switchDepth_ == 0) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  --switchDepth_;
}

}  // namespace tevo
