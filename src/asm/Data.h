// The data directives: DB, DW, DL, DF, DS, DH, DG and their relatives, with
// the shared data-list reader.
#pragma once
#include "lexer/Tokens.h"

namespace tevo {

class TAssembler;

class TDataDirectives {
 public:
  explicit TDataDirectives(TAssembler& ctx) : ctx_(ctx) {}
  TDataDirectives(const TDataDirectives&) = delete;
  TDataDirectives& operator=(const TDataDirectives&) = delete;

  // Called with the lexer standing after the directive keyword.
  void DataDirective(TToken directive);

 private:
  TAssembler& ctx_;
};

}  // namespace tevo
