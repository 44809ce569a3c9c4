// Jumps, calls, returns and restarts with their flow rules, the relative
// jumps, exchanges, interrupt mode, the stack (with extended-mode lists and
// the Z80N PUSH nn) and input and output.
#include "asm/encoder/Z80_Common.h"

#include "asm/image/Machine.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"

namespace tevo {

// Turns the operands of jumps, calls, returns, exchanges, stack and port instructions into opcode
// bytes. The methods read through the shared lexer and evaluator, test Ok() before they build the
// code, and hand the finished bytes over with Flush. Flush gets true where execution cannot run on
// into the next statement, as after an unconditional JP or RET. An SMC label found by the
// evaluator is taken or cleared after the evaluation, so that it cannot stick to a later operand.
void TZ80Encoder::Jp() {
  TLexer& L = env_.Lexer;
  const int cc = ReadConditionComma();
  if (!Ok()) return;
  if (cc < 0) {
    // JP (HL), (IX), (IY), the Z80N JP (C), and JP HL/IX/IY in extended mode.
    L.Peek();
    TOperand op;
    // AF has a kind of its own, so only HL, IX and IY pass; another name such as BC falls through
    // to the address expression below.
    if (L.Item == I_TokenN && RegisterOf(L.ITokVal, op) && op.Kind == okReg16 && op.Tok != tBC &&
        op.Tok != tDE && op.Tok != tSP) {
      if (!Extended()) {
        Syntax();
        return;
      }
      L.Take();
      PutPrefix(op.Prefix);
      Put(0xE9);
      Flush(true);
      return;
    }
    if (L.IsChar('(')) {
      op = ReadOperand(false);
      if (!Ok()) return;
      if (op.Kind == okInd && (op.Tok == tHL || (op.Tok == tC && NextGate()))) {
        if (op.Tok == tC) Put(0xED, 0x98);
        else Put(0xE9);
        Flush(true);
        return;
      }
      if (op.Kind == okIndex) {
        // The opcode has no displacement byte, so (IX+0) is accepted as (IX) and another
        // displacement is refused.
        if (op.Value != 0) {
          Syntax();
          return;
        }
        Put(op.Prefix, 0xE9);
        Flush(true);
        return;
      }
      // For JP (table)+2 ReadOperand rewinds and returns the whole expression as okImm, so both
      // kinds hold a finished address.
      if (op.Kind == okAbs || op.Kind == okImm) {  // a parenthesised address
        Put(0xC3);
        PutValue16(op.Value, op.Smc);
        Flush(true);
        return;
      }
      Syntax();
      return;
    }
  }
  const int32_t target = env_.Eval.EvalInteger();
  const int8_t slot = env_.Recorder().LastSlot();
  const int8_t smc = TakeSmc();
  if (!Ok()) return;
  // The condition number sits in bits 3 to 5: NZ (0) gives C2, C (3) gives DA, M (7) gives FA.
  Put(cc < 0 ? 0xC3 : static_cast<uint8_t>(0xC2 + 8 * cc));
  PutValue16(target, smc);
  MarkValue(slot, 2, INT32_MIN, INT32_MAX);
  Flush(cc < 0);
}

void TZ80Encoder::Call() {
  const int cc = ReadConditionComma();
  if (!Ok()) return;
  const int32_t target = env_.Eval.EvalInteger();
  const int8_t slot = env_.Recorder().LastSlot();
  const int8_t smc = TakeSmc();
  if (!Ok()) return;
  Put(cc < 0 ? 0xCD : static_cast<uint8_t>(0xC4 + 8 * cc));
  PutValue16(target, smc);
  // A recorded line runs with no TEVODATAFOLLOWS address listed (the flow
  // goes on whatever the target), so the target may be any value.
  MarkValue(slot, 2, INT32_MIN, INT32_MAX);
  Flush(dataFollows_->DataFollows(target));
}

void TZ80Encoder::Ret() {
  TLexer& L = env_.Lexer;
  L.Peek();
  if (L.Item == I_TokenN) {
    // NV and V count as conditions only in extended mode. A keyword that is no condition stays
    // unread, and a plain RET is emitted.
    const int cc = Condition(L.ITokVal, Extended());
    if (cc >= 0) {
      L.Take();
      Put(static_cast<uint8_t>(0xC0 + 8 * cc));
      Flush();
      return;
    }
  }
  Put(0xC9);
  Flush(true);
}

void TZ80Encoder::Rst() {
  int32_t p = env_.Eval.EvalInteger();
  // The address is folded into the opcode, so there is no operand byte a label could name.
  env_.Eval.SMCLabel.clear();
  if (!Ok()) return;
  // Asked before the range check, which may replace p by 0.
  const bool follows = dataFollows_->DataFollows(p);
  // Only 0, 8, 16 up to 56 pass: 10 leaves bit 1 set, and a negative value keeps its high bits as
  // unsigned.
  if ((static_cast<uint32_t>(p) & ~0x38u) != 0) {
    RangeError(ecAddress);
    p = 0;
  }
  Put(static_cast<uint8_t>(0xC7 + p));
  Flush(follows);
}

// JR and DJNZ: offset = target - ($ + 2), taken as 2 in pass 1.
void TZ80Encoder::Relative(TToken t) {
  TLexer& L = env_.Lexer;
  if (!StrictSyntax() && L.IsComma()) {
    L.Take();
    env_.Msg.Warning(env_.Pass.StatementLine, "I smell Pondrel... we don't need no stinkeen' comma ;)");
  }
  int cc = -1;
  if (t == tJR) {
    L.Peek();
    // This test knows NV and V in every mode, but ReadConditionComma returns 4 or 5 for them in
    // extended mode and -1 otherwise, so JR NV ends as a syntax error either way.
    if (L.Item == I_TokenN && Condition(L.ITokVal, true) >= 0) {
      cc = ReadConditionComma();
      if (cc > 3 || cc < 0) {  // JR takes only NZ, Z, NC and C
        if (Ok()) Syntax();
        return;
      }
    }
  }
  if (!Ok()) return;
  const int32_t target = env_.Eval.EvalInteger();
  const int8_t smc = TakeSmc();
  if (!Ok()) return;
  TSegment& s = env_.Machine.Segments.Current();
  int32_t offset = 2;
  // The byte depends on the statement's address as well as on the target, so the recorder gets
  // both.
  if (env_.Recorder().Recording()) env_.Recorder().NoteRelative(target, s.SegStmtPC);
  if (env_.Pass.PassNumber != 1) {
    // Counted from the start of the statement: a jump to itself gives -2, and the reach is -126 to
    // +129 bytes from there.
    offset = IntSub(target, IntAdd(s.SegStmtPC, 2));
    if (offset < -128 || offset > 127) RangeError();
  }
  Put(t == tDJNZ ? 0x10 : cc < 0 ? 0x18 : static_cast<uint8_t>(0x20 + 8 * cc));
  PutValue8(offset, smc);
  Flush(t == tJR && cc < 0);
  // Must follow Flush to have the last word on the flow flag; DJNZ keeps what Flush left.
  if (t == tJR) s.SegFlows = cc >= 0;
}

void TZ80Encoder::Ex() {
  TOperand a = ReadOperand(true);
  if (!ExpectComma()) return;
  TOperand b = ReadOperand(false);
  if (!Ok()) return;
  if (a.Kind == okAF && b.Kind == okAFPrime) {
    Put(0x08);
  } else if (a.Kind == okReg16 && a.Tok == tDE && b.Kind == okReg16 && b.Tok == tHL) {
    Put(0xEB);
  } else if (a.Kind == okInd && a.Tok == tSP && b.Kind == okReg16 && b.Reg == 2) {
    // Reg is 2 for HL, IX and IY alike, so the prefix alone tells them apart. EX DE,HL compares
    // Tok instead, which keeps EX DE,IX out.
    PutPrefix(b.Prefix);
    Put(0xE3);
  } else {
    Syntax();
    return;
  }
  Flush();
}

void TZ80Encoder::Im() {
  int32_t v = CheckByte(env_.Eval.EvalInteger());
  env_.Eval.SMCLabel.clear();
  if (!Ok()) return;
  static constexpr uint8_t kCodes[] = {0x46, 0x56, 0x5E};
  // CheckByte lets -128 to 255 through, so this test is what keeps the table index within 0 to 2.
  if (v < 0 || v > 2) {
    Syntax();
    return;
  }
  Put(0xED, kCodes[v]);
  Flush();
}

void TZ80Encoder::PushPop(bool push) {
  TLexer& L = env_.Lexer;
  // One instruction is flushed per list item, so items before a faulty one have already been
  // emitted.
  for (;;) {
    L.Peek();
    TOperand op;
    if (L.Item == I_TokenN && RegisterOf(L.ITokVal, op)) {
      L.Take();
      // SP must be refused here because it shares register number 3 with AF: PUSH SP would come
      // out as F5, which is PUSH AF.
      if (op.Kind == okAF || (op.Kind == okReg16 && op.Tok != tSP)) {
        PutPrefix(op.Prefix);
        Put(static_cast<uint8_t>((push ? 0xC5 : 0xC1) + 16 * op.Reg));
      } else {
        Syntax();
        return;
      }
    } else if (push && NextGate()) {
      // Z80N PUSH nn: the value is stored high byte first.
      const int32_t v = env_.Eval.EvalInteger();
      const int8_t smc = TakeSmc();
      if (!Ok()) return;
      Put(0xED, 0x8A);
      PutValue16BE(CheckWord(v), smc);
      if (smc >= 0)
        env_.Msg.Warning(env_.Pass.StatementLine,
                         "Note that the Next ridiculously uses big endian data for this instruction!");
    } else {
      Syntax();
      return;
    }
    if (!Ok()) return;
    Flush();
    if (!Extended() || !L.IsComma()) return;
    L.Take();
  }
}

// (C), or (BC) in the extended syntax.
bool TZ80Encoder::PortViaC(const TOperand& port) const {
  return port.Kind == okInd && (port.Tok == tC || (port.Tok == tBC && Extended()));
}

// IN A,(n) and OUT (n),A: the opcode and the port byte.
void TZ80Encoder::PortA(uint8_t opcode, const TOperand& port) {
  Put(opcode);
  // Unlike an immediate byte, a port may not be negative: -1 is a range error and is replaced by
  // 0.
  PutValue8(CheckUByte(port.Value), port.Smc);
  MarkValue(port, 1, 0, 255);
}

void TZ80Encoder::In() {
  TOperand r = ReadOperand(true);
  if (!ExpectComma()) return;
  TLexer& L = env_.Lexer;
  // Checked first because ReadOperand would also accept a bare register or an unparenthesised
  // value.
  if (!L.IsChar('(')) {
    Syntax();
    return;
  }
  TOperand port = ReadOperand(false);
  if (!Ok()) return;
  const bool viaC = PortViaC(port);
  // IXH carries the same number as H, so without the prefix test IN IXH,(C) would be encoded as IN
  // H,(C).
  if (viaC && r.Kind == okReg8 && !r.Prefix) {
    Put(0xED, static_cast<uint8_t>(0x40 + 8 * r.Reg));
  } else if (viaC && r.Kind == okF && Extended()) {
    // Register field 6, which no 8-bit register uses here: 0x40 + 8 * 6. The input only sets
    // flags.
    Put(0xED, 0x70);
  } else if (port.Kind == okAbs && r.Kind == okReg8 && r.Tok == tA) {
    PortA(0xDB, port);
  } else {
    Syntax();
    return;
  }
  Flush();
}

void TZ80Encoder::Out() {
  TLexer& L = env_.Lexer;
  if (!L.IsChar('(')) {
    Syntax();
    return;
  }
  // Read as a destination, so a parenthesised address counts as absolute only if a comma follows
  // its ")".
  TOperand port = ReadOperand(true);
  if (!ExpectComma()) return;
  TOperand r = ReadOperand(false);
  if (!Ok()) return;
  const bool viaC = PortViaC(port);
  if (viaC && r.Kind == okReg8 && !r.Prefix) {
    Put(0xED, static_cast<uint8_t>(0x41 + 8 * r.Reg));
  } else if (viaC && Extended() && (r.Kind == okF || (r.Kind == okImm && r.Value == 0))) {
    // Register field 6 again, 0x41 + 8 * 6; F and the constant 0 are two spellings of the same
    // instruction.
    Put(0xED, 0x71);
  } else if (port.Kind == okAbs && r.Kind == okReg8 && r.Tok == tA) {
    PortA(0xD3, port);
  } else {
    Syntax();
    return;
  }
  Flush();
}

}  // namespace tevo
