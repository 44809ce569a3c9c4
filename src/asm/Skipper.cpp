// Block comments, the one scan every other scan may call into.
#include "asm/Skipper.h"

namespace tevo {

bool SkipBlockCommentBody(TLexer& L) {
  TSkippingScope skipping(L, true);
  int32_t depth = 1;
  while (depth > 0) {
    L.Peek();
    if (L.Item == I_Null) return false;
    L.Take();
    if (IsBlockCommentOpen(L)) ++depth;
    else if (IsBlockCommentClose(L)) --depth;
  }
  return true;
}

}  // namespace tevo
