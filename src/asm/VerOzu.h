// Statement processing: one pass over the source text. Takes the lexer's
// items statement by statement, names and binds labels, performs the
// assignments, skips block comments, follows INCLUDE and END, and sends every
// statement keyword to its handler. Handlers whose subsystem is not built yet
// report "I haven't implemented this yet, sorry :(" so nothing is silently
// accepted; each sits behind one named function for its subsystem to replace.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "driver/Hooks.h"
#include "expr/ExprServices.h"
#include "lexer/Tokens.h"
#include "output/Common.h"
#include "symbols/SymbolTable.h"

namespace tevo {

class TAssembler;

// One level of the procedure scope stack.
struct TAnonProcEntry {
  std::string PreviousPrefix;  // the ProcPrefix to restore when the level closes
  int32_t IndexNumber = 0;     // anonymous sub-procedures this level has opened
};
constexpr int kProcScopeStackSize = 255;

// A control-structure stack as the end-of-pass check sees it.
class IBlockStack {
 public:
  virtual ~IBlockStack() = default;
  // Reports error 255 for every open entry, innermost first, at the line where
  // it began, and removes the entries.
  virtual void ReportOpen() = 0;
  // Empties the stack and releases its saved positions (pass start, end of run).
  virtual void Clear() = 0;
};

// The stacks in the order the end-of-pass check visits them.
enum TBlockKind : uint8_t { bkRepeat, bkWhile, bkLoop, bkFor, bkIf, bkMacro, bkMalign, bkAlias, kBlockKindCount };

class VerOzu final : public IStatementProcessor, private IExprScopes {
 public:
  explicit VerOzu(TAssembler& ctx);
  ~VerOzu() override;
  VerOzu(const VerOzu&) = delete;
  VerOzu& operator=(const VerOzu&) = delete;

  // --- IStatementProcessor ---
  void AssemblePass(int sourceNumber) override;
  void BeforeFirstPass() override {}
  void EndOfRun() override;

  // The stack the end-of-pass check and the resets use for a kind of block;
  // null for none. The alias stack is installed from the start.
  void SetBlockStack(TBlockKind kind, IBlockStack* stack);

  // --- Label state, for the handlers that use it ---
  pTRec PendingLabel() const { return pending_; }
  void ClearPendingLabel() { pending_ = nullptr; }
  // Binds the pending label to SegPC of the current segment and clears it.
  void BindPendingLabel();

  // --- Procedure scope stack (PROC and PEND push and pop it) ---
  int32_t ProcLevels() const { return procDepth_; }
  TAnonProcEntry& ProcEntry(int32_t level) { return procStack_[level]; }
  // False (error 212 reported) when all 255 levels are open.
  bool PushProcScope(const std::string& previousPrefix);
  void PopProcScope();
  int32_t ScopeCounter = 0;  // numbering of anonymous procedures

 private:
  // --- The loop (VerOzu.cpp) ---
  void BeginPassState(int sourceNumber);
  void StatementLoop();
  void Statement();
  bool ReturnFromInclude();
  void EndOfPassCheck();
  void ClearBlockStacks();
  void Identifier();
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
  bool LabelKeyword(TToken t);  // the keywords that use the pending label themselves
  void Dispatch(TToken t);
  void NotBuilt();
  // Handlers of later subsystems; each reports 211 until built.
  void Invocation(const std::string& name);   // name(...): macro or user function
  void ProcStatement();                       // PROC and "{"
  void PendStatement();                       // PEND, ENDP and "}"
  void MacroDefinition();                     // MACRO
  void MacroStatement(TToken t);              // MEND LOCAL RETP
  void ConditionalStatement(TToken t);        // IF ELSE ... ENDSWITCH
  void LoopStatement(TToken t);               // LOOP LEND REPT REPEAT UNTIL WHILE WEND FOR NEXT FEND
  void StructureStatement(TToken t);          // STRUCT SEND SEGMENT ALIGN MALIGN MALIGNED
  void MiscDirective(TToken t);               // SETPREFIX PROFILE ZPUSH TEVO... (not SETRADIX, MULTIPASS)
  void ImportDirective(TToken t);             // IMPORT_BIN IMPORT_COMPARISON IMPORT_CPM IMPORT_HEX
  void FunctionDefinition();                  // FUNCTION
  void NexAttachment(TToken t);               // OUTPUT_NEX_DATA OUTPUT_NEX_SCREEN OUTPUT_NEX_PALETTE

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

  // --- Output directives (DirectivesOutput.cpp) ---
  void OutputDirective(TToken t);
  bool ReadText(std::string& s);              // a string operand, else error 201
  bool ReadFileName(std::string& s);          // likewise, and no NUL byte in it
  int32_t ReadNonNegative(const char* what);  // checked, goes on after the error
  bool Comma();                               // a required comma
  bool More();                                // an optional comma: taken when present
  bool ReadRange(std::string& name, int32_t& start, int32_t& length);
  void OutputSnapshot(TFileKind kind);
  void OutputTape(TFileKind kind);
  void OutputTapeAuto(TFileKind kind);
  void OutputTapeBlock();
  void OutputBin();
  void OutputDH();
  void OutputHex();
  void OutputUnitOrC(bool bC);
  void OutputListOrSym(bool bSym);
  void OutputMap();
  void OutputText();
  void OutputQuellix();
  void OutputNex();
  void TevoInvoke();
  void TevoFileOperation(TToken t);

  // --- IExprScopes ---
  int32_t ProcDepth() const override { return procDepth_; }
  std::string_view PreviousPrefix(int32_t entry) const override;
  int32_t MacroDepth() const override { return macroScopes_.MacroDepth(); }

  class TAliasBlocks;

  TAssembler& ctx_;
  pTRec pending_ = nullptr;
  bool bColon_ = false;
  bool bLocal_ = false;
  bool bEndPassNow_ = false;  // "^^" beyond the outermost scope: no end-of-pass check
  std::string name_;          // reused for label names
  std::string full_;          // reused for full label names
  TAnonProcEntry procStack_[kProcScopeStackSize + 1];
  int32_t procDepth_ = 0;
  IBlockStack* blocks_[kBlockKindCount] = {};
  std::unique_ptr<TAliasBlocks> aliasBlocks_;
  TDefaultExprScopes macroScopes_;
};

}  // namespace tevo
