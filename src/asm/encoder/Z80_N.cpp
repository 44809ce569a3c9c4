// The ZX Spectrum Next (Z80N) instructions with operands of their own, the
// ones without operands, and the emulator control codes DBGBREAK and DBGEXIT.
// All are behind one gate: zoSupportNext set and zoStrict clear. ADD rr,A,
// ADD rr,nn, PUSH nn and JP (C) are encoded by the Z80 handlers.
#include "asm/encoder/Z80_Common.h"

#include "expr/Evaluator.h"
#include "lexer/Parser.h"
#include "symbols/Predefined.h"

namespace tevo {

bool TZ80Encoder::Next(TToken t) {
  uint8_t op = 0;
  switch (t) {
    case tSWAPNIB: op = 0x23; break;
    case tLDIX: op = 0xA4; break;
    case tLDWS: op = 0xA5; break;
    case tLDIRX: op = 0xB4; break;
    case tLDDX: op = 0xAC; break;
    case tLDDRX: op = 0xBC; break;
    case tLDPIRX: op = 0xB7; break;
    case tLDIRSCALE: op = 0xB6; break;
    case tOUTINB: op = 0x90; break;
    case tPIXELDN: op = 0x93; break;
    case tPIXELAD: op = 0x94; break;
    case tSETAE: op = 0x95; break;
    case tBSLA: op = 0x28; break;
    case tBSRA: op = 0x29; break;
    case tBSRL: op = 0x2A; break;
    case tBSRF: op = 0x2B; break;
    case tBRLC: op = 0x2C; break;
    case tMIRROR: case tMUL: case tTEST: case tNEXTREG: break;
    default: return false;
  }
  if (!NextGate()) {
    Syntax();
    return true;
  }
  TLexer& L = env_.Lexer;
  switch (t) {
    case tBSLA: case tBSRA: case tBSRL: case tBSRF: case tBRLC:
      // "DE,B" may be left out.
      if (L.IsToken(tDE)) {
        L.Take();
        if (!ExpectComma()) return true;
        if (!L.IsToken(tB)) {
          Syntax();
          return true;
        }
        L.Take();
      }
      break;
    case tMIRROR:
      if (!L.IsToken(tA)) {
        Syntax();
        return true;
      }
      L.Take();
      op = 0x24;
      break;
    case tMUL:
      if (L.IsToken(tD) || L.IsToken(tE)) {
        const TToken first = L.ITokVal;
        L.Take();
        if (!ExpectComma()) return true;
        if (!L.IsToken(first == tD ? tE : tD)) {
          Syntax();
          return true;
        }
        L.Take();
      }
      op = 0x30;
      break;
    case tTEST: {
      const int32_t v = env_.Eval.EvalInteger();
      const int8_t smc = TakeSmc();
      if (!Ok()) return true;
      Put(0xED, 0x27);
      PutValue8(CheckByte(v), smc);
      Flush();
      return true;
    }
    case tNEXTREG: {
      // The register number is a byte taken modulo 256.
      const int32_t reg = CheckByte(env_.Eval.EvalInteger());
      const int8_t regSmc = TakeSmc();
      if (!ExpectComma()) return true;
      if (L.IsToken(tA)) {
        L.Take();
        Put(0xED, 0x92);
        PutValue8(reg, regSmc);
      } else {
        const int32_t v = env_.Eval.EvalInteger();
        const int8_t smc = TakeSmc();
        if (!Ok()) return true;
        Put(0xED, 0x91);
        PutValue8(reg, regSmc);
        PutValue8(CheckByte(v), smc);
      }
      Flush();
      return true;
    }
    default:
      break;
  }
  Put(0xED, op);
  Flush();
  return true;
}

// DBGBREAK and DBGEXIT: nothing unless zoDebug is set; then behind the Z80N gate.
void TZ80Encoder::Debug(uint8_t code) {
  if (env_.Options().Value(zoDebug) == 0) return;
  if (!NextGate()) {
    Syntax();
    return;
  }
  Put(0xDD, code);
  Flush();
}

}  // namespace tevo
