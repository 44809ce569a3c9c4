// Statement replay: what a plain source line did in one pass, kept so that a
// later pass can do the same again without scanning and parsing the line.
//
// A line is recorded only when nothing but its own text, the address it
// starts at and the symbols it reads can change what it does: labels, EQU,
// Z80 instructions and the plain data lists, outside macros, aliases,
// #define, user functions and procedures, and with no message of any kind
// while it ran. The record keeps the symbols read with their values, the
// label it defines, the bytes it emitted and where the lexer stood after it.
// A later pass replays the record only when every one of those inputs is
// still the same; anything else is assembled afresh (and recorded again).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tevo {

class TAssembler;
struct TRec;

class TStatementReplay {
 public:
  explicit TStatementReplay(TAssembler& ctx);
  ~TStatementReplay();
  TStatementReplay(const TStatementReplay&) = delete;
  TStatementReplay& operator=(const TStatementReplay&) = delete;

  // Off: every line is assembled by scanning it (the result is the same).
  // Starts on unless the environment variable TEVO_REPLAY is "off".
  bool bEnabled = true;

 private:
  TAssembler& ctx_;
};

}  // namespace tevo
