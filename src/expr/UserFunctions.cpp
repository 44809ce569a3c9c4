// User-defined functions: not built yet; FUNCTION and statement-level calls
// report error 211, calls in expressions yield integer 0.
#include "expr/UserFunctions.h"

#include "driver/Assembler.h"

namespace tevo {

void TUserFunctions::Definition() { ctx_.Msg.Error(211); }
void TUserFunctions::StatementCall(pTRec) { ctx_.Msg.Error(211); }

}  // namespace tevo
