// Statement replay: see Replay.h.
#include "asm/Replay.h"

#include <cstdlib>
#include <cstring>

#include "driver/Assembler.h"

namespace tevo {

TStatementReplay::TStatementReplay(TAssembler& ctx) : ctx_(ctx) {
  const char* v = std::getenv("TEVO_REPLAY");
  if (v && std::strcmp(v, "off") == 0) bEnabled = false;
}

TStatementReplay::~TStatementReplay() = default;

}  // namespace tevo
