// What a statement handler may reach: the lexer, the evaluator, the message
// routines, the pass state, the machine (memory image, segments and the
// emitters), the symbol table, the source files, the run watch, the option
// cells and the replay's recorder, each by name. The context builds one and
// hands it to every statement family's constructor, with the few peers a
// family needs beside it; a handler never sees the context itself.
#pragma once

#include "asm/replay/Recorder.h"

namespace tevo {

class TLexer;
class TEvaluator;
class TMessages;
struct TPassState;
class TMachine;
class TSymbolTable;
class TSourceFiles;
struct TRunWatch;
class TOptionCells;

class TStatementEnv {
 public:
  TLexer& Lexer;
  TEvaluator& Eval;
  TMessages& Msg;
  TPassState& Pass;
  TMachine& Machine;
  TSymbolTable& Symbols;
  TSourceFiles& Files;
  TRunWatch& Watch;

  TStatementEnv(TLexer& lexer, TEvaluator& eval, TMessages& msg, TPassState& pass, TMachine& machine,
                TSymbolTable& symbols, TSourceFiles& files, TRunWatch& watch, const TOptionCells& options,
                TRecorderDoor recorder)
      : Lexer(lexer), Eval(eval), Msg(msg), Pass(pass), Machine(machine), Symbols(symbols), Files(files),
        Watch(watch), options_(&options), recorder_(recorder) {}

  // The option cells (what they point at moves when an option is declared).
  const TOptionCells& Options() const { return *options_; }
  // The replay, or with replay off the recorder that records nothing.
  IStatementRecorder& Recorder() const { return recorder_(); }

 private:
  const TOptionCells* options_;
  TRecorderDoor recorder_;
};

}  // namespace tevo
