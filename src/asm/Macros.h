// Macros and procedures: MACRO definitions and their invocation name(args),
// MEND and mexit, PROC/"{" and PEND/ENDP/"}" with named and anonymous
// procedures, pexit, RETP and LOCAL. Owns the macro stack, the procedure
// scope stack and the scope counter that numbers expansions and anonymous
// procedures; the evaluator reads the scopes through IExprScopes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "asm/BlockStack.h"
#include "expr/ExprServices.h"
#include "lexer/Tokens.h"

namespace tevo {

class TAssembler;

// One level of the procedure scope stack.
struct TAnonProcEntry {
  std::string PreviousPrefix;  // the ProcPrefix to restore when the level closes
  int32_t IndexNumber = 0;     // anonymous sub-procedures this level has opened
};
constexpr int kProcScopeStackSize = 255;

class TMacros final : public IBlockStack, public IExprScopes {
 public:
  explicit TMacros(TAssembler& ctx);
  TMacros(const TMacros&) = delete;
  TMacros& operator=(const TMacros&) = delete;

  // Pass start: scope counter 0, the procedure scope stack empty.
  void BeginPass();
  // End of a run: the procedure scope stack released.
  void EndOfRun();

  // name(...) at statement level: a macro expansion or a user-function call.
  void Invocation(const std::string& name);
  // MACRO, with the pending label as the macro's name.
  void Definition();
  // PROC and "{"; PEND, ENDP and "}".
  void Proc();
  void Pend();
  // MEND LOCAL RETP
  void Statement(TToken t);

  // --- Procedure scope stack ---
  // False (error 212 reported) when all 255 levels are open.
  bool PushProcScope(const std::string& previousPrefix);
  void PopProcScope();
  TAnonProcEntry& ProcEntry(int32_t level) { return procStack_[level]; }
  int32_t ScopeCounter = 0;  // numbering of macro expansions and anonymous procedures

  // --- IExprScopes ---
  int32_t ProcDepth() const override { return procDepth_; }
  std::string_view PreviousPrefix(int32_t entry) const override;
  int32_t MacroDepth() const override { return defaultScopes_.MacroDepth(); }

  // --- IBlockStack: macro invocations still open ---
  void ReportOpen() override {}
  void Clear() override {}

 private:
  void ClearProcStack();

  TAssembler& ctx_;
  TAnonProcEntry procStack_[kProcScopeStackSize + 1];
  int32_t procDepth_ = 0;
  TDefaultExprScopes defaultScopes_;
};

}  // namespace tevo
