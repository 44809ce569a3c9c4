// Imports: not built yet; every statement reports error 211 so nothing is
// silently accepted.
#include "asm/Imports.h"

#include "driver/Assembler.h"

namespace tevo {

void TImports::Statement(TToken) { ctx_.Msg.Error(211); }

}  // namespace tevo
