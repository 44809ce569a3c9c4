// What the evaluator needs from subsystems that own state it only reads:
// the procedure scope stack and macro depth, the running user function, and
// the output table. Each interface has a harmless default for as long as its
// owner does not exist; the owner installs its own through TEvaluator.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "expr/ExpRes.h"
#include "symbols/SymbolTable.h"

namespace tevo {

class TLexer;

// Procedure scopes and macro expansions.
class IExprScopes {
 public:
  virtual ~IExprScopes() = default;
  // Number of open procedures.
  virtual int32_t ProcDepth() const = 0;
  // PreviousPrefix of entry n (0 <= n <= ProcDepth()) of the procedure scope stack.
  virtual std::string_view PreviousPrefix(int32_t entry) const = 0;
  // Number of open macro expansions.
  virtual int32_t MacroDepth() const = 0;
};

// Until procedures exist: no open procedure, every prefix empty; a macro
// expansion is open while the lexer has an active invocation.
class TDefaultExprScopes final : public IExprScopes {
 public:
  explicit TDefaultExprScopes(const TLexer& lexer) : lexer_(lexer) {}
  int32_t ProcDepth() const override { return 0; }
  std::string_view PreviousPrefix(int32_t) const override { return {}; }
  int32_t MacroDepth() const override;

 private:
  const TLexer& lexer_;
};

// The running user-defined function.
class IExprFunctions {
 public:
  virtual ~IExprFunctions() = default;
  // The value of a parameter or local of the running function, or null
  // (also when no function is running).
  virtual const TExpRes* FindLocal(std::string_view name) = 0;
  // Calls the function symbol; the current item is what follows its name.
  virtual TExpRes Call(pTRec fn) = 0;
};

// Until user functions exist: no locals; a call yields integer 0.
class TDefaultExprFunctions final : public IExprFunctions {
 public:
  const TExpRes* FindLocal(std::string_view) override { return nullptr; }
  TExpRes Call(pTRec) override { return TExpRes{}; }
};

// The output table.
class IExprOutputs {
 public:
  virtual ~IExprOutputs() = default;
  // The amount of extra data attached so far to the NEX output of that file
  // name; false when there is no such output.
  virtual bool NexDataSize(const std::string& fileName, int32_t& size) = 0;
};

// Until the output table exists: no outputs.
class TDefaultExprOutputs final : public IExprOutputs {
 public:
  bool NexDataSize(const std::string&, int32_t&) override { return false; }
};

}  // namespace tevo
