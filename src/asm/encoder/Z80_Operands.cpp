// Reading instruction operands: register and condition keywords, indirect
// forms with their displacements, absolute addresses (tried first and undone
// when the ")" is not where an absolute operand ends), immediates with their
// SMC labels, and the range checks that replace a bad value by 0.
#include "asm/encoder/Z80_Common.h"

#include "driver/Messages.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"
#include "symbols/Predefined.h"

namespace tevo {

bool TZ80Encoder::RegisterOf(TToken t, TOperand& op) const {
  op.Tok = t;
  op.Prefix = 0;
  switch (t) {
    case tB: op.Kind = okReg8, op.Reg = 0; return true;
    case tC: op.Kind = okReg8, op.Reg = 1; return true;
    case tD: op.Kind = okReg8, op.Reg = 2; return true;
    case tE: op.Kind = okReg8, op.Reg = 3; return true;
    case tH: op.Kind = okReg8, op.Reg = 4; return true;
    case tL: op.Kind = okReg8, op.Reg = 5; return true;
    case tA: op.Kind = okReg8, op.Reg = 7; return true;
    case tIXH: op.Kind = okReg8, op.Reg = 4, op.Prefix = 0xDD; return true;
    case tIXL: op.Kind = okReg8, op.Reg = 5, op.Prefix = 0xDD; return true;
    case tIYH: op.Kind = okReg8, op.Reg = 4, op.Prefix = 0xFD; return true;
    case tIYL: op.Kind = okReg8, op.Reg = 5, op.Prefix = 0xFD; return true;
    case tI: op.Kind = okI; return true;
    case tR: op.Kind = okR; return true;
    case tF: op.Kind = okF; return true;
    case tBC: op.Kind = okReg16, op.Reg = 0; return true;
    case tDE: op.Kind = okReg16, op.Reg = 1; return true;
    case tHL: op.Kind = okReg16, op.Reg = 2; return true;
    case tSP: op.Kind = okReg16, op.Reg = 3; return true;
    case tIX: op.Kind = okReg16, op.Reg = 2, op.Prefix = 0xDD; return true;
    case tIY: op.Kind = okReg16, op.Reg = 2, op.Prefix = 0xFD; return true;
    case tAF: op.Kind = okAF, op.Reg = 3; return true;
    case tAFPRIME: op.Kind = okAFPrime; return true;
    default: return false;
  }
}

int TZ80Encoder::Condition(TToken t, bool extended) {
  switch (t) {
    case tNZ: return 0;
    case tZ: return 1;
    case tNC: return 2;
    case tC: return 3;
    case tPO: return 4;
    case tPE: return 5;
    case tP: return 6;
    case tM: return 7;
    case tNV: return extended ? 4 : -1;
    case tV: return extended ? 5 : -1;
    default: return -1;
  }
}

int8_t TZ80Encoder::TakeSmc() {
  std::string& name = env_.Eval.SMCLabel;
  if (name.empty()) return -1;
  if (smcCount_ >= kSmcSlots) {
    name.clear();
    return -1;
  }
  smc_[smcCount_].swap(name);
  name.clear();
  return static_cast<int8_t>(smcCount_++);
}

int32_t TZ80Encoder::CheckByte(int32_t v) {
  if (v >= -128 && v <= 255) return v;
  RangeError();
  return 0;
}

int32_t TZ80Encoder::CheckWord(int32_t v) {
  if (v >= -32768 && v <= 65535) return v;
  RangeError();
  return 0;
}

int32_t TZ80Encoder::CheckUByte(int32_t v) {
  if (v >= 0 && v <= 255) return v;
  RangeError();
  return 0;
}

int32_t TZ80Encoder::ReadBitNumber() {
  const int32_t b = env_.Eval.EvalInteger();
  if (!env_.Eval.SMCLabel.empty()) {
    env_.Eval.SMCLabel.clear();
    env_.Msg.Error(ecIllegalSMCLabel);
    return 0;
  }
  if (b < 0 || b > 7) {
    RangeError();
    return 0;
  }
  return b;
}

bool TZ80Encoder::ExpectComma() {
  if (!Ok()) return false;
  TLexer& L = env_.Lexer;
  if (L.IsComma()) {
    L.Take();
    return true;
  }
  Syntax();
  return false;
}

// A condition keyword and the comma after it; -1 (nothing taken) when the
// next item is no condition. A missing comma is "Missing Comma" only under
// zoStrictSyntax; otherwise the address follows directly.
int TZ80Encoder::ReadConditionComma() {
  TLexer& L = env_.Lexer;
  L.Peek();
  if (L.Item != I_TokenN) return -1;
  const int cc = Condition(L.ITokVal, Extended());
  if (cc < 0) return -1;
  L.Take();
  if (L.IsComma()) {
    L.Take();
  } else if (StrictSyntax()) {
    env_.Msg.Error(ecMissingComma);
  }
  return cc;
}

// The displacement after IX or IY, up to (not including) the ")".
int32_t TZ80Encoder::ReadDisplacement(int8_t& smc, int8_t& slot) {
  TLexer& L = env_.Lexer;
  smc = -1;
  slot = -1;
  const bool plus = L.IsChar('+');
  const bool minus = !plus && L.IsChar('-');
  if (!plus && !minus) return 0;
  int32_t d;
  if (env_.Options().Value(zoSimpleDisplacementCalc) != 0) {
    d = env_.Eval.EvalInteger();
    slot = env_.Recorder().LastSlot();  // the value as read is the displacement
    smc = TakeSmc();
    if (d < -128 || d > 127) d = 128;  // marks the range error below
  } else {
    L.Take();
    d = env_.Eval.EvalInteger();
    if (!minus) slot = env_.Recorder().LastSlot();
    smc = TakeSmc();
    if (minus) d = (d >= -127 && d <= 128) ? -d : 128;
    else if (d < -128 || d > 127) d = 128;
  }
  if (d == 128) {
    if (Ok()) RangeError();
    return 0;
  }
  return d;
}

// "+ expression" or "- expression" after BC, DE or HL: accepted with the
// value 0 while both strict options are 0.
void TZ80Encoder::ReadZeroOffset() {
  TLexer& L = env_.Lexer;
  if (!L.IsChar('+') && !L.IsChar('-')) return;
  if (!Extended() || StrictSyntax()) {
    Syntax();
    return;
  }
  L.Take();
  const int32_t v = env_.Eval.EvalInteger();
  env_.Eval.SMCLabel.clear();
  if (v != 0 && Ok()) RangeError();
}

// After "(" and a register keyword inside it.
void TZ80Encoder::ReadIndirect(TOperand& op) {
  TLexer& L = env_.Lexer;
  switch (op.Tok) {
    case tIX: case tIY:
      op.Kind = okIndex;
      op.Value = ReadDisplacement(op.Smc, op.Slot);
      break;
    case tBC: case tDE: case tHL:
      op.Kind = okInd;
      ReadZeroOffset();
      break;
    case tSP: case tC:
      op.Kind = okInd;
      break;
    default:
      Syntax();
      op.Kind = okNone;
      return;
  }
  if (!Ok()) {
    op.Kind = okNone;
    return;
  }
  if (!L.IsChar(')')) {
    Syntax();
    op.Kind = okNone;
    return;
  }
  L.Take();
}

TZ80Encoder::TOperand TZ80Encoder::ReadOperand(bool dest) {
  TLexer& L = env_.Lexer;
  TOperand op;
  if (!Ok()) return op;
  L.Peek();
  if (L.Item == I_TokenN && RegisterOf(L.ITokVal, op)) {
    if (op.Prefix && op.Kind == okReg8 && !Extended()) {
      Syntax();
      return TOperand{};
    }
    L.Take();
    return op;
  }
  if (L.IsChar('(')) {
    // The mark is forgotten on every way out that keeps what was read.
    struct TDropMark {
      TLexer& L;
      TLexMark& m;
      ~TDropMark() { L.DropMark(m); }
    } drop{L, mark_};
    L.Mark(mark_);
    L.Take();
    L.Peek();
    if (L.Item == I_TokenN && RegisterOf(L.ITokVal, op) && (op.Kind == okReg16 || op.Tok == tC)) {
      L.Take();
      ReadIndirect(op);
      return op;
    }
    // "(" expression ")": absolute when the ")" ends the operand, otherwise
    // the parentheses belong to an immediate expression.
    op = TOperand{};
    const int32_t v = env_.Eval.EvalInteger();
    const int8_t slot = env_.Recorder().LastSlot();
    if (!Ok()) return TOperand{};
    if (L.IsChar(')')) {
      L.Take();
      if (L.IsComma() || (!dest && L.IsEndOfStatement())) {
        op.Kind = okAbs;
        op.Value = v;
        op.Slot = slot;
        op.Smc = TakeSmc();
        return op;
      }
    }
    env_.Eval.SMCLabel.clear();
    L.Rewind(mark_);
  }
  op.Kind = okImm;
  op.Value = env_.Eval.EvalInteger();
  op.Slot = env_.Recorder().LastSlot();
  op.Smc = TakeSmc();
  if (!Ok()) return TOperand{};
  return op;
}

}  // namespace tevo
