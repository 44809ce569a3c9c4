// Arithmetic and logic: the eight-bit operations with their optional or
// omitted "A,", the sixteen-bit additions (with the Z80N ADD rr,A and
// ADD rr,nn), INC and DEC, and the CB-prefixed rotations, shifts and bit
// operations including the undocumented (IX+d),r copies.
#include "asm/encoder/Z80_Common.h"

#include "lexer/Parser.h"

namespace tevo {

namespace {

struct TAluCodes {
  uint8_t Base, Imm;
  bool TakesA;  // ADD, ADC and SBC are written with "A,"
};

TAluCodes AluCodes(TToken t) {
  switch (t) {
    case tADD: return {0x80, 0xC6, true};
    case tADC: return {0x88, 0xCE, true};
    case tSUB: return {0x90, 0xD6, false};
    case tSBC: return {0x98, 0xDE, true};
    case tAND: return {0xA0, 0xE6, false};
    case tOR: return {0xB0, 0xF6, false};
    case tCP: return {0xB8, 0xFE, false};
    default: return {0xA8, 0xEE, false};  // XOR, EOR
  }
}

}  // namespace

bool TZ80Encoder::Alu8Operand(const TOperand& op, uint8_t base, uint8_t immCode) {
  switch (op.Kind) {
    case okReg8:
      PutPrefix(op.Prefix);
      Put(static_cast<uint8_t>(base + op.Reg));
      return true;
    case okInd:
      if (op.Tok != tHL) break;
      Put(static_cast<uint8_t>(base + 6));
      return true;
    case okIndex:
      Put(op.Prefix, static_cast<uint8_t>(base + 6));
      PutValue8(op.Value, op.Smc);
      MarkValue(op, 1, -128, 127);
      return true;
    case okImm:
    case okAbs:  // "(n)": no absolute form here, so the parentheses are the expression's
      Put(immCode);
      PutValue8(CheckByte(op.Value), op.Smc);
      MarkValue(op, 1, -128, 255);
      return true;
    default:
      break;
  }
  if (Ok()) Syntax();
  return false;
}

void TZ80Encoder::Alu8(TToken t) {
  const TAluCodes c = AluCodes(t);
  TLexer& L = env_.Lexer;
  TOperand op = ReadOperand(false);
  if (!Ok()) return;
  if (op.Kind == okReg16 || op.Kind == okAF) {
    if (c.TakesA) Arith16(t, op);
    else Syntax();
    return;
  }
  const bool aComma = op.Kind == okReg8 && op.Tok == tA && L.IsComma();
  if (aComma) {
    // "A," then the operand: the standard form of ADD, ADC and SBC, a
    // convenience of extended mode for the others.
    if (!c.TakesA && !Extended()) {
      Syntax();
      return;
    }
    L.Take();
    op = ReadOperand(false);
    if (!Ok()) return;
  } else if (c.TakesA && !Extended()) {
    Syntax();  // the operand alone is a short form of extended mode
    return;
  }
  if (Alu8Operand(op, c.Base, c.Imm)) Flush();
}

// ADD, ADC and SBC with a register pair first.
void TZ80Encoder::Arith16(TToken t, const TOperand& dst) {
  if (!ExpectComma()) return;
  TOperand src = ReadOperand(false);
  if (!Ok()) return;
  const bool hl = dst.Kind == okReg16 && dst.Tok == tHL;
  if (src.Kind == okReg16 && dst.Kind == okReg16) {
    const bool sameFamily = src.Prefix == dst.Prefix || (src.Prefix == 0 && src.Tok != tHL);
    if (t == tADD && (hl || dst.Prefix) && sameFamily) {
      PutPrefix(dst.Prefix);
      Put(static_cast<uint8_t>(0x09 + 16 * src.Reg));
      Flush();
      return;
    }
    if (t != tADD && hl && src.Prefix == 0) {
      Put(0xED, static_cast<uint8_t>((t == tADC ? 0x4A : 0x42) + 16 * src.Reg));
      Flush();
      return;
    }
  }
  // Z80N: ADD HL/DE/BC,A and ADD HL/DE/BC,nn.
  if (t == tADD && NextGate() && dst.Kind == okReg16 && dst.Prefix == 0 && dst.Tok != tSP) {
    const uint8_t pairIndex = static_cast<uint8_t>(2 - dst.Reg);  // HL 0, DE 1, BC 2
    if (src.Kind == okReg8 && src.Tok == tA) {
      Put(0xED, static_cast<uint8_t>(0x31 + pairIndex));
      Flush();
      return;
    }
    if (src.Kind == okImm || src.Kind == okAbs) {
      Put(0xED, static_cast<uint8_t>(0x34 + pairIndex));
      PutValue16(CheckWord(src.Value), src.Smc);
      MarkValue(src, 2, -32768, 65535);
      Flush();
      return;
    }
  }
  Syntax();
}

void TZ80Encoder::IncDec(bool inc) {
  TOperand op = ReadOperand(false);
  if (!Ok()) return;
  switch (op.Kind) {
    case okReg8:
      PutPrefix(op.Prefix);
      Put(static_cast<uint8_t>((inc ? 0x04 : 0x05) + 8 * op.Reg));
      break;
    case okInd:
      if (op.Tok != tHL) {
        Syntax();
        return;
      }
      Put(inc ? 0x34 : 0x35);
      break;
    case okIndex:
      Put(op.Prefix, inc ? 0x34 : 0x35);
      PutValue8(op.Value, op.Smc);
      MarkValue(op, 1, -128, 127);
      break;
    case okReg16:
      PutPrefix(op.Prefix);
      Put(static_cast<uint8_t>((inc ? 0x03 : 0x0B) + 16 * op.Reg));
      break;
    default:
      Syntax();
      return;
  }
  Flush();
}

// prefix, CB, d, code: with `allowCopy` a ",r" may follow (extended mode).
void TZ80Encoder::IndexCB(const TOperand& op, uint8_t code, bool allowCopy) {
  TLexer& L = env_.Lexer;
  uint8_t last = static_cast<uint8_t>(code + 6);
  if (L.IsComma()) {
    if (!allowCopy || !Extended()) {
      Syntax();
      return;
    }
    L.Take();
    TOperand r = ReadOperand(false);
    if (!Ok()) return;
    if (r.Kind != okReg8 || r.Prefix) {
      Syntax();
      return;
    }
    last = static_cast<uint8_t>(code + r.Reg);
  }
  Put(op.Prefix, 0xCB);
  PutValue8(op.Value, op.Smc);
  MarkValue(op, 1, -128, 127);
  Put(last);
  Flush();
}

void TZ80Encoder::Rotate(uint8_t opcode) { CBOperand(opcode, true); }

void TZ80Encoder::BitOp(uint8_t base, bool isBit) {
  const int32_t b = ReadBitNumber();
  if (!Ok() || !ExpectComma()) return;
  CBOperand(static_cast<uint8_t>(base + 8 * b), !isBit);
}

// The operand of a CB-prefixed instruction: r, (HL) or (IX/IY+d).
void TZ80Encoder::CBOperand(uint8_t code, bool allowCopy) {
  TOperand op = ReadOperand(false);
  if (!Ok()) return;
  if (op.Kind == okReg8 && !op.Prefix) {
    Put(0xCB, static_cast<uint8_t>(code + op.Reg));
  } else if (op.Kind == okInd && op.Tok == tHL) {
    Put(0xCB, static_cast<uint8_t>(code + 6));
  } else if (op.Kind == okIndex) {
    IndexCB(op, code, allowCopy);
    return;
  } else {
    Syntax();  // the index halves have no CB encoding
    return;
  }
  Flush();
}

}  // namespace tevo
