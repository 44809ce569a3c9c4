// The Z80 instruction encoder, with the undocumented instructions, the
// pseudo-instructions and, behind their gate, the Z80N extensions: turns the
// operands after a mnemonic into machine code through the emitters.
#pragma once
#include "lexer/Tokens.h"

namespace tevo {

class TAssembler;

class TZ80Encoder {
 public:
  explicit TZ80Encoder(TAssembler& ctx) : ctx_(ctx) {}
  TZ80Encoder(const TZ80Encoder&) = delete;
  TZ80Encoder& operator=(const TZ80Encoder&) = delete;

  // Called with the lexer standing after the mnemonic keyword.
  void AssembleInstruction(TToken mnemonic);

 private:
  TAssembler& ctx_;
};

}  // namespace tevo
