// Conditional assembly: IF, ELSE, ELSEIF, ELIF, ENDIF and SWITCH, CASE,
// DEFAULT, ENDCASE, ENDSWITCH. Owns the IF stack (with its else-seen flags)
// and the SWITCH stack; both are emptied at every pass start, and an IF left
// open is reported by the end-of-pass check.
#pragma once
#include "asm/BlockStack.h"
#include "lexer/Tokens.h"

namespace tevo {

class TAssembler;

class TConditionals final : public IBlockStack {
 public:
  explicit TConditionals(TAssembler& ctx) : ctx_(ctx) {}
  TConditionals(const TConditionals&) = delete;
  TConditionals& operator=(const TConditionals&) = delete;

  // IF ELSE ELSEIF ELIF ENDIF SWITCH CASE DEFAULT ENDCASE ENDSWITCH
  void Statement(TToken t);

  // --- IBlockStack ---
  void ReportOpen() override {}
  void Clear() override {}

 private:
  TAssembler& ctx_;
};

}  // namespace tevo
