// Imports: IMPORT_BIN, IMPORT_COMPARISON, IMPORT_HEX and IMPORT_CPM place the
// bytes of other files in the image.
#pragma once
#include "lexer/Tokens.h"

namespace tevo {

class TAssembler;

class TImports final {
 public:
  explicit TImports(TAssembler& ctx) : ctx_(ctx) {}
  TImports(const TImports&) = delete;
  TImports& operator=(const TImports&) = delete;

  // IMPORT_BIN IMPORT_COMPARISON IMPORT_CPM IMPORT_HEX
  void Statement(TToken t);

 private:
  TAssembler& ctx_;
};

}  // namespace tevo
