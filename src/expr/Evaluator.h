// The expression evaluator: a recursive-descent parser over the lexer's items
// that computes typed values as it reads, with no tree. These entry points are
// what every statement handler uses to read its operands.
#pragma once
#include <cstdint>
#include <string>

#include "expr/ExpRes.h"

namespace tevo {

class TAssembler;

class TEvaluator {
 public:
  explicit TEvaluator(TAssembler& ctx);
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

  // SMC label name set by the prefix of the last operand; empty when none.
  std::string SMCLabel;
};

}  // namespace tevo
