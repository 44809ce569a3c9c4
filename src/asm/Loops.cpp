// Loops: not built yet; every statement reports error 211 so nothing is
// silently accepted.
#include "asm/Loops.h"

#include "driver/Assembler.h"

namespace tevo {

void TLoops::Statement(TToken) { ctx_.Msg.Error(211); }

}  // namespace tevo
