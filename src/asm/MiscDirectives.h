// The miscellaneous directives: SETPREFIX, SETRADIX, MULTIPASS, PROFILE, ZPUSH,
// TEVOASSERT, TEVOERROR, TEVOPRINT and their relatives, TEVOSLEEP, TEVORAND,
// TEVODATAFOLLOWS, the timers and the emulator directives.
#pragma once
#include "lexer/Tokens.h"

namespace tevo {

class TAssembler;

class TMiscDirectives final {
 public:
  explicit TMiscDirectives(TAssembler& ctx) : ctx_(ctx) {}
  TMiscDirectives(const TMiscDirectives&) = delete;
  TMiscDirectives& operator=(const TMiscDirectives&) = delete;

  // SETPREFIX SETRADIX MULTIPASS PROFILE ZPUSH TEVO...
  void Statement(TToken t);

 private:
  TAssembler& ctx_;
};

}  // namespace tevo
