// LD in all its forms: the real loads, the pseudo-instructions that expand
// into two real loads, chained loads (further destination-source pairs after
// a ",") with the merge of two byte loads into one pair load, and LM.
#include "asm/encoder/Z80_Common.h"

#include "asm/image/Machine.h"
#include "driver/Messages.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"

namespace tevo {

namespace {

// The register pair (BC 0, DE 1, HL 2) an 8-bit register is a half of, and
// whether it is the high half; -1 for A.
int PairOfHalf(uint8_t reg) { return reg == 7 ? -1 : reg / 2; }
bool IsHighHalf(uint8_t reg) { return (reg & 1) == 0; }

}  // namespace

void TZ80Encoder::Ld() {
  TLexer& L = env_.Lexer;
  // The previous pair when it was a register-immediate byte load: a candidate for merging.
  struct {
    bool bValid = false;
    int Pair = 0;
    bool bHigh = false;
    uint8_t Prefix = 0;
    uint8_t Value = 0;
    int Length = 0;
  } prev;
  for (;;) {
    TOperand dst = ReadOperand(true);
    if (!ExpectComma()) return;
    TOperand src = ReadOperand(false);
    if (!Ok()) return;
    if (!LdPair(dst, src)) {
      if (Ok()) Syntax();
      return;
    }
    const bool half = dst.Kind == okReg8 && dst.Tok != tA && src.Kind == okImm && dst.Smc < 0 && src.Smc < 0;
    if (half && prev.bValid && prev.Pair == PairOfHalf(dst.Reg) && prev.Prefix == dst.Prefix &&
        prev.bHigh != IsHighHalf(dst.Reg)) {
      // Two halves of one pair: replace the first load by one LD rr,nn.
      const uint8_t v = static_cast<uint8_t>(code_[n_ - 1]);
      const int32_t hi = prev.bHigh ? prev.Value : v, lo = prev.bHigh ? v : prev.Value;
      TSegment& s = env_.Machine.Segments.Current();
      if (env_.Recorder().Recording()) env_.Recorder().Spoil();  // the bytes already emitted are taken back
      s.SegPC = IntSub(s.SegPC, prev.Length);
      n_ = 0;
      nMarked_ = 0;
      PutPrefix(dst.Prefix);
      Put(static_cast<uint8_t>(0x01 + 16 * prev.Pair));
      PutValue16(hi * 256 + lo, -1);
      Flush();
      prev.bValid = false;
    } else {
      prev.bValid = half;
      if (half) {
        prev.Pair = PairOfHalf(dst.Reg);
        prev.bHigh = IsHighHalf(dst.Reg);
        prev.Prefix = dst.Prefix;
        prev.Value = code_[n_ - 1];
        prev.Length = n_;
      }
      Flush();
    }
    if (!Ok() || !Extended() || !L.IsComma()) return;
    L.Take();
  }
}

// One destination-source pair into the code buffer; false when the
// combination is no form.
bool TZ80Encoder::LdPair(const TOperand& dst, const TOperand& src) {
  const bool ext = Extended();
  switch (dst.Kind) {
    case okReg8: {
      const uint8_t r = dst.Reg;
      const bool dstHalf = dst.Prefix != 0;
      switch (src.Kind) {
        case okReg8:
          // An index half never combines with H, L or a half of the other index register.
          if (src.Prefix && dstHalf && src.Prefix != dst.Prefix) return false;
          if (src.Prefix && !dstHalf && (r == 4 || r == 5)) return false;
          if (dstHalf && !src.Prefix && (src.Reg == 4 || src.Reg == 5)) return false;
          PutPrefix(dst.Prefix ? dst.Prefix : src.Prefix);
          Put(static_cast<uint8_t>(0x40 + 8 * r + src.Reg));
          return true;
        case okI: case okR:
          if (r != 7 || dstHalf) return false;
          Put(0xED, src.Kind == okI ? 0x57 : 0x5F);
          return true;
        case okInd:
          if (dstHalf) return false;
          if (src.Tok == tHL) Put(static_cast<uint8_t>(0x46 + 8 * r));
          else if (r == 7 && src.Tok == tBC) Put(0x0A);
          else if (r == 7 && src.Tok == tDE) Put(0x1A);
          else return false;
          return true;
        case okIndex:
          if (dstHalf) return false;
          Put(src.Prefix, static_cast<uint8_t>(0x46 + 8 * r));
          PutValue8(src.Value, src.Smc);
          MarkValue(src, 1, -128, 127);
          return true;
        case okAbs:
          if (r == 7 && !dstHalf) {
            Put(0x3A);
            PutValue16(CheckWord(src.Value), src.Smc);
            MarkValue(src, 2, -32768, 65535);
            return true;
          }
          [[fallthrough]];  // no absolute form: the parentheses are the expression's
        case okImm:
          PutPrefix(dst.Prefix);
          Put(static_cast<uint8_t>(0x06 + 8 * r));
          PutValue8(CheckByte(src.Value), src.Smc);
          MarkValue(src, 1, -128, 255);
          return true;
        default:
          return false;
      }
    }
    case okI: case okR:
      if (src.Kind == okReg8 && src.Tok == tA) {
        Put(0xED, dst.Kind == okI ? 0x47 : 0x4F);
        return true;
      }
      if (ext && src.Kind == dst.Kind) {
        Put(0xED, dst.Kind == okI ? 0x77 : 0x7F);
        return true;
      }
      return false;
    case okReg16: {
      static constexpr uint8_t kFromAbs[] = {0x4B, 0x5B, 0x2A, 0x7B};
      switch (src.Kind) {
        case okImm:
          PutPrefix(dst.Prefix);
          Put(static_cast<uint8_t>(0x01 + 16 * dst.Reg));
          PutValue16(CheckWord(src.Value), src.Smc);
          MarkValue(src, 2, -32768, 65535);
          return true;
        case okAbs:
          PutPrefix(dst.Prefix);
          if (dst.Reg == 2) Put(0x2A);
          else Put(0xED, kFromAbs[dst.Reg]);
          PutValue16(CheckWord(src.Value), src.Smc);
          MarkValue(src, 2, -32768, 65535);
          return true;
        case okReg16:
          if (dst.Tok == tSP) {
            if (src.Reg != 2) return false;
            PutPrefix(src.Prefix);
            Put(0xF9);
            return true;
          }
          if (!ext || src.Tok == tSP || dst.Tok == src.Tok) return false;
          if (dst.Prefix && src.Prefix) return false;
          if (dst.Prefix) {  // LD IX,BC: LD IXH,B : LD IXL,C
            if (src.Tok == tHL) return false;
            Put(dst.Prefix, static_cast<uint8_t>(0x60 + 2 * src.Reg));
            Put(dst.Prefix, static_cast<uint8_t>(0x69 + 2 * src.Reg));
            return true;
          }
          if (src.Prefix) {  // LD BC,IX: LD B,IXH : LD C,IXL
            if (dst.Tok == tHL) return false;
            Put(src.Prefix, static_cast<uint8_t>(0x44 + 16 * dst.Reg));
            Put(src.Prefix, static_cast<uint8_t>(0x4D + 16 * dst.Reg));
            return true;
          }
          // LD BC,DE and the like: high half from high half, low from low.
          Put(static_cast<uint8_t>(0x40 + 16 * dst.Reg + 2 * src.Reg));
          Put(static_cast<uint8_t>(0x49 + 16 * dst.Reg + 2 * src.Reg));
          return true;
        case okIndex:
          if (!ext || dst.Prefix || dst.Tok == tSP) return false;
          return LdPseudoIndex(dst, src);
        default:
          return false;
      }
    }
    case okInd:
      if (dst.Tok == tHL) {
        if (src.Kind == okReg8 && !src.Prefix) {
          Put(static_cast<uint8_t>(0x70 + src.Reg));
          return true;
        }
        if (src.Kind == okImm || src.Kind == okAbs) {
          Put(0x36);
          PutValue8(CheckByte(src.Value), src.Smc);
          MarkValue(src, 1, -128, 255);
          return true;
        }
        return false;
      }
      if ((dst.Tok == tBC || dst.Tok == tDE) && src.Kind == okReg8 && src.Tok == tA) {
        Put(dst.Tok == tBC ? 0x02 : 0x12);
        return true;
      }
      return false;
    case okIndex:
      if (src.Kind == okReg8 && !src.Prefix) {
        Put(dst.Prefix, static_cast<uint8_t>(0x70 + src.Reg));
        PutValue8(dst.Value, dst.Smc);
        MarkValue(dst, 1, -128, 127);
        return true;
      }
      if (src.Kind == okImm || src.Kind == okAbs) {
        Put(dst.Prefix, 0x36);
        PutValue8(dst.Value, dst.Smc);
        MarkValue(dst, 1, -128, 127);
        PutValue8(CheckByte(src.Value), src.Smc);
        MarkValue(src, 1, -128, 255);
        return true;
      }
      if (ext && src.Kind == okReg16 && !src.Prefix && src.Tok != tSP) return LdPseudoIndex(dst, src);
      return false;
    case okAbs: {
      static constexpr uint8_t kToAbs[] = {0x43, 0x53, 0x22, 0x73};
      if (src.Kind == okReg8 && src.Tok == tA) {
        Put(0x32);
      } else if (src.Kind == okReg16) {
        PutPrefix(src.Prefix);
        if (src.Reg == 2) Put(0x22);
        else Put(0xED, kToAbs[src.Reg]);
      } else {
        return false;
      }
      PutValue16(CheckWord(dst.Value), dst.Smc);
      MarkValue(dst, 2, -32768, 65535);
      return true;
    }
    default:
      return false;
  }
}

// LD rr,(IX+d) and LD (IX+d),rr: the low half at d, the high half at d+1.
bool TZ80Encoder::LdPseudoIndex(const TOperand& dst, const TOperand& src) {
  const bool load = dst.Kind == okReg16;
  const TOperand& pair = load ? dst : src;
  const TOperand& index = load ? src : dst;
  if (index.Smc >= 0) {
    env_.Msg.Error(ecIllegalSMCLabel);
    return false;
  }
  if (index.Value > 126) return false;
  const uint8_t hi = static_cast<uint8_t>(2 * pair.Reg), lo = static_cast<uint8_t>(hi + 1);
  const uint8_t p = index.Prefix;
  if (load) {
    Put(p, static_cast<uint8_t>(0x46 + 8 * lo));
    PutValue8(index.Value, -1);
    Put(p, static_cast<uint8_t>(0x46 + 8 * hi));
    PutValue8(index.Value + 1, -1);
  } else {
    Put(p, static_cast<uint8_t>(0x70 + lo));
    PutValue8(index.Value, -1);
    Put(p, static_cast<uint8_t>(0x70 + hi));
    PutValue8(index.Value + 1, -1);
  }
  return true;
}

// LM: registers, then one value spread over their bytes (the last byte
// listed takes the lowest byte of the value).
void TZ80Encoder::Lm() {
  TLexer& L = env_.Lexer;
  if (!Extended()) {
    Syntax();
    return;
  }
  // Byte slots: B C D E H L (0-5), A (7), IXH IXL (8, 9), IYH IYL (10, 11), SP (12, 13).
  int8_t byteOf[14];
  for (int8_t& b : byteOf) b = -1;
  int8_t order[8];  // slots in list order
  int count = 0;
  bool tooMany = false, twice = false;
  auto add = [&](int slot) {
    if (count >= 8) {
      tooMany = true;
      return;
    }
    for (int i = 0; i < count; ++i) twice = twice || order[i] == slot;
    order[count++] = static_cast<int8_t>(slot);
  };
  for (;;) {
    L.Peek();
    TOperand op;
    if (L.Item != I_TokenN || !RegisterOf(L.ITokVal, op)) break;
    L.Take();
    const int base = op.Prefix == 0xDD ? 8 : op.Prefix == 0xFD ? 10 : 0;
    if (op.Kind == okReg8) {
      add(op.Prefix ? base + op.Reg - 4 : op.Reg);
    } else if (op.Kind == okReg16 && op.Tok == tSP) {
      add(12), add(13);
    } else if (op.Kind == okReg16) {
      add(op.Prefix ? base : 2 * op.Reg);
      add(op.Prefix ? base + 1 : 2 * op.Reg + 1);
    } else {
      Syntax();
      return;
    }
    if (!ExpectComma()) return;
  }
  if (count == 0 || twice) {
    Syntax();
    return;
  }
  int32_t value = env_.Eval.EvalInteger();
  env_.Eval.SMCLabel.clear();
  if (!Ok()) return;
  if (tooMany) {
    Syntax();
    return;
  }
  if (count > 4) {  // the loads are still emitted, with 0
    RangeError();
    value = 0;
  }
  for (int i = 0; i < count; ++i) {
    const int shift = 8 * (count - 1 - i);
    byteOf[order[i]] = static_cast<int8_t>(shift < 32 ? (static_cast<uint32_t>(value) >> shift) & 0xFF : 0);
  }
  auto byte = [&](int slot) { return static_cast<uint8_t>(byteOf[slot]); };
  auto listed = [&](int slot) {
    for (int i = 0; i < count; ++i)
      if (order[i] == slot) return true;
    return false;
  };
  bool done[14] = {};
  // Pairs whose halves are both listed: BC, DE, HL, IX, IY.
  static constexpr struct { int Hi; uint8_t Prefix, Code; } kPairs[] = {
      {0, 0, 0x01}, {2, 0, 0x11}, {4, 0, 0x21}, {8, 0xDD, 0x21}, {10, 0xFD, 0x21}};
  for (const auto& p : kPairs) {
    if (!listed(p.Hi) || !listed(p.Hi + 1)) continue;
    PutPrefix(p.Prefix);
    Put(p.Code);
    PutValue16(byte(p.Hi) * 256 + byte(p.Hi + 1), -1);
    Flush();
    done[p.Hi] = done[p.Hi + 1] = true;
  }
  for (int i = 0; i < count; ++i) {
    const int slot = order[i];
    if (done[slot] || slot >= 12) continue;
    if (slot >= 8) {
      Put(slot < 10 ? 0xDD : 0xFD, static_cast<uint8_t>(0x06 + 8 * (4 + (slot & 1))));
    } else {
      Put(static_cast<uint8_t>(0x06 + 8 * slot));
    }
    Put(byte(slot));
    Flush();
  }
  if (listed(12)) {
    Put(0x31);
    PutValue16(byte(12) * 256 + byte(13), -1);
    Flush();
  }
}

}  // namespace tevo
