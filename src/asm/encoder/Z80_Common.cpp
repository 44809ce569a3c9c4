// Instruction encoding: the mnemonic dispatch, the dialect gates, the error
// policy (a range error still emits the instruction with 0 in the bad field,
// any other error emits nothing), the code buffer with its SMC labels, and
// the instructions without operands.
#include "asm/encoder/Z80_Common.h"

#include "asm/image/Machine.h"
#include "asm/StatementTable.h"
#include "driver/Messages.h"
#include "lexer/Parser.h"
#include "symbols/Predefined.h"
#include "symbols/SymbolTable.h"

namespace tevo {

// Turns one mnemonic and its operands into bytes and hands them to the machine.
// AssembleInstruction clears the per-instruction state, notes the message count and calls a
// handler, which reads operands, fills the buffer through the Put functions and ends with Flush.
// Ok() compares the message count with that note, so handlers can stop after a failed operand
// before anything is emitted. MarkValue has to follow directly on the bytes it describes, and
// Flush must come after both, since it empties the buffer and the marks.
void TZ80Encoder::Register(TStatementTable& table) {
  // The Z80 instructions, the pseudo-instruction LM, the Z80N instructions
  // and the emulator break and exit codes.
  table.Register<&TZ80Encoder::AssembleInstruction>(this, {
    tADC, tADD, tAND, tBIT, tCALL, tCCF, tCP, tCPD, tCPDR, tCPI, tCPIR, tCPL, tDAA, tDEC, tDI, tDJNZ,
    tEI, tEOR, tEX, tEXX, tHALT, tIM, tIN, tINC, tIND, tINDR, tINI, tINIR, tJP, tJR, tLD, tLDD,
    tLDDR, tLDI, tLDIR, tNEG, tNOP, tOR, tOTDR, tOTIR, tOUT, tOUTD, tOUTI, tPOP, tPUSH, tRES, tRET, tRETI,
    tRETN, tRL, tRLA, tRLC, tRLCA, tRLD, tRR, tRRA, tRRC, tRRCA, tRRD, tRST, tSBC, tSCF, tSET, tSLA,
    tSLI, tSLL, tSL1, tSRA, tSRL, tSUB, tXOR, tLM,
    tBRLC, tBSLA, tBSRA, tBSRF, tBSRL, tLDDRX, tLDDX, tLDIRSCALE, tLDIRX, tLDIX, tLDPIRX, tLDWS, tMIRROR, tMUL,
    tNEXTREG, tOUTINB, tPIXELAD, tPIXELDN, tSETAE, tSWAPNIB, tTEST,
    tDBGBREAK, tDBGEXIT}, kfReplayable);
}

TZ80Encoder::TZ80Encoder(const TStatementEnv& env)
    : env_(env), msg_(env.Msg) {}

bool TZ80Encoder::Extended() const { return env_.Options().Value(zoStrict) == 0; }
bool TZ80Encoder::StrictSyntax() const { return env_.Options().Value(zoStrictSyntax) != 0; }
// Strict mode wins: the Z80N instructions stay closed under zoStrict even when zoSupportNext is
// set.
bool TZ80Encoder::NextGate() const {
  return env_.Options().Value(zoSupportNext) != 0 && env_.Options().Value(zoStrict) == 0;
}

void TZ80Encoder::Syntax() { env_.Msg.Error(ecSyntax); }

void TZ80Encoder::RangeError(TErrorCode code) {
  // Must be sampled before the report, which raises the count. With a mark of 7 and a count of 7
  // the range error is the first, so the flag is set and Ok() stays true at count 8; after an
  // earlier error of another kind the flag stays clear and the instruction remains failed.
  const bool first = msg_.ReportCount() == reportMark_;
  env_.Msg.ErrorWithText(code, std::string(), false);
  if (first) bRangeOnly_ = true;
}


// ---- Code buffer.

void TZ80Encoder::PutValue8(int32_t v, int8_t smc) {
  // Keeps the low eight bits, so -1 is stored as 0xFF.
  Put(static_cast<uint8_t>(v));
  if (smc >= 0) {
    // Put has already advanced n_ and cleared both entries for the new byte, so these have to be
    // set after it, at n_ - 1.
    smcAt_[n_ - 1] = smc;
    writable_[n_ - 1] = true;
  }
}

// Low byte first: 0x1234 gives 34 12. An SMC label names the low byte, but both bytes become
// writable. The unsigned cast makes the shift well defined for negative values, so -2 gives FE FF.
void TZ80Encoder::PutValue16(int32_t v, int8_t smc) {
  PutValue8(v, smc);
  Put(static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8));
  writable_[n_ - 1] = smc >= 0;
}

// High byte first: 0x1234 gives 12 34, and an SMC label therefore lands on the high byte.
void TZ80Encoder::PutValue16BE(int32_t v, int8_t smc) {
  PutValue8(static_cast<int32_t>(static_cast<uint32_t>(v) >> 8), smc);
  Put(static_cast<uint8_t>(v));
  writable_[n_ - 1] = smc >= 0;
}

void TZ80Encoder::MarkValue(int8_t slot, int bytes, int32_t lo, int32_t hi) {
  // A negative slot means the operand has no program to replay, so there is nothing to record.
  if (slot < 0 || !env_.Recorder().Recording() || n_ < bytes || nMarked_ + bytes > kMaxCode) return;
  env_.Recorder().NoteRange(slot, lo, hi);
  // Positions count back from the end of the buffer: after ED 34 lo hi, n_ is 4, so the two bytes
  // are noted at 2 and 3 as parts 0 and 1. A byte put before this call would shift them onto the
  // wrong place.
  for (int i = 0; i < bytes; ++i)
    marked_[nMarked_++] = TValueByte{static_cast<uint8_t>(n_ - bytes + i), static_cast<uint8_t>(i), slot};
}

void TZ80Encoder::DefineSmcLabel(int8_t slot, int32_t address) {
  // Only slots already taken by this instruction have a name in smc_; -1, for no label, is turned
  // away too.
  if (slot < 0 || slot >= smcCount_) return;
  env_.Symbols.DefineAddress(env_.Symbols.Declare(smc_[slot]), address);
}

void TZ80Encoder::Flush(bool final) {
  TMachine& m = env_.Machine;
  // The marks hold indexes into this buffer, so they are passed on before the bytes leave it and
  // n_ is reset.
  if (nMarked_ > 0) {
    if (env_.Recorder().Recording())
      for (int i = 0; i < nMarked_; ++i) env_.Recorder().NoteValueByte(marked_[i].At, marked_[i].Slot, marked_[i].Part);
    nMarked_ = 0;
  }
  if (smcCount_ == 0) {  // no SMC label to define between the bytes
    m.EmitCode(code_, writable_, n_, !final);
    n_ = 0;
    return;
  }
  // Emitted one at a time because SegPC must be read just before its byte goes out; emitting the
  // whole buffer at once would give no address for a label in the middle. With final set and three
  // bytes, the first two still flow on and only the third does not.
  for (int i = 0; i < n_; ++i) {
    if (smcAt_[i] >= 0) DefineSmcLabel(smcAt_[i], m.Segments.Current().SegPC);
    m.EmitByte(code_[i], true, !(final && i == n_ - 1), writable_[i]);
  }
  n_ = 0;
}

// ---- Dispatch.

void TZ80Encoder::AssembleInstruction(TToken t) {
  // An instruction that failed never reached Flush, so its bytes and marks may still be here and
  // would otherwise join this one.
  n_ = 0;
  nMarked_ = 0;
  smcCount_ = 0;
  bRangeOnly_ = false;
  // Taken before any operand is read, so that errors from earlier statements do not count against
  // this one.
  reportMark_ = msg_.ReportCount();
  switch (t) {
    case tADD: case tADC: case tSUB: case tSBC: case tAND: case tXOR: case tEOR: case tOR: case tCP:
      Alu8(t);
      break;
    case tINC: IncDec(true); break;
    case tDEC: IncDec(false); break;
    // The codes are 8 apart because the low three bits hold the operand: SRL (HL) is 0x38 + 6,
    // giving CB 3E.
    case tRLC: Rotate(0x00); break;
    case tRRC: Rotate(0x08); break;
    case tRL: Rotate(0x10); break;
    case tRR: Rotate(0x18); break;
    case tSLA: Rotate(0x20); break;
    case tSRA: Rotate(0x28); break;
    case tSLL: case tSLI: case tSL1:
      // In strict mode the keyword is passed over: what follows is a new statement.
      if (!Extended()) return;
      Rotate(0x30);
      break;
    case tSRL: Rotate(0x38); break;
    // The bit number adds 8 for each step, so BIT 3,(HL) is 0x40 + 24 + 6, giving CB 5E. The true
    // refuses the ",r" copy, as BIT produces no result to store; RES and SET allow it.
    case tBIT: BitOp(0x40, true); break;
    case tRES: BitOp(0x80, false); break;
    case tSET: BitOp(0xC0, false); break;
    case tJP: Jp(); break;
    case tCALL: Call(); break;
    case tRET: Ret(); break;
    case tRST: Rst(); break;
    case tJR: case tDJNZ: Relative(t); break;
    case tEX: Ex(); break;
    case tIM: Im(); break;
    case tPUSH: PushPop(true); break;
    case tPOP: PushPop(false); break;
    case tIN: In(); break;
    case tOUT: Out(); break;
    case tLD: Ld(); break;
    case tLM: Lm(); break;
    case tDBGBREAK: Debug(0x01); break;
    case tDBGEXIT: Debug(0x00); break;
    default:
      // Next is asked only when Simple does not know the token; if both decline, the mnemonic is a
      // syntax error.
      if (!Simple(t) && !Next(t)) {
        Syntax();
        return;
      }
      break;
  }
  // A statement ends after its operands; anything else is a syntax error.
  if (Ok() && !env_.Lexer.IsEndOfStatement()) Syntax();
}

// Instructions without operands: one or two bytes.
bool TZ80Encoder::Simple(TToken t) {
  // An ed of 0 means no prefix, as PutPrefix skips zero: NOP becomes 00 alone and NEG becomes ED
  // 44.
  uint8_t ed = 0, op = 0;
  bool final = false;
  switch (t) {
    case tNOP: op = 0x00; break;
    case tRLCA: op = 0x07; break;
    case tRRCA: op = 0x0F; break;
    case tRLA: op = 0x17; break;
    case tRRA: op = 0x1F; break;
    case tDAA: op = 0x27; break;
    case tCPL: op = 0x2F; break;
    case tSCF: op = 0x37; break;
    case tCCF: op = 0x3F; break;
    case tHALT: op = 0x76; break;
    case tEXX: op = 0xD9; break;
    case tDI: op = 0xF3; break;
    case tEI: op = 0xFB; break;
    case tNEG: ed = 0xED, op = 0x44; break;
    // RETN and RETI leave the current code, so their last byte ends the flow; HALT does not, since
    // execution can go on after an interrupt.
    case tRETN: ed = 0xED, op = 0x45, final = true; break;
    case tRETI: ed = 0xED, op = 0x4D, final = true; break;
    case tRRD: ed = 0xED, op = 0x67; break;
    case tRLD: ed = 0xED, op = 0x6F; break;
    // The block instructions follow a pattern: 8 is added for the decrementing form and 0x10 for
    // the repeating one, so LDI A0 leads to LDD A8, LDIR B0 and LDDR B8.
    case tLDI: ed = 0xED, op = 0xA0; break;
    case tCPI: ed = 0xED, op = 0xA1; break;
    case tINI: ed = 0xED, op = 0xA2; break;
    case tOUTI: ed = 0xED, op = 0xA3; break;
    case tLDD: ed = 0xED, op = 0xA8; break;
    case tCPD: ed = 0xED, op = 0xA9; break;
    case tIND: ed = 0xED, op = 0xAA; break;
    case tOUTD: ed = 0xED, op = 0xAB; break;
    case tLDIR: ed = 0xED, op = 0xB0; break;
    case tCPIR: ed = 0xED, op = 0xB1; break;
    case tINIR: ed = 0xED, op = 0xB2; break;
    case tOTIR: ed = 0xED, op = 0xB3; break;
    case tLDDR: ed = 0xED, op = 0xB8; break;
    case tCPDR: ed = 0xED, op = 0xB9; break;
    case tINDR: ed = 0xED, op = 0xBA; break;
    case tOTDR: ed = 0xED, op = 0xBB; break;
    // Leaves before anything is put, so the buffer is still empty when Next tries the token.
    default: return false;
  }
  PutPrefix(ed);
  Put(op);
  Flush(final);
  return true;
}

}  // namespace tevo
