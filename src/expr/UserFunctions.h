// User-defined functions: FUNCTION definitions written between "[[" and "]]",
// their statement language, and calls from expressions and from statement
// level. Owns the call frames; the evaluator reaches it through IExprFunctions.
//
// A body stays source text. The definition records where it starts and
// skips it; a call jumps there with a full lexer restore, interprets one
// statement (the body block) and jumps back. The same grammar is used to
// pass over a statement without executing it (an untaken IF branch, the
// last test of a loop): expressions are then still read, but with the
// execution flag false, so calls inside them do not run their bodies.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "asm/StatementEnv.h"
#include "driver/ErrorCodes.h"
#include "expr/ExprServices.h"

namespace tevo {

class TStatementTable;

class TUserFunctions final : public IExprFunctions {
 public:
  static constexpr int kFrameCount = 100;
  // A WHILE or REPEAT of one call that goes round this often is taken for
  // an endless loop: error 212 and the call stops. Large enough for a loop
  // over all 64K addresses, small enough that a loop that never ends costs
  // a fraction of a second in each pass.
  static constexpr int32_t kMaxLoopIterations = 100000;
  // Statements nested deeper than this (blocks, IF, loops) are error 212,
  // so no input can exhaust the machine stack.
  static constexpr int32_t kMaxStatementDepth = 500;

  explicit TUserFunctions(const TStatementEnv& env) : env_(env) {}
  // Enters this family's keywords in the statement dispatch table.
  void Register(TStatementTable& table);

  // The loop limit in use (tests lower it to keep an endless loop short).
  int32_t LoopLimit = kMaxLoopIterations;
  TUserFunctions(const TUserFunctions&) = delete;
  TUserFunctions& operator=(const TUserFunctions&) = delete;

  // FUNCTION at statement level.
  void Definition();
  // name(...) at statement level for a function symbol; the result is dropped.
  // The current item is what follows the name.
  void StatementCall(pTRec fn);
  // Before pass 1: no frames, execution flag true.
  void BeforeFirstPass();
  // End of a run: frames still open (after a fatal error) are released.
  void EndOfRun() { BeforeFirstPass(); }

  // --- IExprFunctions ---
  const TExpRes* FindLocal(std::string_view name) override;
  TExpRes Call(pTRec fn) override;

 private:
  enum TFrameState : uint8_t { fsRunning = 0, fsStopped = 1, fsReturned = 2 };
  // One name of a frame: "result", a parameter or a local. pVal is the
  // node's own LocalVal, or the value of a caller's node or of a symbol.
  struct TFunctEvalParam {
    std::string Name;
    TExpRes* pVal = nullptr;
    TExpRes LocalVal;
  };
  struct TCallFrame {
    TFrameState State = fsRunning;
    int32_t ReportMark = 0;  // error reports before the body started
    std::deque<TFunctEvalParam> Nodes;  // stable addresses; "result" first
  };

  // Definition helpers.
  bool ReadParameters(pTRec fn);
  bool SkipBody(pTRec fn);

  // Calls.
  bool ReadArguments(pTRec fn, TCallFrame& frame);
  TExpRes* ReadReference();
  void RunBody(pTRec fn, TCallFrame& frame);
  TFunctEvalParam* FindNode(TCallFrame& frame, std::string_view name);
  TFunctEvalParam& AddNode(TCallFrame& frame, const std::string& name, const TExpRes& value);

  // The statement language; run false passes over the statement.
  void Statement(bool run);
  void Block(bool run);
  void Assignment(bool run);
  void Return(bool run);
  void If(bool run);
  void While(bool run);
  void Repeat(bool run);
  void Print(bool run, bool hex);
  void Static(bool run);
  TExpRes Evaluate(bool run);
  bool Condition(bool run, bool& value);
  bool CountIteration(int32_t& n);
  void Fail(TErrorCode code);
  bool Running();  // the current frame goes on: no error reported, no RETURN
  TCallFrame& Frame() { return frames_[current_]; }

  TStatementEnv env_;
  TCallFrame frames_[kFrameCount];
  int32_t top_ = -1;      // highest frame in use
  int32_t current_ = -1;  // the frame whose names expressions see
  bool bExecute_ = true;  // false while a statement is only passed over
  int32_t depth_ = 0;     // statement nesting of the running bodies
};

}  // namespace tevo
