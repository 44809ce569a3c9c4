// The Z80 instruction encoder, with the undocumented instructions, the
// pseudo-instructions and, behind their gate, the Z80N extensions: turns the
// operands after a mnemonic into machine code through the emitters.
//
// Operands are read into a small TOperand record by peeking at the lexer's
// items; each handler then decides on the record's kind and fields. The bytes
// of one instruction are collected in a fixed buffer and emitted together, so
// an instruction whose operands fail emits nothing, and SMC labels are
// defined at the address their byte lands on.
#pragma once
#include <cstdint>
#include <string>

#include "asm/StatementEnv.h"
#include "driver/Messages.h"
#include "lexer/LexPos.h"
#include "lexer/Tokens.h"

namespace tevo {

class TStatementTable;

// The addresses named by TEVODATAFOLLOWS: a CALL or RST to one of them does
// not flow on. The default lists none.
class IDataFollows {
 public:
  virtual ~IDataFollows() = default;
  virtual bool DataFollows(int32_t address) = 0;
};

class TNoDataFollows final : public IDataFollows {
 public:
  bool DataFollows(int32_t) override { return false; }
};

class TZ80Encoder {
 public:
  explicit TZ80Encoder(const TStatementEnv& env);
  // Enters this family's keywords in the statement dispatch table.
  void Register(TStatementTable& table);
  TZ80Encoder(const TZ80Encoder&) = delete;
  TZ80Encoder& operator=(const TZ80Encoder&) = delete;

  // Called with the lexer standing after the mnemonic keyword.
  void AssembleInstruction(TToken mnemonic);

  // The TEVODATAFOLLOWS list; null restores the default (no addresses).
  void SetDataFollows(IDataFollows* p) { dataFollows_ = p ? p : &noDataFollows_; }

  enum TOpKind : uint8_t {
    okNone,     // nothing usable was read (an error has been reported)
    okReg8,     // A B C D E H L, and the index halves (Prefix set)
    okI,
    okR,
    okF,
    okReg16,    // BC DE HL SP IX IY (Reg is the pair field, Prefix for IX/IY)
    okAF,
    okAFPrime,
    okInd,      // (BC) (DE) (HL) (SP) (C): Tok names the register
    okIndex,    // (IX+d) (IY+d): Prefix and Value (the displacement)
    okAbs,      // (nn)
    okImm,      // an expression
  };

  struct TOperand {
    TOpKind Kind = okNone;
    TToken Tok = tNil;    // the register keyword
    uint8_t Reg = 0;      // r or rr field
    uint8_t Prefix = 0;   // 0, 0xDD or 0xFD
    int32_t Value = 0;    // immediate, address or displacement
    int8_t Smc = -1;      // SMC label slot of the value (of the displacement for okIndex)
    int8_t Slot = -1;     // the line replay's program for Value, when Value is its value as read
  };

 private:
  // ---- Errors and mode (Z80_Common.cpp).
  bool Extended() const;
  bool StrictSyntax() const;
  bool NextGate() const;
  void Syntax();                // 201, skips the statement
  void RangeError(TErrorCode code = ecRange);  // reported without skipping: the instruction is still emitted
  // No error other than a range error so far in this instruction (the rule in
  // driver/Messages.h). Every report counts, also one the one-per-line rule
  // keeps quiet, so an error earlier on the same line -- a previous statement,
  // or the same macro-body line in an earlier expansion -- does not stop it.
  bool Ok() const { return bRangeOnly_ || msg_.ReportCount() == reportMark_; }

  // ---- Code buffer (Z80_Common.cpp).
  void Put(uint8_t b) {
    if (n_ >= kMaxCode) return;
    code_[n_] = b;
    smcAt_[n_] = -1;
    writable_[n_] = false;
    ++n_;
  }
  void Put(uint8_t a, uint8_t b) { Put(a); Put(b); }
  void PutPrefix(uint8_t prefix) { if (prefix) Put(prefix); }
  void PutValue8(int32_t v, int8_t smc);
  void PutValue16(int32_t v, int8_t smc);
  void PutValue16BE(int32_t v, int8_t smc);
  // The last `bytes` bytes put are the operand's value, low byte first, and
  // the encoding is the same for any value in lo..hi: a replay of the line
  // may put another value of the operand's expression there.
  void MarkValue(const TOperand& op, int bytes, int32_t lo, int32_t hi) { MarkValue(op.Slot, bytes, lo, hi); }
  void MarkValue(int8_t slot, int bytes, int32_t lo, int32_t hi);
  // Emits the buffer; the last byte ends the flow when `final` is set.
  void Flush(bool final = false);
  void DefineSmcLabel(int8_t slot, int32_t address);

  // ---- Operands (Z80_Operands.cpp).
  // Register keyword classification; false when the token is none.
  bool RegisterOf(TToken t, TOperand& op) const;
  static int Condition(TToken t, bool extended);
  // Reads one operand; `dest` selects the rule after an absolute form's ")".
  TOperand ReadOperand(bool dest);
  void ReadIndirect(TOperand& op);
  int32_t ReadDisplacement(int8_t& smc, int8_t& slot);
  void ReadZeroOffset();
  int8_t TakeSmc();
  int32_t CheckByte(int32_t v);       // -128..255
  int32_t CheckWord(int32_t v);       // -32768..65535
  int32_t CheckUByte(int32_t v);      // 0..255
  int32_t ReadBitNumber();
  bool ExpectComma();
  int ReadConditionComma();           // condition and its comma, or -1

  // ---- Handlers.
  bool Simple(TToken t);              // instructions without operands (Z80_Common.cpp)
  void Alu8(TToken t);                // Z80_Arith.cpp
  bool Alu8Operand(const TOperand& op, uint8_t base, uint8_t immCode);
  void Arith16(TToken t, const TOperand& dst);
  void IncDec(bool inc);
  void Rotate(uint8_t opcode);
  void BitOp(uint8_t base, bool isBit);
  void IndexCB(const TOperand& op, uint8_t code, bool allowCopy);
  void CBOperand(uint8_t code, bool allowCopy);
  void Jp();                          // Z80_Flow.cpp
  void Call();
  void Ret();
  void Rst();
  void Relative(TToken t);
  void Ex();
  void Im();
  void PushPop(bool push);
  void In();
  void Out();
  bool PortViaC(const TOperand& port) const;
  void PortA(uint8_t opcode, const TOperand& port);
  void Ld();                          // Z80_Loads.cpp
  bool LdPair(const TOperand& dst, const TOperand& src);
  bool LdPseudoIndex(const TOperand& dst, const TOperand& src);
  void Lm();
  bool Next(TToken t);                // Z80_N.cpp
  void Debug(uint8_t code);

  TStatementEnv env_;
  // The message counters, read by Ok() on every operand.
  const TMessages& msg_;
  TNoDataFollows noDataFollows_;
  IDataFollows* dataFollows_ = &noDataFollows_;

  // Bytes of the instruction being encoded.
  static constexpr int kMaxCode = 16;
  uint8_t code_[kMaxCode] = {};
  int8_t smcAt_[kMaxCode] = {};  // slot of an SMC label defined at this byte
  bool writable_[kMaxCode] = {};
  int n_ = 0;
  // Bytes marked by MarkValue: index in the buffer, program, byte of the value.
  struct TValueByte {
    uint8_t At, Part;
    int8_t Slot;
  };
  TValueByte marked_[kMaxCode] = {};
  int nMarked_ = 0;

  // SMC label names taken from the evaluator, one slot per labelled operand.
  static constexpr int kSmcSlots = 4;
  std::string smc_[kSmcSlots];
  int smcCount_ = 0;

  bool bRangeOnly_ = false;  // the first error of this instruction is our own range error
  int32_t reportMark_ = 0;   // the report count when the instruction began
  TLexMark mark_;  // reused for the absolute-operand attempt (keeps its capacity)
};

}  // namespace tevo
