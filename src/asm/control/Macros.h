// Macros and procedures: MACRO definitions and their invocation name(args),
// MEND and mexit, PROC/"{" and PEND/ENDP/"}" with named and anonymous
// procedures, pexit, RETP and LOCAL. Owns the macro stack, the procedure
// scope stack and the scope counter that numbers expansions and anonymous
// procedures; the evaluator reads the scopes through IExprScopes and the
// lexer reads the active invocation's arguments through ILexerMacros.
//
// A body is replayed by moving the lexer to its saved position; an argument
// is never copied out of the invocation line: the lexer reads its text where
// it stands whenever the body names the parameter. Every expansion returns to
// the statement loop, so nesting depth is bounded by the stacks, not by the
// C++ call stack.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "asm/BlockStack.h"
#include "expr/ExprServices.h"
#include "lexer/Parser.h"
#include "lexer/Tokens.h"
#include "asm/StatementEnv.h"

namespace tevo {

class TLoops;
class TStatementTable;
class TUserFunctions;
class VerOzu;
struct TRec;

// One level of the procedure scope stack. The line and source of the PROC
// are kept for the report of a procedure left open at the end of the pass.
struct TAnonProcEntry {
  std::string PreviousPrefix;  // the ProcPrefix to restore when the level closes
  int32_t IndexNumber = 0;     // anonymous sub-procedures this level has opened
  int32_t Line = 0;
  int32_t Source = 0;
};
constexpr int kProcScopeStackSize = 255;

// One open macro invocation. The parameter slots keep their storage from one
// invocation to the next; ParamCount of them are in use.
struct TMacroStackEntry {
  TLexPos ReturnPos;                  // after the invocation's ")"
  TMacroParamList LocalParameterList; // the actual arguments
  int32_t ParamCount = 0;
  int32_t InvocationLine = 0;
  int32_t InvocationSrc = 0;
};
constexpr int kMacroStackSize = 250;

class TMacros final : public IBlockStack, public IExprScopes, public ILexerMacros {
 public:
  // statements holds the pending label a definition takes; loops the REPT
  // blocks a MEND may close; functions the user functions a statement calls.
  TMacros(const TStatementEnv& env, VerOzu& statements, TLoops& loops, TUserFunctions& functions);
  // Enters this family's keywords in the statement dispatch table.
  void Register(TStatementTable& table);
  ~TMacros() override;
  TMacros(const TMacros&) = delete;
  TMacros& operator=(const TMacros&) = delete;

  // Pass start: scope counter 0, the procedure scope stack empty.
  void BeginPass();
  // End of a run: the procedure scope stack released.
  void EndOfRun();

  // name(...) at statement level: a macro expansion or a user-function call.
  // The "(" is the pending item.
  void Invocation(const std::string& name);
  // MACRO, with the pending label as the macro's name.
  void Definition();
  // PROC and "{"; PEND, ENDP and "}".
  void Proc();
  void Pend();
  // MEND LOCAL RETP
  void Statement(TToken t);

  int32_t ScopeCounter = 0;  // numbering of macro expansions and outermost procedures

  // --- IExprScopes ---
  int32_t ProcDepth() const override { return procDepth_; }
  std::string_view PreviousPrefix(int32_t entry) const override;
  int32_t MacroDepth() const override { return depth_; }

  // --- ILexerMacros ---
  bool Expanding() const override { return MacroDepth() != 0; }
  std::span<const TMacroParam> InvocationParams(int32_t index) override;
  void ResetInvocations() override { DropInvocations(); }

  // --- IBlockStack: macro invocations, then procedures, still open ---
  void ReportOpen() override;
  void Clear() override { DropInvocations(); }

 private:
  // Macros.cpp
  void Expand(TRec& macro);
  bool ReadArguments(const TRec& macro, TMacroStackEntry& e);
  bool ReadOneArgument(TMacroParam& arg);
  void MissingDefinition();
  void ReadParameters(TRec& macro);
  void SkipBody();
  void Mend();
  bool ReptClosedByMend();
  void DropInvocations();
  void DefineExitLabel(const char* name, bool bInternal);
  void TakeStoreOrigin(int32_t source, int32_t line);
  void ReleaseStoreOrigin();

  // Procedures.cpp
  void CloseProc(bool bWarnFlow);
  void ReportOpenProcs();
  void Retp();
  void Local();
  void ClearProcStack();

  TStatementEnv env_;
  VerOzu& statements_;
  TLoops& loops_;
  TUserFunctions& functions_;
  std::unique_ptr<TMacroStackEntry[]> stack_;  // entries 1..depth_ are open
  int32_t depth_ = 0;
  bool bOwnOrigin_ = false;  // the outermost expansion set the cells' origin
  TAnonProcEntry procStack_[kProcScopeStackSize + 1];
  int32_t procDepth_ = 0;
  int32_t indexedDepth_ = 0;  // levels above this one have IndexNumber 0
  std::string name_;          // reused for the exit labels' full names
};

}  // namespace tevo
