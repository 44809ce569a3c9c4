// Structures, segments and alignment: STRUCT ... SEND, SEGMENT, ALIGN and
// MALIGN ... MALIGNED. Owns the STRUCT stack, the MALIGN stack, its block
// numbering and the alignment decisions kept from pass to pass.
#pragma once
#include "asm/BlockStack.h"
#include "lexer/Tokens.h"

namespace tevo {

class TAssembler;

class TStructures final : public IBlockStack {
 public:
  explicit TStructures(TAssembler& ctx) : ctx_(ctx) {}
  TStructures(const TStructures&) = delete;
  TStructures& operator=(const TStructures&) = delete;

  // STRUCT SEND SEGMENT ALIGN MALIGN MALIGNED
  void Statement(TToken t);

  // --- IBlockStack ---
  void ReportOpen() override {}
  void Clear() override {}

 private:
  TAssembler& ctx_;
};

}  // namespace tevo
