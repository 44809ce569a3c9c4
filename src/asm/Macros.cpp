// Macros and procedures: the procedure scope stack is built; definitions,
// expansions and procedures report error 211 until built.
#include "asm/Macros.h"

#include "driver/Assembler.h"

namespace tevo {

TMacros::TMacros(TAssembler& ctx) : ctx_(ctx), defaultScopes_(ctx.Lexer) {}

void TMacros::BeginPass() {
  ScopeCounter = 0;
  ClearProcStack();
}

void TMacros::EndOfRun() { ClearProcStack(); }

void TMacros::ClearProcStack() {
  for (int i = 0; i <= procDepth_; ++i) {
    procStack_[i].PreviousPrefix.clear();
    procStack_[i].IndexNumber = 0;
  }
  procDepth_ = 0;
}

std::string_view TMacros::PreviousPrefix(int32_t entry) const {
  if (entry < 1 || entry > procDepth_) return {};
  return procStack_[entry].PreviousPrefix;
}

bool TMacros::PushProcScope(const std::string& previousPrefix) {
  if (procDepth_ >= kProcScopeStackSize) {
    ctx_.Msg.Error(212);
    return false;
  }
  TAnonProcEntry& e = procStack_[++procDepth_];
  e.PreviousPrefix = previousPrefix;
  e.IndexNumber = 0;
  return true;
}

void TMacros::PopProcScope() {
  if (procDepth_ > 0) --procDepth_;
}

void TMacros::Invocation(const std::string&) { ctx_.Msg.Error(211); }
void TMacros::Definition() { ctx_.Msg.Error(211); }
void TMacros::Proc() { ctx_.Msg.Error(211); }
void TMacros::Pend() { ctx_.Msg.Error(211); }
void TMacros::Statement(TToken) { ctx_.Msg.Error(211); }

}  // namespace tevo
