// The miscellaneous directives. SETRADIX and MULTIPASS are built; the others
// report error 211 until built, so nothing is silently accepted.
#include "asm/MiscDirectives.h"

#include "driver/Assembler.h"

namespace tevo {

void TMiscDirectives::Statement(TToken t) {
  switch (t) {
    case tSETRADIX: ctx_.Lexer.SetRadix(ctx_.Eval.EvalInteger()); return;
    case tMULTIPASS: ctx_.SetMultipassCount(ctx_.Eval.EvalInteger()); return;
    default: ctx_.Msg.Error(211); return;
  }
}

}  // namespace tevo
