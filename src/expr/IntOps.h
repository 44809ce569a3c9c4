// The evaluator's operators on two integers (and on one), in one place: the
// evaluator applies them while it reads an expression, and the line replay
// applies them to an expression kept as a postfix program (asm/replay/Replay.h).
#pragma once
#include <cstdint>

#include "expr/ExpRes.h"

namespace tevo {

enum class TIntOp : uint8_t {
  Const,   // a number (or a value fixed for the line: $, DISP)
  Symbol,  // a label, constant or variable holding an integer
  Neg, Not, Inv,
  Add, Sub, Mul, Div, Mod,
  And, Or, Xor, Shl, Shr,
  Join,    // a ! b: (a << 8) + b
  Eq, Ne, Gt, Lt, Ge, Le,
};

inline int32_t ApplyIntUnary(TIntOp op, int32_t a) {
  switch (op) {
    case TIntOp::Neg: return IntNeg(a);
    case TIntOp::Not: return a == 0 ? 1 : 0;
    default: return WrapInt(~static_cast<uint32_t>(a));  // Inv
  }
}

// a op b into out; false (out unchanged) for a division by zero.
inline bool ApplyIntBinary(TIntOp op, int32_t a, int32_t b, int32_t& out) {
  const uint32_t x = static_cast<uint32_t>(a), y = static_cast<uint32_t>(b);
  switch (op) {
    case TIntOp::Add: out = IntAdd(a, b); return true;
    case TIntOp::Sub: out = IntSub(a, b); return true;
    case TIntOp::Mul: out = IntMul(a, b); return true;
    case TIntOp::Div:
    case TIntOp::Mod:
      if (b == 0) return false;
      if (a == INT32_MIN && b == -1) out = op == TIntOp::Div ? INT32_MIN : 0;  // the quotient wraps
      else out = op == TIntOp::Div ? a / b : a % b;
      return true;
    case TIntOp::And: out = WrapInt(x & y); return true;
    case TIntOp::Or: out = WrapInt(x | y); return true;
    case TIntOp::Xor: out = WrapInt(x ^ y); return true;
    case TIntOp::Shl: out = WrapInt(x << (y & 31u)); return true;
    case TIntOp::Shr: out = WrapInt(x >> (y & 31u)); return true;
    case TIntOp::Join: out = IntAdd(WrapInt(x << 8), b); return true;
    case TIntOp::Eq: out = a == b; return true;
    case TIntOp::Ne: out = a != b; return true;
    case TIntOp::Gt: out = a > b; return true;
    case TIntOp::Lt: out = a < b; return true;
    case TIntOp::Ge: out = a >= b; return true;
    case TIntOp::Le: out = a <= b; return true;
    default: return false;
  }
}

inline bool IsUnaryIntOp(TIntOp op) { return op == TIntOp::Neg || op == TIntOp::Not || op == TIntOp::Inv; }

}  // namespace tevo
