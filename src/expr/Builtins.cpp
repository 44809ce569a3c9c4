// The built-in functions of the expression language.
#include "driver/Assembler.h"
#include "expr/Evaluator.h"

namespace tevo {

bool TEvaluator::Builtin(TExpRes&, TToken) { return false; }

}  // namespace tevo
