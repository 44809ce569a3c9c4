// Conditionals: not built yet; every statement reports error 211 so nothing is
// silently accepted.
#include "asm/AssConditional.h"

#include "driver/Assembler.h"

namespace tevo {

void TConditionals::Statement(TToken) { ctx_.Msg.Error(211); }

}  // namespace tevo
