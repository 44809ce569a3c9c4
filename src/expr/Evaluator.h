// The expression evaluator: a recursive-descent parser over the lexer's items
// that computes typed values as it reads, with no tree. These entry points are
// what every statement handler uses to read its operands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "asm/StatementEnv.h"
#include "driver/ErrorCodes.h"
#include "expr/ExpRes.h"
#include "expr/ExprServices.h"
#include "expr/IntOps.h"
#include "lexer/Tokens.h"
#include "symbols/SymbolTable.h"

namespace tevo {

class MT19937;

class TLexer;

class TEvaluator {
 public:
  // random feeds RND; runIndex and workDir are what the built-ins report
  // of the run and resolve file names against.
  TEvaluator(const TStatementEnv& env, MT19937& random, const int32_t& runIndex, const std::string& workDir);
  ~TEvaluator();
  TEvaluator(const TEvaluator&) = delete;
  TEvaluator& operator=(const TEvaluator&) = delete;

  // One full expression from the conditional level down.
  TExpRes EvalExpression();
  // Clears the SMC label name (unless nested in another operand), reads an
  // optional SMC label prefix, then EvalExpression.
  TExpRes EvalOperand();

  // Integer conversions and range-checked forms; out of range gives "Range Error" and 0.
  int32_t EvalInteger();
  int32_t EvalByte();          // -128..255
  int32_t EvalSignedByte();    // -128..127
  int32_t EvalUnsignedByte();  // 0..255
  int32_t EvalWord();          // -32768..65535
  int32_t EvalBitNumber();     // 0..7
  bool EvalBoolean();
  // Silent forms: out of range sets the flag and gives 0.
  int32_t TrySignedByte(bool& outOfRange);            // -128..127
  int32_t TryNegatedDisplacement(bool& outOfRange);   // -127..128
  int32_t TryWord(bool& outOfRange);                  // -32768..65535
  std::string EvalString();
  long double EvalFloat();

  // The same readers with the failure in the return value (the rule in
  // driver/ErrorCodes.h): empty when reading the operand reported an error.
  std::optional<TExpRes> ReadExpression();
  std::optional<int32_t> ReadInteger();
  std::optional<std::string> ReadString();

  // SMC label name set by the prefix of the last operand; empty when none.
  std::string SMCLabel;

  // The keyword paste after "\\": evaluates an expression; true with its text
  // when the value is a string.
  bool PasteExpression(std::string& text);

  // ---- Value stack of ZPUSH and ZPOP (256 entries).
  static constexpr int kValueStackSize = 256;
  // Pushes a value; a full stack reports "Out of stack resource".
  bool PushValue(const TExpRes& v);  // false (and the error reported) when the stack is full
  int32_t ValueStackCount() const { return stackCount_; }

  // Pass start: the value stack is emptied.
  void BeginPass();

  // ---- Services of later subsystems; null restores the default.
  void SetScopes(IExprScopes* s) { scopes_ = s ? s : &defaultScopes_; }
  void SetFunctions(IExprFunctions* f) { functions_ = f ? f : &defaultFunctions_; }
  void SetOutputs(IExprOutputs* o) { outputs_ = o ? o : &defaultOutputs_; }

  // Nesting limit of parentheses and unary operators; deeper input is
  // "Ran out of resources - endless loop?".
  static constexpr int kMaxDepth = 500;
  // The longest string value: far above any real use, it keeps an expression
  // that doubles a string again and again from taking all memory (error 212).
  static constexpr size_t kMaxStringLength = size_t{16} << 20;

 private:
  // Operator levels, lowest priority first (Evaluator.cpp).
  using TLevelFn = void (TEvaluator::*)(TExpRes&);
  void Expression(TExpRes& r);  // conditional
  void ByteJoin(TExpRes& r);
  void ComparisonOrBitwise(TExpRes& r);
  void Additive(TExpRes& r);
  void Multiplicative(TExpRes& r);
  void Shift(TExpRes& r);
  void BitwiseOrComparison(TExpRes& r);
  void Unary(TExpRes& r);
  void Comparisons(TExpRes& r, TLevelFn next);
  void Bitwise(TExpRes& r, TLevelFn next, bool atSymbolIsOr);
  void Selection(TExpRes& r);
  bool HighPriority() const;

  // Primaries and symbol references (Primary.cpp).
  void Primary(TExpRes& r);
  void Parenthesised(TExpRes& r);
  bool ReadNameParts(std::string& name);  // "." name parts after the first
  void SymbolReference(TExpRes& r, bool atForm);
  void ScopeReference(TExpRes& r);
  void GlobalReference(TExpRes& r);
  void ComputedReference(TExpRes& r, bool withPrefix);
  bool ReadComputedName(std::string& name);
  pTRec LookUp(std::string_view name);  // under the current label prefix
  // hash: the name's hash when the caller has it (NameHash(name)), or null.
  pTRec LookUp(std::string_view name, std::string_view prefix, const uint32_t* hash = nullptr);
  void YieldSymbol(TExpRes& r, pTRec p, std::string_view name, bool plainForm);
  void Undefined(std::string_view name, bool suggest);
  bool ReadSMCPrefix();
  bool CountScopeMarks(int32_t& n);

  // Built-in functions (Builtins.cpp). True when the keyword is one.
  bool Builtin(TExpRes& r, TToken t);
  bool OpenArgs();                 // "(" follows: taken
  bool CloseArgs();                // ")" expected
  bool ParenArg(TExpRes& r);       // "(" expression ")"
  bool ParenInteger(int32_t& v);   // "(" integer ")"
  bool ParenString(std::string& s);
  bool BareOrParenInteger(int32_t& v);
  bool TwoIntegers(int32_t& a, int32_t& b);
  void MathFunction(TExpRes& r, TToken t);
  void NumericFunction(TExpRes& r, TToken t);
  void DefinedFunction(TExpRes& r, bool enabled);
  void KeyFunction(TExpRes& r, TToken t);
  void BitmapFunction(TExpRes& r, bool inverted);
  void FileLength(TExpRes& r);

  // The operand's program for the line replay (Evaluator.cpp).
  bool IntBinary(TIntOp op, int32_t a, int32_t b, int32_t& out);  // false: division by zero
  int32_t IntUnary(TIntOp op, int32_t a);
  void EmitConst(int32_t v);
  void NoProgram();

  // Helpers.
  void Peek();
  bool IsOp(char c);
  bool IsOp2(char c1, char c2);
  bool IsTok(TToken t);
  void Fail(TErrorCode code);
  bool Enter();
  void Leave() { --depth_; }
  int32_t ToInteger(const TExpRes& r);
  int32_t NestedInteger();
  std::string NestedString();
  int32_t Ranged(int32_t lo, int32_t hi);
  int32_t TryRanged(int32_t lo, int32_t hi, bool& outOfRange);

  TStatementEnv env_;
  MT19937& random_;
  const int32_t& runIndex_;
  const std::string& workDir_;
  TLexer& L;
  int32_t depth_ = 0;         // nesting of parentheses and unary operators
  int32_t parenDepth_ = 0;    // open parentheses: end-of-line items are passed over
  const char* stackBase_ = nullptr;  // the stack where the outermost evaluation began
  ptrdiff_t stackBudget_ = 0;         // how far below it nesting may go
  int32_t operandDepth_ = 0;  // evaluations open: only the outermost sets the SMC label
  bool bFailed_ = false;      // an error was reported in the current evaluation (the rule in driver/ErrorCodes.h)
  std::string nameBuf_;       // the name of a plain reference (kept to avoid allocation)
  std::string prefixBuf_;     // the label prefix that name was read under, inside a macro argument
  TExpRes pending_;           // a primary read ahead by Expression for the levels
  bool hasPending_ = false;
  TExpRes stack_[kValueStackSize];
  int32_t stackCount_ = 0;
  TDefaultExprScopes defaultScopes_;
  TDefaultExprFunctions defaultFunctions_;
  TDefaultExprOutputs defaultOutputs_;
  IExprScopes* scopes_ = &defaultScopes_;
  IExprFunctions* functions_ = &defaultFunctions_;
  IExprOutputs* outputs_ = &defaultOutputs_;
};

}  // namespace tevo
