// Instruction encoding (not yet built: every mnemonic reports error 211).
#include "asm/Z80_Common.h"

#include "driver/Assembler.h"

namespace tevo {

void TZ80Encoder::AssembleInstruction(TToken) { ctx_.Msg.Error(211); }

}  // namespace tevo
