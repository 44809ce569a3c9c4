// Structures and segments. STRUCT sets the counters of the current segment
// to 0 and refuses byte emission until the matching SEND gives the counters
// back, so member labels take offsets. SEGMENT defines or selects one of the
// independent program counters; a segment's number comes from the order of
// first definition in the run, so it is the same in every pass.
#include "asm/control/Structures.h"

#include "asm/image/Machine.h"
#include "asm/StatementTable.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"
#include "symbols/SymbolTable.h"

namespace tevo {

void TStructures::Register(TStatementTable& table) {
  table.Register<&TStructures::Statement>(this, {tSTRUCT, tSEND, tSEGMENT, tALIGN, tMALIGN, tMALIGNED});
}

TStructures::TStructures(const TStatementEnv& env) : env_(env), decisions_(std::make_unique<bool[]>(kMalignBlockCount)) {}

void TStructures::Statement(TToken t) {
  switch (t) {
    case tSTRUCT: Struct(); return;
    case tSEND: Send(); return;
    case tSEGMENT: Segment(); return;
    case tALIGN: Align(); return;
    case tMALIGN: Malign(); return;
    case tMALIGNED: Maligned(); return;
    default: env_.Msg.Error(ecSyntax); return;
  }
}

void TStructures::Clear() {
  structCount_ = 0;
  env_.Machine.Segments.bInStruct = false;
  malignCount_ = 0;
  malignNumber_ = 0;
}

// A label on the STRUCT line has been bound already and scopes the members.
void TStructures::Struct() {
  if (structCount_ >= kStructStackSize) {
    env_.Msg.Error(ecOutOfResources);
    return;
  }
  TSegment& s = env_.Machine.Segments.Current();
  structs_[structCount_++] = {s.SegPC, s.SegStmtPC, s.SegItemPC, s.SegFlows};
  s.SegPC = s.SegStmtPC = s.SegItemPC = 0;
  s.SegFlows = false;
  env_.Machine.Segments.bInStruct = true;
}

// A label on the SEND line has been bound already, to the size reached.
void TStructures::Send() {
  if (structCount_ == 0) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  const TStructEntry& e = structs_[--structCount_];
  TSegment& s = env_.Machine.Segments.Current();
  s.SegPC = e.SegPC;
  s.SegStmtPC = e.SegStmtPC;
  s.SegItemPC = e.SegItemPC;
  s.SegFlows = e.SegFlows;
  env_.Machine.Segments.bInStruct = structCount_ > 0;
}

// SEGMENT name [= base, size]
void TStructures::Segment() {
  TLexer& L = env_.Lexer;
  L.Peek();
  if (L.Item != I_Ident) {
    env_.Msg.Fatal(ecSegment);
    return;
  }
  pTRec p = env_.Symbols.Find(L.ITxt, false);
  if (!p || p->Mode == T_Undef) {
    const int32_t number = env_.Machine.Segments.NextNumber();
    if (number < 0) {  // all 255 segments are defined
      env_.Msg.Fatal(ecSegment);
      return;
    }
    p = env_.Symbols.Declare(L.ITxt);
    L.Take();
    p->Mode = T_Segment;
    p->Val = TExpRes::Integer(number);
    p->LastPass = env_.Pass.PassNumber;
    ReadSegmentRange(number, true);
    return;
  }
  L.Take();
  if (p->Mode != T_Segment) {  // another kind of symbol: nothing happens
    L.SkipStatement();
    return;
  }
  const int32_t number = p->Val.Int;
  if (L.IsAssignment())
    ReadSegmentRange(number, false);
  else
    env_.Machine.Segments.Select(number);
}

// "=" or ":=" base "," size: (re)defines the segment without selecting it.
// Missing for a new segment, that is fatal.
bool TStructures::ReadSegmentRange(int32_t number, bool bFatal) {
  TLexer& L = env_.Lexer;
  const auto fail = [&] {
    if (bFatal)
      env_.Msg.Fatal(ecSegment);
    else
      env_.Msg.Error(ecSyntax);
    return false;
  };
  if (!L.IsAssignment()) return fail();
  L.Take();
  const int32_t base = env_.Eval.EvalInteger();
  if (!L.IsComma()) return fail();
  L.Take();
  const int32_t size = env_.Eval.EvalInteger();
  env_.Machine.Segments[number].Define(static_cast<uint32_t>(base), static_cast<uint32_t>(size));
  return true;
}

}  // namespace tevo
