// User-defined functions: the definition, the call with its frame, and the
// interpreter of the statement language. Every error inside a body stops
// the call: the frame notices it by the message routines' report count, so
// errors raised deep inside the evaluator or a nested call count too.
#include "expr/UserFunctions.h"

#include "asm/Skipper.h"
#include "asm/StatementTable.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/RunWatch.h"
#include "driver/Sources.h"
#include "expr/Evaluator.h"
#include "expr/TextFunctions.h"
#include "lexer/Parser.h"
#include "symbols/SymbolTable.h"

namespace tevo {

void TUserFunctions::Register(TStatementTable& table) {
  table.Register<&TUserFunctions::Definition>(this, {tFUNCTION});
}

namespace {

bool IsBlockOpen(const TLexer& L) {
  return (L.Item == I_TokenN && L.ITokVal == tBEGIN) ||
         (L.Item == I_Char && L.ITxt.size() == 1 && L.ITxt[0] == '{');
}

bool IsBlockClose(const TLexer& L) {
  return (L.Item == I_TokenN && L.ITokVal == tEND) ||
         (L.Item == I_Char && L.ITxt.size() == 1 && L.ITxt[0] == '}');
}

bool IsToken(const TLexer& L, TToken t) { return L.Item == I_TokenN && L.ITokVal == t; }

// Counts the nesting of the running statements for as long as it lives.
class TDepthGuard {
 public:
  explicit TDepthGuard(int32_t& depth) : depth_(depth) { ++depth_; }
  ~TDepthGuard() { --depth_; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;

 private:
  int32_t& depth_;
};

}  // namespace

void TUserFunctions::BeforeFirstPass() {
  for (TCallFrame& f : frames_) {
    f.Nodes.clear();
    f.State = fsRunning;
  }
  top_ = -1;
  current_ = -1;
  bExecute_ = true;
  depth_ = 0;
}

// ---- Definition: FUNCTION name "(" parameters ")" body.

void TUserFunctions::Definition() {
  TLexer& L = env_.Lexer;
  L.Peek();
  if (L.Item != I_Ident) {
    env_.Msg.ErrorAtName(ecSyntax, "rename the function");
    return;
  }
  pTRec fn = env_.Symbols.Declare(L.ITxt);
  L.Take();
  const int32_t mark = env_.Msg.ReportCount();
  env_.Symbols.DefineAddress(fn, 0);
  if (env_.Msg.ReportCount() != mark) return;  // a constant or a segment of that name
  fn->Mode = T_Function;
  fn->Val = TExpRes::Integer(0);
  fn->StartLex.Reset();  // until the header has been read without fault
  env_.Symbols.ReleaseParams(fn);
  if (!L.IsChar('(')) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  L.Take();
  if (!ReadParameters(fn)) return;
  if (!L.IsChar(')')) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  L.Take();
  TLexPos start;
  L.SavePos(start);
  if (!L.IsBegin()) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  fn->StartLex = start;
  SkipBody(fn);
}

// Parameters up to ")" or the end of the line: [VAR] name, anything after
// the name up to the next "," or ")" ignored (a type, say).
bool TUserFunctions::ReadParameters(pTRec fn) {
  TLexer& L = env_.Lexer;
  TpMacroParam tail = nullptr;
  for (;;) {
    L.Peek();
    if (L.Item == I_EOL || L.Item == I_Null || L.IsChar(')')) return true;
    bool byRef = false;
    if (IsToken(L, tVAR)) {
      byRef = true;
      L.Take();
      L.Peek();
    }
    if (L.Item != I_Ident) {
      env_.Msg.ErrorAtName(ecNotImplemented, "give the function parameter another name");
      return false;
    }
    for (TpMacroParam p = fn->pMacroParams; p; p = p->pNext) {
      if (p->Name == L.ITxt) {
        env_.Msg.Error(ecParameterDuplicated);
        return false;
      }
    }
    auto* param = new TMacroParam;
    param->Name = L.ITxt;
    param->bIsVar = byRef;
    (tail ? tail->pNext : fn->pMacroParams) = param;
    tail = param;
    L.Take();
    for (;;) {
      L.Peek();
      if (L.Item == I_EOL || L.Item == I_Null || L.IsChar(')')) break;
      const bool comma = L.IsComma();
      L.Take();
      if (comma) break;
    }
  }
}

// Passes over the body by counting "{" / BEGIN against "}" / END; the body's
// opening item is current. A body that the source never closes is fatal.
bool TUserFunctions::SkipBody(pTRec fn) {
  TLexer& L = env_.Lexer;
  if (SkipToMatchingItem(L, bcAsText, IsBlockOpen, IsBlockClose)) return true;
  L.RestoreFull(fn->StartLex.Get(), false);
  env_.Pass.StatementLine = fn->StartLex->ILine;
  env_.Msg.Fatal(ecMissingClose);
  return false;
}

// ---- Calls.

TExpRes TUserFunctions::Call(pTRec fn) {
  TLexer& L = env_.Lexer;
  if (top_ >= kFrameCount - 1) {
    env_.Msg.Error(ecOutOfResources);
    return TExpRes{};
  }
  TCallFrame& frame = frames_[++top_];
  frame.Nodes.clear();
  frame.State = fsRunning;
  if (!L.IsChar('(') || !ReadArguments(fn, frame)) {
    frame.Nodes.clear();
    --top_;
    env_.Msg.Error(ecOutOfResources);
    return TExpRes{};
  }
  const int32_t caller = current_;
  current_ = top_;
  if (bExecute_) RunBody(fn, frame);
  TExpRes result = *frame.Nodes.front().pVal;
  frame.Nodes.clear();
  --top_;
  current_ = caller;
  return result;
}

void TUserFunctions::StatementCall(pTRec fn) { Call(fn); }

// "(" arguments ")", the "(" current; values are read in the caller's frame.
bool TUserFunctions::ReadArguments(pTRec fn, TCallFrame& frame) {
  TLexer& L = env_.Lexer;
  AddNode(frame, "result", TExpRes::Integer(0));
  L.Take();
  for (TpMacroParam p = fn->pMacroParams; p; p = p->pNext) {
    if (p != fn->pMacroParams) {
      if (!L.IsComma()) {
        env_.Msg.Error(ecSyntax);
        return false;
      }
      L.Take();
    }
    if (p->bIsVar) {
      TExpRes* ref = ReadReference();
      if (!ref) {
        env_.Msg.Error(ecSyntax);
        return false;
      }
      TFunctEvalParam& node = frame.Nodes.emplace_back();
      node.Name = p->Name;
      node.pVal = ref;
    } else {
      AddNode(frame, p->Name, env_.Eval.EvalExpression());
    }
  }
  if (!L.IsChar(')')) {
    env_.Msg.Error(ecSyntax);
    return false;
  }
  L.Take();
  return true;
}

// A by-reference argument: a name of the caller's frame, or a variable
// symbol (with the label prefix first, then as written). Null otherwise.
TExpRes* TUserFunctions::ReadReference() {
  TLexer& L = env_.Lexer;
  L.Peek();
  if (L.Item != I_Ident) return nullptr;
  std::string name = L.ITxt;
  // The prefix the name is read under: the item after it may end a macro
  // argument and bring back the body's prefix.
  const std::string prefix = L.ProcPrefix;
  L.Take();
  while (L.IsChar('.')) {
    L.Take();
    L.Peek();
    if (L.Item != I_Ident && L.Item != I_TokenN) return nullptr;
    name += '.';
    name += L.ITxt;
    L.Take();
  }
  if (current_ >= 0) {
    if (TFunctEvalParam* node = FindNode(Frame(), name)) return node->pVal;
  }
  pTRec p = nullptr;
  if (!prefix.empty()) p = env_.Symbols.FindJoined(prefix, name, true);
  if (!p || p->Mode != T_VarVal || env_.Symbols.IsStaleVariable(p)) {
    // A variable under the prefix not assigned in this pass yet gives way to
    // the name as written, as in an expression.
    pTRec plain = env_.Symbols.Find(name, true);
    if (plain && plain->Mode == T_VarVal) p = plain;
  }
  return p && p->Mode == T_VarVal ? &p->Val : nullptr;
}

void TUserFunctions::RunBody(pTRec fn, TCallFrame& frame) {
  TLexer& L = env_.Lexer;
  *frame.Nodes.front().pVal = TExpRes::Error();
  if (!fn->StartLex.Has()) return;  // the definition failed
  TLexPos back;
  L.SavePos(back);
  const int32_t source = env_.Files.cSourceListPos;
  const int32_t line = env_.Pass.StatementLine;
  const int32_t aliasDepth = L.AliasDepth, aliasFloor = L.AliasFloor;
  L.AliasFloor = aliasDepth;  // the caller's alias texts wait for the body
  env_.Watch.Count(env_.Watch.MacroExpansions);
  L.RestoreFull(fn->StartLex.Get(), false);
  L.SkipBlankLines();
  frame.State = fsRunning;
  frame.ReportMark = env_.Msg.ReportCount();
  Statement(true);
  L.RestoreFull(back, false);
  L.AliasDepth = aliasDepth;
  L.AliasFloor = aliasFloor;
  env_.Files.cSourceListPos = source;
  env_.Pass.StatementLine = line;
}

TUserFunctions::TFunctEvalParam* TUserFunctions::FindNode(TCallFrame& frame, std::string_view name) {
  for (TFunctEvalParam& n : frame.Nodes)
    if (n.Name == name) return &n;
  return nullptr;
}

TUserFunctions::TFunctEvalParam& TUserFunctions::AddNode(TCallFrame& frame, const std::string& name,
                                                         const TExpRes& value) {
  TFunctEvalParam& n = frame.Nodes.emplace_back();
  n.Name = name;
  n.LocalVal = value;
  n.pVal = &n.LocalVal;
  return n;
}

const TExpRes* TUserFunctions::FindLocal(std::string_view name) {
  if (current_ < 0) return nullptr;
  const TFunctEvalParam* n = FindNode(Frame(), name);
  return n ? n->pVal : nullptr;
}

// ---- The statement language.

void TUserFunctions::Fail(TErrorCode code) {
  env_.Msg.Error(code);
  Frame().State = fsStopped;
}

bool TUserFunctions::Running() {
  TCallFrame& f = Frame();
  if (f.State == fsRunning && env_.Msg.ReportCount() != f.ReportMark) f.State = fsStopped;
  return f.State == fsRunning;
}

TExpRes TUserFunctions::Evaluate(bool run) {
  const bool saved = bExecute_;
  bExecute_ = run;
  TExpRes v = env_.Eval.EvalExpression();
  bExecute_ = saved;
  return v;
}

// An integer condition; passed over, it reads false. False when the call stops.
bool TUserFunctions::Condition(bool run, bool& value) {
  const TExpRes v = Evaluate(run);
  value = false;
  if (!Running()) return false;
  if (!run) return true;
  if (v.Sort != erInteger) {
    Fail(ecIntegerExpected);
    return false;
  }
  value = v.Int != 0;
  return true;
}

bool TUserFunctions::CountIteration(int32_t& n) {
  env_.Watch.Count(env_.Watch.LoopIterations);
  if (env_.Watch.StopRequested()) return false;  // the statement loop ends the run
  if (++n < LoopLimit) return true;
  Fail(ecOutOfResources);
  return false;
}

void TUserFunctions::Statement(bool run) {
  if (!Running()) return;
  if (depth_ >= kMaxStatementDepth) {
    Fail(ecOutOfResources);
    return;
  }
  TDepthGuard guard(depth_);
  TLexer& L = env_.Lexer;
  L.SkipBlankLines();  // also the statement line of messages
  switch (L.Item) {
    case I_Null: return;
    case I_Ident: Assignment(run); return;
    case I_Char:
      if (IsBlockOpen(L)) {
        Block(run);
        return;
      }
      break;
    case I_TokenN:
      switch (L.ITokVal) {
        case tBEGIN: Block(run); return;
        case tRETURN: Return(run); return;
        case tIF: If(run); return;
        case tWHILE: While(run); return;
        case tREPEAT: Repeat(run); return;
        case tPRINT: case tTEVOPRINT: Print(run, false); return;
        case tPRINTHEX: case tTEVOPRINTHEX: Print(run, true); return;
        case tSTATIC: Static(run); return;
        default: break;
      }
      break;
    default: break;
  }
  Fail(ecSyntax);  // ELSE, ELIF or UNTIL out of place, or anything else
}

// "{" statements "}" or BEGIN statements END.
void TUserFunctions::Block(bool run) {
  TLexer& L = env_.Lexer;
  L.Take();
  for (;;) {
    L.SkipBlankLines();
    if (L.Item == I_Null) return;
    if (IsBlockClose(L)) {
      L.Take();
      return;
    }
    if (!Running()) return;
    Statement(run);
  }
}

// name ("=" or ":=") expression; a new name becomes a local.
void TUserFunctions::Assignment(bool run) {
  TLexer& L = env_.Lexer;
  const std::string name = L.ITxt;
  L.Take();
  if (!L.IsAssignment()) {
    Fail(ecSyntax);
    return;
  }
  L.Take();
  TExpRes v = Evaluate(run);
  if (!run || !Running()) return;
  TFunctEvalParam* node = FindNode(Frame(), name);
  if (!node) node = &AddNode(Frame(), name, TExpRes::Error());
  *node->pVal = std::move(v);
}

void TUserFunctions::Return(bool run) {
  env_.Lexer.Take();
  TExpRes v = Evaluate(run);
  if (!run || !Running()) return;
  *Frame().Nodes.front().pVal = std::move(v);
  Frame().State = fsReturned;
}

// IF condition statement [ELSE statement]
void TUserFunctions::If(bool run) {
  TLexer& L = env_.Lexer;
  L.Take();
  bool cond = false;
  if (!Condition(run, cond)) return;
  Statement(run && cond);
  if (!Running()) return;
  L.SkipBlankLines();
  if (IsToken(L, tELSE)) {
    L.Take();
    Statement(run && !cond);
  }
}

// WHILE condition statement: the lexer goes back to the condition after
// every round; the last, false, test passes over the statement once.
void TUserFunctions::While(bool run) {
  TLexer& L = env_.Lexer;
  L.Take();
  TLexPos start;
  L.SavePos(start);
  int32_t rounds = 0;
  for (;;) {
    bool cond = false;
    if (!Condition(run, cond)) return;
    if (!cond) {
      Statement(false);
      return;
    }
    Statement(true);
    if (!Running() || !CountIteration(rounds)) return;
    L.RestoreFull(start, false);
  }
}

// REPEAT statements UNTIL condition
void TUserFunctions::Repeat(bool run) {
  TLexer& L = env_.Lexer;
  L.Take();
  TLexPos start;
  L.SavePos(start);
  int32_t rounds = 0;
  for (;;) {
    for (;;) {
      L.SkipBlankLines();
      if (L.Item == I_Null || !Running()) return;
      if (IsToken(L, tUNTIL)) break;
      Statement(run);
    }
    L.Take();
    bool cond = false;
    if (!Condition(run, cond)) return;
    if (!run || cond) return;
    if (!CountIteration(rounds)) return;
    L.RestoreFull(start, false);
  }
}

// PRINT / PRINTHEX (and the TEVO spellings): one line on standard output in
// the output pass. Integers and floats are followed by a blank, strings are
// not; an error value replaces the line so far with "[error]".
void TUserFunctions::Print(bool run, bool hex) {
  TLexer& L = env_.Lexer;
  L.Take();
  std::string line;
  for (;;) {
    const TExpRes v = Evaluate(run);
    if (!Running()) return;
    switch (v.Sort) {
      case erInteger:
        line += hex ? HexDigits(v.Int, 8) : std::to_string(v.Int);
        line += ' ';
        break;
      case erString: line += v.Str; break;
      case erFloat:
        line += GeneralFloat(v.Float);
        line += ' ';
        break;
      case erError: line = "[error]"; break;
    }
    if (!L.IsComma()) break;
    L.Take();
  }
  if (run && env_.Pass.bOutputPass) env_.Msg.WriteOut(line);
}

// STATIC name {"," name}: a node that refers to the symbol of that name,
// created as a variable holding an error value when there is none.
void TUserFunctions::Static(bool run) {
  TLexer& L = env_.Lexer;
  L.Take();
  for (;;) {
    L.Peek();
    if (L.Item != I_Ident) {
      Fail(ecSyntax);
      return;
    }
    const std::string name = L.ITxt;
    L.Take();
    if (run && !FindNode(Frame(), name)) {
      pTRec p = env_.Symbols.Find(name, false);
      if (!p || p->Mode == T_Undef) {
        p = env_.Symbols.Declare(name);
        env_.Symbols.AssignValue(p, TExpRes::Error(), false);
      }
      TFunctEvalParam& node = Frame().Nodes.emplace_back();
      node.Name = name;
      node.pVal = &p->Val;
    }
    if (!L.IsComma()) return;
    L.Take();
  }
}

}  // namespace tevo
