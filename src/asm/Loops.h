// Loops: LOOP/DUP ... LEND, REPT ... MEND or LEND, REPEAT ... UNTIL,
// WHILE ... WEND and FOR ... NEXT. Owns the four loop stacks and the REPT
// counter; a body is repeated by returning the lexer to a saved position.
#pragma once
#include "asm/BlockStack.h"
#include "lexer/Tokens.h"

namespace tevo {

class TAssembler;

class TLoops final : public IBlockStack {
 public:
  explicit TLoops(TAssembler& ctx) : ctx_(ctx) {}
  TLoops(const TLoops&) = delete;
  TLoops& operator=(const TLoops&) = delete;

  // LOOP LEND REPT REPEAT UNTIL WHILE WEND FOR NEXT FEND
  void Statement(TToken t);

  // --- IBlockStack ---
  void ReportOpen() override {}
  void Clear() override {}

 private:
  TAssembler& ctx_;
};

}  // namespace tevo
