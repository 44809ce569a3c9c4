// The operator levels of the evaluator and its entry points. Each level reads
// its left operand from the next higher level, then combines while one of its
// operators follows. Bitwise operators and comparisons swap places under
// zoLogicOperatorsHighPri, which is read each time a level is entered.
#include "expr/Evaluator.h"

#include <cstring>

#include "driver/Messages.h"
#include "lexer/Parser.h"
#include "platform/Process.h"
#include "symbols/Predefined.h"

namespace tevo {

namespace {

// Rounds to the nearest integer (ties to even) and clamps into 64 bits.
int64_t RoundToInt64(long double f) {
  const long double r = std::nearbyint(f);
  if (std::isnan(r)) return 0;
  // The limits are tested before the cast because converting an out-of-range float to an integer
  // is undefined. NaN fails both tests, so it has to be handled first.
  if (r >= 9223372036854775807.0L) return INT64_MAX;
  if (r <= -9223372036854775808.0L) return INT64_MIN;
  return static_cast<int64_t>(r);
}

// The shift runs on the unsigned value, so bits leaving the top are dropped: 0x01234567 gives
// 0x23456700.
int32_t Shl8(int32_t v) { return WrapInt(static_cast<uint32_t>(v) << 8); }

unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

// Letters a-z folded onto A-Z, then byte by byte; a prefix is smaller.
int CompareStrings(const std::string& a, const std::string& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // The cast to unsigned makes codes 128 to 255 sort after ASCII, whatever the sign of plain
    // char.
    const unsigned char x = Fold(static_cast<unsigned char>(a[i]));
    const unsigned char y = Fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

template <class T>
int Order(T a, T b) {
  // Two values that are neither less nor greater give 0, and that includes NaN, so a caller
  // comparing floats must test for NaN itself.
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Comparisons uses these values as indexes into its kOps table, so both must keep the same order.
enum TCmpOp { cmpEq, cmpNe, cmpGt, cmpLt, cmpGe, cmpLe };

// "left - right" for strings: the right string removed from the end of the
// left one when it matches there ("?" matches any character).
void StripSuffix(std::string& left, const std::string& right) {
  if (right.size() > left.size()) return;
  const size_t off = left.size() - right.size();
  for (size_t i = 0; i < right.size(); ++i)
    if (right[i] != '?' && right[i] != left[off + i]) return;
  left.resize(off);
}

}  // namespace

// Tells only whether a macro is active; nested macros still give 1.
int32_t TDefaultExprScopes::MacroDepth() const { return lexer_.pActiveMacro != 0 ? 1 : 0; }

namespace {
// All of the stack but a margin for the frames of one level and the error report.
ptrdiff_t StackBudget() {
  const uint64_t limit = platform::StackLimit();
  constexpr uint64_t kMargin = uint64_t{1} << 20;
  // Above 2 MiB the margin is a fixed 1 MiB, so 8 MiB leaves 7 MiB. Smaller stacks give half,
  // which keeps the subtraction from going below zero.
  return static_cast<ptrdiff_t>(limit > 2 * kMargin ? limit - kMargin : limit / 2);
}
}  // namespace

// random, runIndex and workDir are kept as references: they must outlive the evaluator, and later
// changes to them are seen here.
TEvaluator::TEvaluator(const TStatementEnv& env, MT19937& random, const int32_t& runIndex,
                       const std::string& workDir)
    : env_(env), random_(random), runIndex_(runIndex), workDir_(workDir), L(env.Lexer), stackBudget_(StackBudget()), defaultScopes_(env.Lexer) {}

TEvaluator::~TEvaluator() = default;

// ---- Helpers.

void TEvaluator::Peek() {
  L.Peek();
  // Inside parentheses an expression may run over several lines, so line ends are taken and
  // dropped. After an error this stops, so that the lines which follow are not swallowed.
  while (parenDepth_ > 0 && !bFailed_ && L.Item == I_EOL) {
    L.Take();
    L.Peek();
  }
}

// Tests the next item without taking it; the caller calls L.Take once it decides to use the
// operator. Inside parentheses the test may still pass over line ends.
bool TEvaluator::IsOp(char c) {
  Peek();
  return L.Item == I_Char && L.ITxt.size() == 1 && L.ITxt[0] == c;
}

bool TEvaluator::IsOp2(char c1, char c2) {
  Peek();
  return L.Item == I_Char && L.ITxt.size() == 2 && L.ITxt[0] == c1 && L.ITxt[1] == c2;
}

bool TEvaluator::IsTok(TToken t) {
  Peek();
  return L.Item == I_TokenN && L.ITokVal == t;
}

// Reports at once but does not unwind. Each caller has to return, and the levels test bFailed_
// after reading an operand, because the result may then be half built.
void TEvaluator::Fail(TErrorCode code) {
  bFailed_ = true;
  env_.Msg.Error(code);
}

// The depth limit, and a limit on the stack the nesting takes: frames are
// much larger in some builds (sanitizers, no optimisation), and the stack
// must never overflow, whatever the build.
bool TEvaluator::Enter() {
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  // The stack is taken to grow downwards, so the base minus the current frame is the space used
  // since the outermost evaluation began.
  if (depth_ >= kMaxDepth || (stackBase_ && stackBase_ - here > stackBudget_)) {
    Fail(ecOutOfResources);
    // depth_ has not been raised here, so a caller that gets false must not call Leave.
    return false;
  }
  ++depth_;
  return true;
}

bool TEvaluator::HighPriority() const { return env_.Options().Value(zoLogicOperatorsHighPri) != 0; }

// The integer operators (expr/IntOps.h, shared with the line replay).
// While a line is recorded for replay, each one applied is kept in the
// operand's program; anything else makes the value one the replay can only
// take as it was.
bool TEvaluator::IntBinary(TIntOp op, int32_t a, int32_t b, int32_t& out) {
  // The operator is recorded only once it has succeeded. The operands come by value, so out may be
  // the very field that supplied the left one, as in the calls that pass r.Int twice.
  if (!ApplyIntBinary(op, a, b, out)) return false;
  if (env_.Recorder().Recording()) env_.Recorder().ProgramOp(op);
  return true;
}

int32_t TEvaluator::IntUnary(TIntOp op, int32_t a) {
  if (env_.Recorder().Recording()) env_.Recorder().ProgramOp(op);
  return ApplyIntUnary(op, a);
}

void TEvaluator::EmitConst(int32_t v) {
  if (env_.Recorder().Recording()) env_.Recorder().ProgramConst(v);
}

void TEvaluator::NoProgram() {
  if (env_.Recorder().Recording()) env_.Recorder().ProgramInvalid();
}

// ---- Levels.

// Level 1: c ? a : b, both branches always evaluated.
void TEvaluator::Expression(TExpRes& r) {
  if (!Enter()) return;
  Peek();
  if (L.Item == I_Integer || L.Item == I_Ident) {
    // A lone number or name ends most operands: read the primary at once and
    // skip the levels when the item after it is none of their operators
    // (",", ")", end of line or source); otherwise the levels run with the
    // primary as their leftmost operand, exactly as if they had read it.
    Selection(r);
    if (bFailed_) {
      Leave();
      return;
    }
    Peek();
    if (L.Item == I_EOL || L.Item == I_Null ||
        (L.Item == I_Char && L.ITxt.size() == 1 && (L.ITxt[0] == ',' || L.ITxt[0] == ')'))) {
      // Depth 1 is the outermost expression; a lone operand in a branch of "?" or in a nested
      // evaluation is deeper and is not noted.
      if (depth_ == 1 && env_.Recorder().Recording()) env_.Recorder().NoteLoneOperand();
      Leave();
      return;
    }
    // The first descent through the levels ends in Unary, which takes this value instead of
    // reading. For 5 + 3 the 5 waits here, and Additive then finds the "+".
    pending_ = std::move(r);
    hasPending_ = true;
  }
  ByteJoin(r);
  if (!bFailed_ && IsOp('?')) {
    L.Take();
    NoProgram();
    // Only an integer can be a condition; a float or a string, even of one character, is a syntax
    // error.
    if (r.Sort != erInteger) {
      Fail(ecSyntax);
    } else {
      // The condition is saved first since r is overwritten below. Both branches go through
      // Expression, so a ? b : c ? d : e groups to the right, and an error in the branch not
      // chosen still fails the whole expression.
      const bool cond = r.Int != 0;
      TExpRes a, b;
      Expression(a);
      if (!bFailed_) {
        if (!IsOp(':')) {
          Fail(ecSyntax);
        } else {
          L.Take();
          Expression(b);
        }
      }
      r = cond ? std::move(a) : std::move(b);
    }
  }
  Leave();
}

// Level 2: a ! b is (a << 8) + b.
void TEvaluator::ByteJoin(TExpRes& r) {
  ComparisonOrBitwise(r);
  // Groups from the left: 1 ! 2 ! 3 is (258 << 8) + 3 = 66051. After a left operand that is no
  // integer, "!" is left unread.
  while (!bFailed_ && r.Sort == erInteger && IsOp('!')) {
    L.Take();
    TExpRes b;
    ComparisonOrBitwise(b);
    if (bFailed_) return;
    if (b.Sort == erInteger) {
      IntBinary(TIntOp::Join, r.Int, b.Int, r.Int);
    } else if (b.IsChar()) {
      r.Int = IntAdd(Shl8(r.Int), b.CharCode());
    } else if (b.Sort == erFloat) {
      // A float can't be the left side of a further join, so the level ends here.
      r = TExpRes::FloatValue(static_cast<long double>(Shl8(r.Int)) + b.Float);
      return;
    } else {
      Fail(ecTypeMismatch);
      return;
    }
  }
}

void TEvaluator::ComparisonOrBitwise(TExpRes& r) {
  // This level binds more loosely than "+", its counterpart BitwiseOrComparison more tightly than
  // shifts. With the option set, 2 + 2 = 4 compares the sum with 4; without it, it is read as 2 +
  // (2 = 4).
  if (HighPriority())
    Comparisons(r, &TEvaluator::Additive);
  else
    Bitwise(r, &TEvaluator::Additive, false);
}

void TEvaluator::BitwiseOrComparison(TExpRes& r) {
  if (HighPriority())
    Bitwise(r, &TEvaluator::Unary, true);
  else
    Comparisons(r, &TEvaluator::Unary);
}

void TEvaluator::Comparisons(TExpRes& r, TLevelFn next) {
  (this->*next)(r);
  // Chains group from the left, each result becoming the next left operand: 3.0 > 2.0 > 1 turns
  // into 1 > 1.
  for (;;) {
    if (bFailed_) return;
    Peek();
    if (L.Item != I_Char) return;
    TCmpOp op;
    // This refers to the lexer's own text, so the operator must be settled before L.Take moves on.
    const std::string& t = L.ITxt;
    if (t == "=" || t == "==") op = cmpEq;
    else if (t == "<>" || t == "!=") op = cmpNe;
    else if (t == ">") op = cmpGt;
    else if (t == "<") op = cmpLt;
    else if (t == ">=") op = cmpGe;
    else if (t == "<=") op = cmpLe;
    else return;
    if (r.Sort != erInteger && r.Sort != erFloat && r.Sort != erString) return;
    L.Take();
    TExpRes b;
    (this->*next)(b);
    if (bFailed_) return;
    int c = 0;
    bool unordered = false;
    // Strings compare only with strings. A single character does not stand for its code here, so
    // "A" = 65 is a type mismatch.
    if (r.Sort == erString || b.Sort == erString) {
      if (r.Sort != erString || b.Sort != erString) {
        Fail(ecTypeMismatch);
        return;
      }
      c = CompareStrings(r.Str, b.Str);
    } else if (b.Sort != erInteger && b.Sort != erFloat) {
      Fail(ecTypeMismatch);
      return;
    } else if (r.Sort == erInteger && b.Sort == erInteger) {
      // Indexed by TCmpOp, in the order of its declaration.
      static constexpr TIntOp kOps[] = {TIntOp::Eq, TIntOp::Ne, TIntOp::Gt, TIntOp::Lt, TIntOp::Ge, TIntOp::Le};
      int32_t v = 0;
      IntBinary(kOps[op], r.Int, b.Int, v);
      r = TExpRes::Integer(v);
      continue;
    } else if (r.Sort == erInteger) {
      // The float is rounded, not the integer widened: 2 = 2.4 holds, and so does 2 = 2.5, as ties
      // go to even. Using 64 bits keeps 5e9 above every 32-bit integer instead of wrapping it.
      c = Order<int64_t>(r.Int, RoundToInt64(b.Float));
    } else if (b.Sort == erInteger) {
      c = Order<int64_t>(RoundToInt64(r.Float), b.Int);
    } else {
      // Order gives 0 for NaN, which would read as equal. The flag makes every comparison false
      // except "not equal".
      unordered = std::isnan(r.Float) || std::isnan(b.Float);
      c = Order(r.Float, b.Float);
    }
    bool v = false;
    switch (op) {
      case cmpEq: v = !unordered && c == 0; break;
      case cmpNe: v = unordered || c != 0; break;
      case cmpGt: v = !unordered && c > 0; break;
      case cmpLt: v = !unordered && c < 0; break;
      case cmpGe: v = !unordered && c >= 0; break;
      case cmpLe: v = !unordered && c <= 0; break;
    }
    r = TExpRes::Integer(v ? 1 : 0);
  }
}

void TEvaluator::Bitwise(TExpRes& r, TLevelFn next, bool atSymbolIsOr) {
  (this->*next)(r);
  for (;;) {
    if (bFailed_) return;
    if (r.Sort != erInteger && !r.IsChar()) return;
    Peek();
    char op = 0;
    // The three operators share one priority and group from the left: 1 | 2 & 2 is (1 | 2) & 2 =
    // 2. Words and signs are interchangeable.
    if (L.Item == I_TokenN) {
      if (L.ITokVal == tAND) op = '&';
      else if (L.ITokVal == tOR) op = '|';
      else if (L.ITokVal == tXOR) op = '^';
    } else if (L.Item == I_Char && L.ITxt.size() == 1) {
      // "@" means OR only when this runs as the tighter level, and only after an integer;
      // otherwise it is left unread.
      const char c = L.ITxt[0];
      if (c == '&' || c == '|' || c == '^') op = c;
      else if (c == '@' && atSymbolIsOr && r.Sort == erInteger) op = '|';
    }
    if (op == 0) return;
    L.Take();
    TExpRes b;
    (this->*next)(b);
    if (bFailed_) return;
    if (b.Sort != erInteger && !b.IsChar()) {
      Fail(ecTypeMismatch);
      return;
    }
    // A one-character string takes part as its code: "a" & 0xDF is 97 & 223 = 65.
    const int32_t x = r.Sort == erInteger ? r.Int : r.CharCode();
    const int32_t y = b.Sort == erInteger ? b.Int : b.CharCode();
    int32_t v = 0;
    IntBinary(op == '&' ? TIntOp::And : op == '|' ? TIntOp::Or : TIntOp::Xor, x, y, v);
    r = TExpRes::Integer(v);
  }
}

void TEvaluator::Additive(TExpRes& r) {
  Multiplicative(r);
  for (;;) {
    // An error value (a STATIC not yet given a value) is no operand here:
    // the operator is left for the statement.
    if (bFailed_ || r.Sort == erError) return;
    bool plus;
    if (IsOp('+')) plus = true;
    else if (IsOp('-')) plus = false;
    else return;
    L.Take();
    TExpRes b;
    Multiplicative(b);
    if (bFailed_) return;
    // The kinds of both operands choose the operation. With numbers a one-character string counts
    // as its code, so "A" + 1 is 66, while "AB" + 1 falls through to the type mismatch.
    if (r.Sort == erInteger && (b.Sort == erInteger || b.IsChar())) {
      const int32_t y = b.Sort == erInteger ? b.Int : b.CharCode();
      IntBinary(plus ? TIntOp::Add : TIntOp::Sub, r.Int, y, r.Int);
    } else if ((r.Sort == erInteger || r.IsChar() || r.Sort == erFloat) && b.Sort == erFloat) {
      const long double x = r.Sort == erFloat ? r.Float : (r.Sort == erInteger ? r.Int : r.CharCode());
      r = TExpRes::FloatValue(plus ? x + b.Float : x - b.Float);
    } else if (r.Sort == erFloat && (b.Sort == erInteger || b.IsChar())) {
      const long double y = b.Sort == erInteger ? b.Int : b.CharCode();
      r.Float = plus ? r.Float + y : r.Float - y;
    } else if (r.IsChar() && b.Sort == erInteger) {
      r = TExpRes::Integer(plus ? IntAdd(r.CharCode(), b.Int) : IntSub(r.CharCode(), b.Int));
    } else if (r.Sort == erString && b.Sort == erString) {
      if (plus) {
        // The length is tested before appending, so an oversized string is never built.
        if (r.Str.size() + b.Str.size() > kMaxStringLength) {
          Fail(ecOutOfResources);
          r.Str = std::string();  // nothing of that size survives
          return;
        }
        r.Str += b.Str;
      } else if (r.IsChar() && b.IsChar()) {
        // Two single characters subtract as codes, "C" - "A" = 2, whereas "+" joins them. Longer
        // strings use the suffix rule.
        r = TExpRes::Integer(r.CharCode() - b.CharCode());
      } else {
        StripSuffix(r.Str, b.Str);
      }
    } else {
      Fail(ecTypeMismatch);
      return;
    }
  }
}

void TEvaluator::Multiplicative(TExpRes& r) {
  Shift(r);
  for (;;) {
    if (bFailed_) return;
    Peek();
    char op = 0;
    if (L.Item == I_Char && L.ITxt.size() == 1 && (L.ITxt[0] == '*' || L.ITxt[0] == '/' || L.ITxt[0] == '%'))
      op = L.ITxt[0];
    else if (L.Item == I_TokenN && L.ITokVal == tMOD)
      op = '%';
    if (op == 0) return;
    // Left kinds that end the level without taking the operator.
    if (r.Sort == erError) return;
    // After any string, even of one character, "/" and MOD are not taken; only "*" is.
    if (r.Sort == erString && op != '*') return;
    if (r.Sort == erFloat && op == '%') return;
    L.Take();
    TExpRes b;
    Shift(b);
    if (bFailed_) return;
    if (b.Sort == erError || (b.Sort == erString && !b.IsChar())) {
      Fail(ecTypeMismatch);
      return;
    }
    if (r.Sort == erString) {  // "*" only
      // A character can be multiplied by a number but not by another character: "A" * 2 is 130,
      // "A" * "B" a type mismatch.
      if (!r.IsChar() || b.Sort == erString) {
        Fail(ecTypeMismatch);
        return;
      }
      if (b.Sort == erInteger)
        r = TExpRes::Integer(IntMul(r.CharCode(), b.Int));
      else
        r = TExpRes::FloatValue(r.CharCode() * b.Float);
      continue;
    }
    const bool rightFloat = b.Sort == erFloat;
    // A float on the right gives 0 here only as a filler; rightFloat keeps it from being used.
    const int32_t yi = b.Sort == erInteger ? b.Int : (b.IsChar() ? b.CharCode() : 0);
    const bool zero = rightFloat ? b.Float == 0.0L : yi == 0;
    if (r.Sort == erInteger && !rightFloat) {
      const TIntOp iop = op == '*' ? TIntOp::Mul : op == '/' ? TIntOp::Div : TIntOp::Mod;
      // False means a zero divisor, for "/" and for MOD alike.
      if (!IntBinary(iop, r.Int, yi, r.Int)) {
        Fail(ecDivideByZero);
        return;
      }
      continue;
    }
    if (r.Sort == erInteger && op == '%') {  // by a float
      Fail(ecTypeMismatch);
      return;
    }
    const long double x = r.Sort == erInteger ? static_cast<long double>(r.Int) : r.Float;
    const long double y = rightFloat ? b.Float : static_cast<long double>(yi);
    if (op == '/' && zero) {
      r = TExpRes::FloatValue(x);
      Fail(ecDivideByZero);
      return;
    }
    // Only "*" and "/" get this far: MOD after a float ended the level earlier, and an integer MOD
    // a float was rejected above.
    r = TExpRes::FloatValue(op == '*' ? x * y : x / y);
  }
}

void TEvaluator::Shift(TExpRes& r) {
  BitwiseOrComparison(r);
  for (;;) {
    // Shifts bind tighter than "*" and "+": 3 + 1 << 2 is 3 + 4 = 7. They need an integer on the
    // left.
    if (bFailed_ || r.Sort != erInteger) return;
    bool left;
    if (IsOp2('<', '<') || IsTok(tSHL)) left = true;
    else if (IsOp2('>', '>') || IsTok(tSHR)) left = false;
    else return;
    L.Take();
    TExpRes b;
    BitwiseOrComparison(b);
    if (bFailed_) return;
    int32_t count;
    if (b.Sort == erInteger) count = b.Int;
    else if (b.IsChar()) count = b.CharCode();
    else if (b.Sort == erFloat) count = RoundToInt32(b.Float);
    else {
      Fail(ecTypeMismatch);
      return;
    }
    IntBinary(left ? TIntOp::Shl : TIntOp::Shr, r.Int, count, r.Int);
  }
}

void TEvaluator::Unary(TExpRes& r) {
  // This must come before Peek. The lexer already stands after the primary, and in 5 - 3 the "-"
  // would otherwise be taken as a sign.
  if (hasPending_) {  // the primary Expression has already read
    hasPending_ = false;
    r = std::move(pending_);
    return;
  }
  Peek();
  char op = 0;
  if (L.Item == I_Char && L.ITxt.size() == 1 && (L.ITxt[0] == '-' || L.ITxt[0] == '+' || L.ITxt[0] == '!'))
    op = L.ITxt[0];
  else if (L.Item == I_TokenN && L.ITokVal == tNOT)
    op = '!';
  else if ((L.Item == I_TokenN && L.ITokVal == tINV) || L.IsChar('~'))
    op = '~';  // "~" is the complement of most other assemblers: INV
  if (op == 0) {
    Selection(r);
    return;
  }
  // Each prefix operator recurses once, so a long run of them is held by the same limit as nested
  // expressions.
  if (!Enter()) return;
  L.Take();
  // The inner operand is finished first, selection included, so -x[0] negates the selected byte.
  // Leave runs before the failure test to keep depth_ balanced.
  Unary(r);
  Leave();
  if (bFailed_) return;
  switch (op) {
    case '-':
    case '+':
      if (r.Sort == erInteger) {
        if (op == '-') r.Int = IntUnary(TIntOp::Neg, r.Int);
      } else if (r.IsChar()) {
        // The code is between 0 and 255, so negating it can't overflow.
        const int32_t c = r.CharCode();
        r = TExpRes::Integer(op == '-' ? -c : c);
      } else if (r.Sort == erFloat) {
        if (op == '-') r.Float = -r.Float;
      } else {
        Fail(ecTypeMismatch);
      }
      break;
    case '!':
      if (r.Sort == erInteger) r.Int = IntUnary(TIntOp::Not, r.Int);
      else if (r.Sort == erFloat) r = TExpRes::Integer(r.Float == 0.0L ? 1 : 0);
      else Fail(ecTypeMismatch);
      break;
    default:  // INV
      if (r.Sort == erInteger) r.Int = IntUnary(TIntOp::Inv, r.Int);
      else Fail(ecTypeMismatch);
      break;
  }
}

// Level 9: one [i] or [i..j] after a primary.
void TEvaluator::Selection(TExpRes& r) {
  Primary(r);
  // Only one selection is read; a second "[" is left for the caller.
  if (bFailed_ || !IsOp('[')) return;
  L.Take();
  NoProgram();
  // The nested reader keeps the index from clearing SMCLabel or resetting the failure and depth
  // state of the expression around it.
  const int32_t i = NestedInteger();
  if (bFailed_) return;
  int32_t j = i;
  bool range = false;
  if (IsOp2('.', '.')) {
    L.Take();
    range = true;
    j = NestedInteger();
    if (bFailed_) return;
  }
  if (!IsOp(']')) {
    Fail(ecSyntax);
    return;
  }
  L.Take();
  if (r.Sort == erString) {
    const int64_t base = env_.Options().Value(zoStringIndexFromZero) != 0 ? 0 : 1;
    // The count is fixed before the start is clamped, so a start in front of the string does not
    // shorten the result: with indexes from 1, "HELLO"[0..2] is "HEL". 64 bits keep extreme bounds
    // from overflowing.
    const int64_t count = int64_t{j} - i + 1;
    int64_t start = int64_t{i} - base;
    if (start < 0) start = 0;
    const int64_t len = static_cast<int64_t>(r.Str.size());
    if (count <= 0 || start >= len) {
      r.Str.clear();
    } else {
      // A range past the end is cut to what is there: with indexes from 1, "HELLO"[4..9] is "LO".
      const int64_t n = count < len - start ? count : len - start;
      r.Str = r.Str.substr(static_cast<size_t>(start), static_cast<size_t>(n));
    }
    return;
  }
  // Numbers take a single index, never a range.
  if (range || (r.Sort != erInteger && r.Sort != erFloat)) {
    Fail(ecSyntax);
    return;
  }
  uint32_t bits;
  if (r.Sort == erInteger) {
    bits = static_cast<uint32_t>(r.Int);
  } else {
    // Bytes of a float are those of its 32-bit form: 1.0 is 0x3F800000, so [3] gives 63 and [2]
    // gives 128.
    const float f = static_cast<float>(r.Float);
    std::memcpy(&bits, &f, sizeof bits);
  }
  // Index 0 is the lowest byte, whatever the string option says: 0x12345678[1] is 0x56. An index
  // outside 0 to 3 gives 0 without an error.
  r = TExpRes::Integer(i >= 0 && i <= 3 ? static_cast<int32_t>((bits >> (8 * i)) & 0xFF) : 0);
}

// ---- Entry points.

TExpRes TEvaluator::EvalExpression() {
  // Only the outermost evaluation resets the state. Nested ones carry on with the same depth,
  // stack base and failure flag, so the limits cover the nesting as a whole.
  const bool outermost = operandDepth_ == 0;
  if (outermost) {
    bFailed_ = false;
    depth_ = 0;
    parenDepth_ = 0;
    stackBase_ = static_cast<const char*>(__builtin_frame_address(0));
    if (env_.Recorder().Recording()) env_.Recorder().BeginProgram();
  }
  ++operandDepth_;
  TExpRes r;
  Expression(r);
  --operandDepth_;
  if (outermost && env_.Recorder().Recording()) env_.Recorder().EndProgram(r, bFailed_);
  return r;
}

TExpRes TEvaluator::EvalOperand() {
  if (operandDepth_ == 0) {
    // The reset must come before IsOp, because Peek consults parenDepth_ and bFailed_.
    bFailed_ = false;
    depth_ = 0;
    parenDepth_ = 0;
    stackBase_ = static_cast<const char*>(__builtin_frame_address(0));
    SMCLabel.clear();
    if (IsOp('[')) {
      // Counts the prefix as an open operand, so that evaluations made while reading it don't
      // clear SMCLabel.
      ++operandDepth_;
      const bool ok = ReadSMCPrefix();
      --operandDepth_;
      if (!ok) return TExpRes{};
    }
  }
  return EvalExpression();
}

int32_t TEvaluator::ToInteger(const TExpRes& r) {
  switch (r.Sort) {
    case erInteger: return r.Int;
    case erString:
      if (r.IsChar()) return r.CharCode();
      Fail(ecSyntax);
      return 0;
    // Rounds and then wraps rather than failing: 7.5 gives 8, and 4294967297.0 gives 1.
    case erFloat: return RoundToInt32(r.Float);
    default: Fail(ecIntegerExpected); return 0;
  }
}

int32_t TEvaluator::EvalInteger() {
  const TExpRes r = EvalOperand();
  return ToInteger(r);
}

int32_t TEvaluator::NestedInteger() {
  ++operandDepth_;
  const int32_t v = EvalInteger();
  --operandDepth_;
  return v;
}

std::string TEvaluator::NestedString() {
  ++operandDepth_;
  std::string s = EvalString();
  --operandDepth_;
  return s;
}

int32_t TEvaluator::Ranged(int32_t lo, int32_t hi) {
  const int32_t v = EvalInteger();
  if (v < lo || v > hi) {
    Fail(ecRange);
    // Every range used in this file contains 0, so the substitute value fits whatever the caller
    // encodes.
    return 0;
  }
  return v;
}

int32_t TEvaluator::TryRanged(int32_t lo, int32_t hi, bool& outOfRange) {
  const int32_t v = EvalInteger();
  outOfRange = v < lo || v > hi;
  return outOfRange ? 0 : v;
}

// Accepts a byte written either signed or unsigned, so -1 and 255 both pass.
int32_t TEvaluator::EvalByte() { return Ranged(-128, 255); }
int32_t TEvaluator::EvalSignedByte() { return Ranged(-128, 127); }
int32_t TEvaluator::EvalUnsignedByte() { return Ranged(0, 255); }
int32_t TEvaluator::EvalWord() { return Ranged(-32768, 65535); }
int32_t TEvaluator::EvalBitNumber() { return Ranged(0, 7); }
bool TEvaluator::EvalBoolean() { return EvalInteger() != 0; }
int32_t TEvaluator::TrySignedByte(bool& outOfRange) { return TryRanged(-128, 127, outOfRange); }
// The limits are those of a signed byte with the sign turned: 128 is allowed because its negative,
// -128, fits, while -128 is not.
int32_t TEvaluator::TryNegatedDisplacement(bool& outOfRange) { return TryRanged(-127, 128, outOfRange); }
int32_t TEvaluator::TryWord(bool& outOfRange) { return TryRanged(-32768, 65535, outOfRange); }

std::string TEvaluator::EvalString() {
  TExpRes r = EvalOperand();
  // Nothing is converted to a string; a number here is a syntax error.
  if (r.Sort != erString) {
    Fail(ecSyntax);
    return std::string();
  }
  return std::move(r.Str);
}

long double TEvaluator::EvalFloat() {
  const TExpRes r = EvalOperand();
  if (r.Sort == erFloat) return r.Float;
  // Integers widen exactly. A one-character string is refused here, although ToInteger accepts it.
  if (r.Sort == erInteger) return r.Int;
  Fail(ecSyntax);
  return 0.0L;
}

bool TEvaluator::PasteExpression(std::string& text) {
  // A paste may interrupt an expression inside parentheses; its own text is one line.
  const int32_t parens = parenDepth_;
  // With the count at zero, Peek stops at the end of the line. The outer count is put back before
  // the result is looked at, so it is restored for any kind of value.
  parenDepth_ = 0;
  TExpRes r = EvalExpression();
  parenDepth_ = parens;
  if (r.Sort != erString) return false;
  text = std::move(r.Str);
  return true;
}

// ---- Readers that return their failure.

std::optional<TExpRes> TEvaluator::ReadExpression() {
  // The count of reports decides, not the value, since 0 or an empty string is also a proper
  // result.
  const int32_t mark = env_.Msg.ReportCount();
  TExpRes v = EvalExpression();
  if (env_.Msg.ReportCount() != mark) return std::nullopt;
  return v;
}

std::optional<int32_t> TEvaluator::ReadInteger() {
  const int32_t mark = env_.Msg.ReportCount();
  const int32_t v = EvalInteger();
  if (env_.Msg.ReportCount() != mark) return std::nullopt;
  return v;
}

std::optional<std::string> TEvaluator::ReadString() {
  const int32_t mark = env_.Msg.ReportCount();
  std::string v = EvalString();
  if (env_.Msg.ReportCount() != mark) return std::nullopt;
  return v;
}

// ---- Value stack.

bool TEvaluator::PushValue(const TExpRes& v) {
  // Entries 0 to stackCount_ - 1 are in use, so a count equal to the size means full and nothing
  // is stored.
  if (stackCount_ >= kValueStackSize) {
    Fail(ecOutOfStack);
    return false;
  }
  stack_[stackCount_++] = v;
  return true;
}

void TEvaluator::BeginPass() {
  // Resetting the entries, not just the count, lets go of the strings they hold.
  for (int i = 0; i < stackCount_; ++i) stack_[i] = TExpRes{};
  stackCount_ = 0;
}

}  // namespace tevo
