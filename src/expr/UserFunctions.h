// User-defined functions: FUNCTION definitions written between "[[" and "]]",
// their statement language, and calls from expressions and from statement
// level. Owns the call frames; the evaluator reaches it through IExprFunctions.
#pragma once
#include <string_view>

#include "expr/ExprServices.h"

namespace tevo {

class TAssembler;

class TUserFunctions final : public IExprFunctions {
 public:
  explicit TUserFunctions(TAssembler& ctx) : ctx_(ctx) {}
  TUserFunctions(const TUserFunctions&) = delete;
  TUserFunctions& operator=(const TUserFunctions&) = delete;

  // FUNCTION at statement level.
  void Definition();
  // name(...) at statement level for a function symbol; the result is dropped.
  void StatementCall(pTRec fn);
  // Before pass 1: the call stack emptied.
  void BeforeFirstPass() {}

  // --- IExprFunctions ---
  const TExpRes* FindLocal(std::string_view) override { return nullptr; }
  TExpRes Call(pTRec) override { return TExpRes{}; }

 private:
  TAssembler& ctx_;
};

}  // namespace tevo
