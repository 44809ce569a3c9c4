// Procedures: PROC or "{" opens a label scope, PEND, ENDP or "}" closes it,
// RETP closes it with a RET; LOCAL is read and ignored. A named procedure's
// labels are prefixed with its name, an anonymous one's with a generated
// name: "TevoAP_" and the scope counter at the outermost level, the parent's
// name with "_" and a running index inside another procedure. A procedure
// still open when the pass ends is reported at its PROC.
#include <string>

#include "asm/image/Machine.h"
#include "asm/control/Macros.h"
#include "asm/VerOzu.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/Sources.h"
#include "lexer/Parser.h"

namespace tevo {

void TMacros::BeginPass() {
  ScopeCounter = 0;
  ClearProcStack();
}

void TMacros::EndOfRun() { ClearProcStack(); }

void TMacros::ClearProcStack() {
  for (int i = 0; i <= kProcScopeStackSize; ++i) {
    procStack_[i].PreviousPrefix.clear();
    procStack_[i].IndexNumber = 0;
  }
  procDepth_ = 0;
  indexedDepth_ = 0;
}

std::string_view TMacros::PreviousPrefix(int32_t entry) const {
  if (entry < 1 || entry > procDepth_) return {};
  return procStack_[entry].PreviousPrefix;
}

void TMacros::Proc() {
  TLexer& L = env_.Lexer;
  VerOzu& st = statements_;
  const int32_t outer = procDepth_;
  if (outer >= kProcScopeStackSize) {
    st.BindPendingLabel();
    env_.Msg.Error(ecOutOfResources);
    return;
  }
  const pTRec label = st.PendingLabel();
  const int32_t level = outer + 1;
  TAnonProcEntry& e = procStack_[level];
  e.PreviousPrefix = L.ProcPrefix;
  e.Line = env_.Pass.StatementLine;
  e.Source = env_.Files.cSourceListPos;
  procDepth_ = level;
  if (label) {
    if (outer == 0) ++ScopeCounter;
    st.BindPendingLabel();
    L.ProcPrefix = label->Name;
    L.ProcPrefix += '.';
  } else if (outer == 0) {
    L.ProcPrefix += "TevoAP_";
    L.ProcPrefix += std::to_string(ScopeCounter);
    L.ProcPrefix += '.';
    ++ScopeCounter;
  } else {
    if (!L.ProcPrefix.empty() && L.ProcPrefix.back() == '.') L.ProcPrefix.pop_back();
    L.ProcPrefix += '_';
    L.ProcPrefix += std::to_string(e.IndexNumber);
    L.ProcPrefix += '.';
  }
  // Sub-procedures of the new level are numbered afresh.
  const int32_t first = outer == 0 ? 1 : level + 1;
  for (int32_t i = first; i <= indexedDepth_; ++i) procStack_[i].IndexNumber = 0;
  if (indexedDepth_ >= first) indexedDepth_ = first - 1;
  if (outer > 0) {
    ++e.IndexNumber;
    if (indexedDepth_ < level) indexedDepth_ = level;
  }
}

void TMacros::Pend() { CloseProc(true); }

// A procedure never closed would give every later label its prefix: each
// open level is reported at its PROC, innermost first.
void TMacros::ReportOpenProcs() {
  for (; procDepth_ > 0; --procDepth_) {
    const TAnonProcEntry& e = procStack_[procDepth_];
    env_.Files.cSourceListPos = e.Source;
    env_.Pass.StatementLine = e.Line;
    env_.Msg.ErrorWithText(ecMissingClose, std::string(), false);
  }
}

// PEND and RETP: a pending label and pexit take SegPC, then the scope closes.
void TMacros::CloseProc(bool bWarnFlow) {
  TLexer& L = env_.Lexer;
  statements_.BindPendingLabel();
  if (bWarnFlow && procDepth_ >= 1 && env_.Machine.Segments.Current().SegFlows)
    env_.Msg.Warning(env_.Pass.StatementLine, "- pend doesn't include a RET instruction");
  DefineExitLabel("pexit", false);
  if (procDepth_ >= 1) {
    L.ProcPrefix = procStack_[procDepth_].PreviousPrefix;
    --procDepth_;
  } else {
    L.ProcPrefix.clear();
  }
}

void TMacros::Retp() {
  CloseProc(false);
  env_.Machine.EmitFinalOpcode(0xC9);
}

// LOCAL name, name, ...: marks the source as written for another assembler.
void TMacros::Local() {
  TLexer& L = env_.Lexer;
  env_.Pass.bPasmoSource = true;
  if (L.IsEndOfStatement()) return;
  for (;;) {
    L.Peek();
    if (L.Item != I_Ident) {
      env_.Msg.Error(ecSyntax);
      return;
    }
    L.Take();
    if (!L.IsComma()) return;
    L.Take();
  }
}

}  // namespace tevo
