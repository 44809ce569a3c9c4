// Statement processing: one pass over the source text. Takes the lexer's
// items statement by statement, names and binds labels, performs the
// assignments, skips block comments, follows INCLUDE and END, and sends every
// statement keyword to its handler. Each statement family is a class of its
// own (the encoder, the data directives, conditionals, loops, macros and
// procedures, structures, ...) that the dispatch forwards to; this class
// keeps the loop and the labels.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "asm/BlockStack.h"
#include "asm/StatementEnv.h"
#include "driver/Hooks.h"
#include "lexer/Parser.h"
#include "lexer/Tokens.h"
#include "output/Common.h"
#include "symbols/SymbolTable.h"

namespace tevo {

class MT19937;
class TImports;
class TMacros;
class TMiscDirectives;
class TOutputDirectives;
class TPredefinedSymbols;
struct TSnapRegs;
class TUserFunctions;
class TStatementTable;

// The peers the statement loop reaches beside the statement environment:
// the families whose run and pass resets it does or whose state a line
// carries, the option and register cells, and the context's own pass reset.
struct TStatementLoopPeers {
  const TStatementTable& Table;  // keyword -> handler
  TMacros& Macros;               // invocations, procedure scopes
  TMiscDirectives& Misc;         // TEVODATAFOLLOWS lists, breakpoints
  TUserFunctions& Functions;
  TImports& Imports;
  TPredefinedSymbols& Predefined;  // predefined symbols and OPTION declarations
  TSnapRegs& Snap;                 // ENT's start address
  const int32_t& MachineModel;
  MT19937& Random;                 // seeded at every pass
  TOutputDirectives& Outputs;      // the output directives' checks and records
  std::function<void()> BeginPass;  // counters, requests, include stack, output table
};

class VerOzu final : public IStatementProcessor, public ILexerLineState {
 public:
  VerOzu(const TStatementEnv& env, TStatementLoopPeers peers);
  // Enters this family's keywords in the statement dispatch table.
  void Register(TStatementTable& table);
  ~VerOzu() override;
  VerOzu(const VerOzu&) = delete;
  VerOzu& operator=(const VerOzu&) = delete;

  // --- IStatementProcessor ---
  // StartPass, then RunStatements.
  void AssemblePass(int sourceNumber) override;
  void BeforeFirstPass() override;
  void EndOfRun() override;

  // The two halves of a pass, apart so that a test can act between them:
  // the pass-start resets (the lexer then stands before the first item), and
  // the statement loop through every included text with the end-of-pass check.
  void StartPass(int sourceNumber);
  void RunStatements();

  // The stack the end-of-pass check and the resets use for a kind of block;
  // null for none. The alias stack is installed from the start.
  void SetBlockStack(TBlockKind kind, IBlockStack* stack);

  // The output directives' entry point (OutputOperands.cpp).
  void OutputDirective(TToken t);

  // --- Label state, for the handlers that use it ---
  pTRec PendingLabel() const { return pending_; }
  void ClearPendingLabel() { pending_ = nullptr; }
  // Binds the pending label to SegPC of the current segment and clears it.
  void BindPendingLabel();
  // --- ILexerLineState: state carried to the next line outside the lexer ---
  bool CarriesLineState() const override;

 private:
  // --- The loop (VerOzu.cpp) ---
  void StatementLoop();
  void Statement();
  bool ReturnFromInclude();
  void EndOfPassCheck();
  void ClearBlockStacks();
  void Identifier();
  static const char* MisusedAsName(std::string_view line, int32_t pos);
  void WarnTextAfterEnd();
  void ExplainFailure(const TRec* label, TToken keyword, const char* misnamed);
  void Character();
  void OuterScopeLabel();
  void GlobalLabel();
  void DeclarePending(const std::string& fullName);
  void Assignment(bool bEqu);
  void ComputedLabel(TToken kind, bool bNoPrefix);
  void BlockComment();
  void BracketExpression();

  // --- Keywords (Statements.cpp) ---
  void Keyword(TToken t);
  void Equ();
  void Defl();
  void AliasKeyword();
  void HashDefine();
  void NoEffect();
  void Strict();
  void Extended();
  void LabelDirective(TToken t);  // LABEL, VARIABLE

  // --- Directives whose semantics exist (Directives.cpp) ---
  void IncludeDirective();
  void OptionDeclaration(TToken t);
  void OptionSize();
  void OrgDirective();
  void EndDirective();
  void MachineDirective(TToken t);
  void EmulateSpectrum();
  void ZxNextMap();
  void StrictOrExtended(bool bStrict);



  class TAliasBlocks;

  TStatementEnv env_;
  TStatementLoopPeers p_;
  pTRec pending_ = nullptr;
  bool bColon_ = false;
  bool bLocal_ = false;
  bool bEndPassNow_ = false;  // "^^" beyond the outermost scope: no end-of-pass check
  int32_t loopDepth_ = 0;     // statement loops running (one, unless a statement runs one of its own)
  std::string name_;          // reused for label names
  std::string full_;          // reused for full label names
  IBlockStack* blocks_[kBlockKindCount] = {};
  std::unique_ptr<TAliasBlocks> aliasBlocks_;
};

}  // namespace tevo
