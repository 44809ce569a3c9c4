// The built-in functions of the expression language: keywords that stand as
// operands. Mathematical functions work in extended precision and yield
// integer 0 when the computation fails; arguments in parentheses are full
// expressions; most functions without their "(" yield 0 and leave the items.
#include <cmath>
#include <sys/stat.h>

#include <cstdio>

#include "asm/image/Machine.h"
#include "driver/PassState.h"
#include "expr/Evaluator.h"
#include "expr/MT19937.h"
#include "expr/TextFunctions.h"
#include "lexer/Parser.h"
#include "platform/Paths.h"
#include "symbols/SymbolTable.h"

namespace tevo {

// Evaluates the built-in functions. Builtin takes the keyword, reads the arguments through helpers
// such as ParenArg and TwoIntegers, and stores the value in r. Its return value only says whether
// the token was a built-in; errors travel through Fail and bFailed_. On many early exits r is left
// untouched, so the caller's starting value becomes the result. Arguments are full expressions, so
// these functions nest.
bool TEvaluator::ParenArg(TExpRes& r) {
  if (!OpenArgs()) return false;
  Expression(r);
  return CloseArgs();
}

bool TEvaluator::ParenInteger(int32_t& v) {
  v = 0;
  if (!OpenArgs()) return false;
  v = NestedInteger();
  return CloseArgs();
}

bool TEvaluator::ParenString(std::string& s) {
  if (!OpenArgs()) return false;
  s = NestedString();
  return CloseArgs();
}

bool TEvaluator::TwoIntegers(int32_t& a, int32_t& b) {
  a = b = 0;
  if (!OpenArgs()) return false;
  a = NestedInteger();
  // After a failed first argument the comma is not looked for, so no second error is raised on top
  // of the first. CloseArgs still runs to match OpenArgs.
  if (!bFailed_) {
    if (IsOp(',')) {
      L.Take();
      b = NestedInteger();
    } else {
      Fail(ecSyntax);
    }
  }
  return CloseArgs();
}

// LOW x, LOW (x): a whole expression, or a parenthesised one after which the
// surrounding operators apply.
bool TEvaluator::BareOrParenInteger(int32_t& v) {
  TExpRes a;
  // The parenthesis limits the reach: LOW (255)+1 is 255+1 = 256, while LOW 255+1 takes the whole
  // sum 256 and gives 0.
  if (IsOp('(')) {
    if (!ParenArg(a)) return false;
  } else {
    // Expression returns nothing, so failure shows only in bFailed_.
    Expression(a);
    if (bFailed_) return false;
  }
  v = ToInteger(a);
  return !bFailed_;
}

// Stricter than NumericFunction: a missing "(" is a syntax error here, not a silent 0. Integers
// and floats are accepted, strings are not.
void TEvaluator::MathFunction(TExpRes& r, TToken t) {
  TExpRes a;
  if (!IsOp('(')) {
    Fail(ecSyntax);
    return;
  }
  if (!ParenArg(a)) return;
  if (a.Sort != erInteger && a.Sort != erFloat) {
    Fail(ecSyntax);
    return;
  }
  const long double x = a.Sort == erInteger ? static_cast<long double>(a.Int) : a.Float;
  long double y = 0;
  switch (t) {
    case tSIN: y = std::sin(x); break;
    case tCOS: y = std::cos(x); break;
    case tTAN: y = std::tan(x); break;
    case tASIN: y = std::asin(x); break;
    case tACOS: y = std::acos(x); break;
    case tATAN: y = std::atan(x); break;
    // LOG is base 10 and LN is the natural logarithm: LOG(1000) is 3.
    case tLOG: y = std::log10(x); break;
    case tLN: y = std::log(x); break;
    case tEXP: y = std::exp(x); break;
    // Only SQRT arrives here, as Builtin sends no other token without a case above.
    default: y = std::sqrt(x); break;
  }
  // SQRT(-1) gives NaN and LN(0) minus infinity; neither is finite, so both end as the default
  // result without an error.
  r = std::isfinite(y) ? TExpRes::FloatValue(y) : TExpRes{};
}

void TEvaluator::NumericFunction(TExpRes& r, TToken t) {
  TExpRes a;
  if (!IsOp('(')) return;  // 0, the items are left to the statement
  if (!ParenArg(a)) return;
  if (a.Sort != erInteger && a.Sort != erFloat) {
    Fail(ecSyntax);
    return;
  }
  const bool isInt = a.Sort == erInteger;
  const long double x = isInt ? static_cast<long double>(a.Int) : a.Float;
  switch (t) {
    case tABS:
      // ABS keeps the sort of its argument. The negation goes through IntNeg because a plain minus
      // on -2147483648 would overflow, which C++ leaves undefined.
      if (isInt) r = TExpRes::Integer(a.Int < 0 ? IntNeg(a.Int) : a.Int);
      else r = TExpRes::FloatValue(std::fabs(x));
      break;
    case tROUND:
      if (isInt) {
        r = TExpRes::Integer(a.Int);
      } else {
        // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
        // 4.
        const long double n = std::nearbyint(x);
        // The upper bound is strict because 2^63 itself does not fit 64 bits. NaN fails both
        // comparisons and so yields 0 as well.
        const bool inRange = n >= -9223372036854775808.0L && n < 9223372036854775808.0L;
        r = TExpRes::Integer(inRange ? RoundToInt32(n) : 0);
      }
      break;
    case tFLT: r = TExpRes::FloatValue(x); break;
    // INT cuts toward zero and stays a float: -2.7 gives -2.0, and FRAC of it gives -0.7.
    case tINT: r = TExpRes::FloatValue(std::trunc(x)); break;
    default: r = TExpRes::FloatValue(x - std::trunc(x)); break;  // FRAC
  }
}

// DEF name / ENABLED name, optionally in parentheses; never counted as a reference.
void TEvaluator::DefinedFunction(TExpRes& r, bool enabled) {
  const bool paren = OpenArgs();
  Peek();
  if (L.Item != I_Ident) {
    Fail(ecSyntax);
    // This exit skips CloseArgs, so the level opened above is taken back by hand.
    if (paren) --parenDepth_;
    return;
  }
  std::string name = L.ITxt;
  L.Take();
  bool ok = ReadNameParts(name);
  // CloseArgs stands first in the condition so that it runs even when the name was bad.
  if (paren) ok = CloseArgs() && ok;
  if (!ok) return;
  pTRec p = env_.Symbols.Find(name, false);
  // An entry can exist and still be undefined, so finding one is not enough for DEF.
  bool v = p && p->Mode != T_Undef;
  // ENABLED asks for more than DEF: an address or number must be nonzero and a string must have
  // characters. A symbol of another mode gives 1 for DEF but 0 for ENABLED.
  if (v && enabled) {
    switch (p->Mode) {
      case T_Addr: v = p->Val.Int != 0; break;
      case T_VarVal:
      case T_FixedVal:
        switch (p->Val.Sort) {
          case erInteger: v = p->Val.Int != 0; break;
          case erFloat: v = p->Val.Float != 0.0L; break;
          case erString: v = !p->Val.Str.empty(); break;
          default: v = false; break;
        }
        break;
      default: v = false; break;
    }
  }
  r = TExpRes::Integer(v ? 1 : 0);
}

void TEvaluator::KeyFunction(TExpRes& r, TToken t) {
  TExpRes a;
  if (!IsOp('(')) return;
  if (!ParenArg(a)) return;
  std::string text;
  // An integer stands for one character by its low 8 bits: 321 & 255 is 65, the same as "A".
  if (a.Sort == erInteger) text.assign(1, static_cast<char>(a.Int & 255));
  else if (a.Sort == erString) text = std::move(a.Str);
  else {
    Fail(ecSyntax);
    return;
  }
  const TKeyScan k = ScanKeys(text);
  // Stored before the completeness check, so r already holds what was scanned when the error is
  // raised.
  if (t == tTEVOKEYADDR) r = TExpRes::Integer(k.Addr);
  else if (t == tTEVOKEYMASK) r = TExpRes::Integer(k.Mask);
  if (!k.bComplete) {
    Fail(ecIllegalString);
    return;
  }
  if (t == tTEVOKEYBIT) {
    const int32_t bit = MaskBit(k.Mask);
    // A negative answer from MaskBit is reported as an error and never becomes the value.
    if (bit < 0) Fail(ecIllegalString);
    else r = TExpRes::Integer(bit);
  }
}

void TEvaluator::BitmapFunction(TExpRes& r, bool inverted) {
  if (!OpenArgs()) return;
  const std::string s = NestedString();
  int32_t colour = 0;
  if (!bFailed_) {
    if (IsOp(',')) {
      L.Take();
      colour = NestedInteger();
    } else {
      Fail(ecSyntax);
    }
  }
  // The pattern is worked out only once both arguments and the closing parenthesis are good.
  if (!CloseArgs()) return;
  const TBitPattern p = BitPattern(s, colour, inverted);
  r = TExpRes::Integer(p.Value);
  // The value is already in r at this point; the error code depends on which of the two functions
  // was called.
  if (!p.bValid) Fail(inverted ? ecRange : ecBitMapping);
}

// Size in bytes; -1 when there is no such file, 0 when it cannot be opened.
void TEvaluator::FileLength(TExpRes& r) {
  std::string name;
  if (!ParenString(name)) return;
  // Relative names start at the working folder here, not at the first source's folder as in
  // ResolveDataFileName.
  const std::string path = platform::ResolveAgainst(workDir_, name);
  if (!platform::FileExists(path)) {
    r = TExpRes::Integer(-1);
    return;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  struct stat st {};
  const bool ok = ::fstat(fileno(f), &st) == 0;
  std::fclose(f);
  // Capped, not cast: a 3 GiB size would turn negative in 32 bits, and negative is how a missing
  // file is told.
  if (ok) r = TExpRes::Integer(st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size));
}

bool TEvaluator::Builtin(TExpRes& r, TToken t) {
  int32_t a = 0, b = 0;
  std::string s;
  switch (t) {
    case tSIN: case tCOS: case tTAN: case tASIN: case tACOS: case tATAN:
    case tLOG: case tLN: case tEXP: case tSQRT:
      L.Take();
      MathFunction(r, t);
      return true;
    case tABS: case tROUND: case tFLT: case tINT: case tFRAC:
      L.Take();
      NumericFunction(r, t);
      return true;
    case tLOW: case tHIGH: case tWORD:
      L.Take();
      // Still true on failure: the keyword has been consumed and the error is recorded.
      if (!BareOrParenInteger(a)) return true;
      if (t == tLOW) r = TExpRes::Integer(a & 255);
      else if (t == tHIGH) r = TExpRes::Integer(static_cast<int32_t>((static_cast<uint32_t>(a) >> 8) & 255));
      else r = TExpRes::Integer(a & 65535);
      return true;
    case tDEF:
    case tENABLED:
      L.Take();
      DefinedFunction(r, t == tENABLED);
      return true;
    case tLENGTH: case tORD: case tLOWERCASE: case tUPPERCASE: case tTITLECASE:
      L.Take();
      if (!ParenString(s)) return true;
      if (t == tLENGTH) r = TExpRes::Integer(s.size() > INT32_MAX ? INT32_MAX : static_cast<int32_t>(s.size()));
      else if (t == tORD) r = TExpRes::Integer(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
      else if (t == tLOWERCASE) r = TExpRes::String(LowerCase(std::move(s)));
      else if (t == tUPPERCASE) r = TExpRes::String(UpperCase(std::move(s)));
      else r = TExpRes::String(TitleCase(std::move(s)));
      return true;
    case tCHR: case tTOSTR: case tROMAN:
      L.Take();
      if (!ParenInteger(a)) return true;
      if (t == tCHR) r = TExpRes::String(std::string(1, static_cast<char>(a & 255)));
      else if (t == tTOSTR) r = TExpRes::String(std::to_string(a));
      else r = TExpRes::String(RomanNumeral(a));
      return true;
    case tTOHEX:
      L.Take();
      if (!OpenArgs()) return true;
      a = NestedInteger();
      // The second argument is optional; 2 is passed to HexDigits when it is left out.
      b = 2;
      if (!bFailed_ && IsOp(',')) {
        L.Take();
        b = NestedInteger();
      }
      if (CloseArgs()) r = TExpRes::String(HexDigits(a, b));
      return true;
    case tMORSE: {
      L.Take();
      TExpRes x;
      if (!IsOp('(') || !ParenArg(x)) return true;
      // A number is coded by its decimal digits, so 12 and "12" give the same text.
      if (x.Sort == erInteger) r = TExpRes::String(MorseCode(std::to_string(x.Int)));
      else if (x.Sort == erString && x.Str.size() > kMaxStringLength / 8) Fail(ecOutOfResources);  // up to 8 characters each
      else if (x.Sort == erString) r = TExpRes::String(MorseCode(x.Str));
      else Fail(ecSyntax);
      return true;
    }
    case tTEVOGETFILELENGTH:
      L.Take();
      FileLength(r);
      return true;
    case tTEVOKEYADDR: case tTEVOKEYMASK: case tTEVOKEYBIT:
      L.Take();
      KeyFunction(r, t);
      return true;
    case tZXPIXELADDR: case tZXATTRADDR: {
      L.Take();
      if (!TwoIntegers(a, b)) return true;
      int32_t addr = 0;
      const bool ok = t == tZXPIXELADDR ? PixelAddress(a, b, addr) : AttributeAddress(a, b, addr);
      // The address is stored even when the coordinates are refused; the error follows separately.
      r = TExpRes::Integer(addr);
      if (!ok) Fail(ecRange);
      return true;
    }
    case tSUM_MEM: case tXOR_MEM: {
      L.Take();
      if (!TwoIntegers(a, b)) return true;
      const IMemoryFunctions& mem = env_.Machine;
      r = TExpRes::Integer(t == tSUM_MEM ? mem.SumMem(a, b) : mem.XorMem(a, b));
      return true;
    }
    case tTEVOPAGE: case tTEVOMMU: case tTEVOROM: {
      L.Take();
      if (!ParenInteger(a)) return true;
      IMemoryFunctions& mem = env_.Machine;
      r = TExpRes::Integer(t == tTEVOPAGE ? mem.TevoPage(a) : t == tTEVOROM ? mem.TevoRom(a) : mem.TevoMmu(a));
      return true;
    }
    case tokBITMAP:
    case tINVBITMAP:
      L.Take();
      BitmapFunction(r, t == tINVBITMAP);
      return true;
    case tOUTPUT_NEX_DATA:
      L.Take();
      if (!ParenString(s)) return true;
      if (outputs_->NexDataSize(s, a)) r = TExpRes::Integer(a);
      else Fail(ecFileNotFound);
      return true;
    case tTEVORAND:
      L.Take();
      r = TExpRes::Integer(random_.Next());
      return true;
    case tMULTIPASS:
      L.Take();
      r = TExpRes::Integer(runIndex_);
      return true;
    case tTEVOPASS:
      L.Take();
      // Changes with each pass, starting at 1, so code whose size depends on it can keep labels
      // from settling.
      r = TExpRes::Integer(env_.Pass.PassNumber);
      return true;
    case tTEVOOUTPUTPASS:
      L.Take();
      // Reads bFinalPass, not bOutputPass: with a compress request the final pass already gives 1
      // here, although the driver leaves bOutputPass false until the pass after it.
      r = TExpRes::Integer(env_.Pass.bFinalPass ? 1 : 0);
      return true;
    case tZPOP:
      L.Take();
      if (stackCount_ == 0) {
        Fail(ecOutOfStack);
        return true;
      }
      r = std::move(stack_[--stackCount_]);
      // Resets the freed slot so the stack holds nothing of the popped value.
      stack_[stackCount_] = TExpRes{};
      return true;
    default:
      // The token has not been taken, so the caller can still try it as something else.
      return false;
  }
}

}  // namespace tevo
