// Structures: not built yet; every statement reports error 211 so nothing is
// silently accepted.
#include "asm/Structures.h"

#include "driver/Assembler.h"

namespace tevo {

void TStructures::Statement(TToken) { ctx_.Msg.Error(211); }

}  // namespace tevo
