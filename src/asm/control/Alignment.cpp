// Alignment: ALIGN moves the program counter up to a multiple; MALIGN ...
// MALIGNED keeps a block from crossing a boundary. A MALIGN block that may
// stay where it is starts unaligned; when MALIGNED finds it crossing while
// the passes are still settling, its decision (kept per block number from
// pass to pass) becomes "aligned" and the pass driver is asked for another
// pass. Crossing once the passes have settled, or while aligned, is an error.
#include "asm/control/Structures.h"
#include "asm/image/Machine.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"

namespace tevo {

namespace {

// The smallest multiple of n (n >= 1) not below pc; the division truncates
// toward zero, as the language's div does.
int32_t RoundUp(int32_t pc, int32_t n) {
  const int64_t q = (int64_t{pc} + n - 1) / n;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(q * n)));
}

}  // namespace

void TStructures::Align() {
  TMachine& m = env_.Machine;
  m.CheckDataFlow();
  const int32_t n = env_.Eval.EvalInteger();
  TSegment& s = m.Segments.Current();
  if (n >= 1) s.SegPC = RoundUp(s.SegPC, n);
  m.CheckSegPC();
}

// MALIGN n [, align]
void TStructures::Malign() {
  TLexer& L = env_.Lexer;
  TMachine& m = env_.Machine;
  const int32_t n = env_.Eval.EvalInteger();
  bool bAlign = true;
  if (L.IsComma()) {
    L.Take();
    bAlign = env_.Eval.EvalInteger() != 0;
  }
  m.CheckDataFlow();
  if (malignCount_ >= kMalignStackSize || malignNumber_ >= kMalignBlockCount - 1) {
    env_.Msg.Error(ecOutOfResources);
    return;
  }
  TSegment& s = m.Segments.Current();
  TMalignEntry& e = maligns_[malignCount_++];
  e.Start = s.SegPC;
  e.Boundary = n;
  e.Number = malignNumber_++;
  if (env_.Pass.PassNumber == 1)
    decisions_[e.Number] = bAlign;
  else
    bAlign = decisions_[e.Number];
  e.bAlign = bAlign;
  if (n < 1) {
    e.Boundary = 1;  // no boundary to keep to
  } else if (bAlign) {
    s.SegPC = RoundUp(s.SegPC, n);
    e.Start = s.SegPC;
  }
  m.CheckSegPC();
}

void TStructures::Maligned() {
  TLexer& L = env_.Lexer;
  L.Peek();
  if (L.Item == I_EOL) L.Take();  // the end of the line goes with the keyword
  if (malignCount_ == 0) {
    env_.Msg.Error(ecMissingMalign);
    return;
  }
  const TMalignEntry& e = maligns_[--malignCount_];
  const int32_t pc = env_.Machine.Segments.Current().SegPC;
  if (pc == e.Start) return;  // an empty block crosses nothing
  const int32_t last = static_cast<int32_t>(static_cast<uint32_t>(pc) - 1);
  if (e.Start / e.Boundary == last / e.Boundary) return;
  if (!e.bAlign && env_.Pass.bSettling) {
    decisions_[e.Number] = true;
    env_.Pass.bRealignRequest = true;
  } else {
    env_.Msg.Error(ecAlignment);
  }
}

void TStructures::ReportOpen() {
  for (; malignCount_ > 0; --malignCount_) env_.Msg.ErrorWithText(ecMissingClose, " in a malign statement", false);
}

}  // namespace tevo
