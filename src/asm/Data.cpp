// Data directives (not yet built: every directive reports error 211).
#include "asm/Data.h"

#include "driver/Assembler.h"

namespace tevo {

void TDataDirectives::DataDirective(TToken) { ctx_.Msg.Error(211); }

}  // namespace tevo
