// The pass: its resets, the statement loop, labels and their scopes, the
// assignments, block comments, the return from included files and the check
// for control structures left open at the end of the pass.
#include "asm/VerOzu.h"

#include "asm/directives/Imports.h"
#include "asm/image/Machine.h"
#include "asm/control/Macros.h"
#include "asm/directives/MiscDirectives.h"
#include "asm/Skipper.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/RunWatch.h"
#include "driver/Sources.h"
#include "expr/Evaluator.h"
#include "expr/MT19937.h"
#include "expr/UserFunctions.h"
#include "lexer/Parser.h"
#include "symbols/Predefined.h"
#include "symbols/SymbolTable.h"

namespace tevo {

namespace {

constexpr const char* kGlobalScope = "_global";

bool IsLabelDirective(const TLexer& L) {
  return L.Item == I_TokenN && (L.ITokVal == tLABEL || L.ITokVal == tVARIABLE);
}

}  // namespace

// Alias expansions still open when the pass ends (the lexer owns their stack).
class VerOzu::TAliasBlocks final : public IBlockStack {
 public:
  explicit TAliasBlocks(const TStatementEnv& env) : env_(env) {}
  void ReportOpen() override {
    TLexer& L = env_.Lexer;
    for (; L.AliasDepth > 0; --L.AliasDepth) {
      const TAliasStackEntry& e = L.AliasEntry(L.AliasDepth);
      env_.Files.cSourceListPos = e.InvocationSrc;
      env_.Pass.StatementLine = e.InvocationLine;
      env_.Msg.ErrorWithText(ecMissingClose, std::string(), false);
    }
  }
  void Clear() override { env_.Lexer.AliasDepth = 0; }

 private:
  TStatementEnv env_;
};

VerOzu::VerOzu(const TStatementEnv& env, TStatementLoopPeers peers)
    : env_(env), p_(std::move(peers)), aliasBlocks_(std::make_unique<TAliasBlocks>(env)) {
  blocks_[bkAlias] = aliasBlocks_.get();
}

VerOzu::~VerOzu() = default;

void VerOzu::SetBlockStack(TBlockKind kind, IBlockStack* stack) {
  if (kind < kBlockKindCount) blocks_[kind] = stack;
}

// ---- The pass.

void VerOzu::AssemblePass(int sourceNumber) {
  StartPass(sourceNumber);
  RunStatements();
}

void VerOzu::RunStatements() {
  for (;;) {
    StatementLoop();
    env_.Pass.bStop = true;
    if (env_.Pass.bAbort || bEndPassNow_ || !ReturnFromInclude()) break;
  }
  if (!env_.Pass.bAbort && !bEndPassNow_) EndOfPassCheck();
}

// The resets of a pass, in the order the later ones depend on.
void VerOzu::StartPass(int sourceNumber) {
  env_.Machine.BeginPass();  // Next map, PROFILE flag, final-pass image and map, segment 0
  p_.BeginPass();          // counters, requests, include stack, output table, stop and abort
  env_.Lexer.BeginPass(sourceNumber);
  env_.Lexer.Restart();
  p_.Macros.BeginPass();  // scope counter, procedure scope stack
  env_.Lexer.ProcPrefix.clear();
  env_.Lexer.sLastMainLabel = kGlobalScope;
  env_.Lexer.sLastRawLabel = kGlobalScope;
  ClearBlockStacks();
  pending_ = nullptr;
  p_.Predefined.DefinePredefinedSymbols();
  env_.Eval.BeginPass();
  p_.Misc.BeginPass();  // TEVODATAFOLLOWS lists, breakpoints
  p_.Random.Seed(env_.Pass.RunSeed);
  env_.Recorder().BeginPass();
  bColon_ = false;
  bLocal_ = false;
  bEndPassNow_ = false;
}

void VerOzu::BeforeFirstPass() {
  env_.Recorder().BeginRun();
  p_.Functions.BeforeFirstPass();
  p_.Misc.BeginRun();
  p_.Imports.BeginRun();
}

void VerOzu::EndOfRun() {
  p_.Functions.EndOfRun();
  env_.Lexer.ProcPrefix.clear();
  p_.Macros.EndOfRun();
  ClearBlockStacks();
  pending_ = nullptr;
  env_.Lexer.EndOfRun();
}

void VerOzu::ClearBlockStacks() {
  for (IBlockStack* b : blocks_)
    if (b) b->Clear();
}

void VerOzu::StatementLoop() {
  TLexer& L = env_.Lexer;
  const TPassState& p = env_.Pass;
  IStatementRecorder& replay = env_.Recorder();
  ++loopDepth_;
  while (!p.bStop && !p.bAbort) {
    if (env_.Watch.StopRequested()) {  // asked from outside: ends the run as a fatal error does
      env_.Pass.bAbort = true;
      break;
    }
    if (!L.MaybeLineStart())
      replay.InsideLine();
    else if (replay.AtStatementStart())
      continue;  // a line done again from its record
    L.Take();
    if (L.Item == I_Null) break;
    Statement();
  }
  replay.LeaveLoop();
  --loopDepth_;
}

// The end of an included text: back after its INCLUDE statement.
bool VerOzu::ReturnFromInclude() {
  TLexPos pos;
  if (!env_.Files.PopInclude(pos)) return false;
  env_.Lexer.RestoreFull(pos, false);
  env_.Pass.bStop = false;
  return true;
}

void VerOzu::EndOfPassCheck() {
  for (IBlockStack* b : blocks_)
    if (b) b->ReportOpen();
}

void VerOzu::BindPendingLabel() {
  if (!pending_) return;
  if (env_.Recorder().Recording()) env_.Recorder().NoteDefine(pending_, env_.Machine.Segments.Current().SegPC, true);
  env_.Symbols.DefineAddress(pending_, env_.Machine.Segments.Current().SegPC);
  pending_ = nullptr;
}

namespace {
// What the note after a reserved word at a statement's start asks for.
constexpr const char* kRenameLabel = "rename the label";
constexpr const char* kRenameMacro = "rename the macro";
constexpr const char* kRenameStructure = "rename the structure";
}  // namespace

void VerOzu::Statement() {
  TLexer& L = env_.Lexer;
  TPassState& p = env_.Pass;
  ++p.StatementCount;
  env_.Watch.Count(env_.Watch.Statements);
  TSegment& s = env_.Machine.Segments.Current();
  s.SegStmtPC = s.SegPC;
  s.SegItemPC = s.SegPC;
  p.StatementLine = L.ILine;
  const int32_t reports = env_.Msg.ReportCount();
  const TRec* const label = pending_;
  // A reserved word written where a label belongs, told from the text after it.
  const char* const misnamed = L.Item == I_TokenN ? MisusedAsName(L.LineText(), L.LPos) : nullptr;
  const TToken keyword = L.ITokVal;
  switch (L.Item) {
    case I_EOL:
      if (pending_) {
        if (bColon_ || env_.Options().On(zoAllowFloatingLabels))
          BindPendingLabel();
        else
          env_.Msg.Error(ecSyntax);
      }
      pending_ = nullptr;
      bColon_ = false;
      break;
    case I_Ident: Identifier(); break;
    case I_Char:
      if (env_.Recorder().Recording() && L.ITxt != ":") env_.Recorder().Spoil();
      Character();
      break;
    case I_TokenN: Keyword(L.ITokVal); break;
    default: env_.Msg.Error(ecSyntax); break;
  }
  if (env_.Msg.ReportCount() != reports)
    ExplainFailure(label, keyword, misnamed);
  else if (misnamed == kRenameStructure)  // "ent STRUCT" assembles, named after the last label
    env_.Msg.Warning(env_.Pass.StatementLine, std::string("\"") + TokenSpelling(keyword) + "\" is a reserved word (" +
                                          ReservedWordKind(keyword) + "), so it does not name the structure; " +
                                          kRenameStructure);
}

// What a reserved word at the start of a statement was meant to name, by
// the text after it: a label (":", EQU, DEFL, "="), a macro or a structure;
// null when nothing says so. pos: the column after the word, from 1.
const char* VerOzu::MisusedAsName(std::string_view line, int32_t pos) {
  size_t i = pos >= 1 ? static_cast<size_t>(pos - 1) : line.size();
  if (i >= line.size()) return nullptr;
  if (line[i] == ':') return (i + 1 < line.size() && line[i + 1] == '=') ? nullptr : kRenameLabel;
  if (line[i] != ' ' && line[i] != '\t') return nullptr;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i >= line.size()) return nullptr;
  if (line[i] == '=') return (i + 1 < line.size() && line[i + 1] == '=') ? nullptr : kRenameLabel;
  const char first = static_cast<char>(line[i] & ~0x20);
  if (first != 'M' && first != 'S' && first != 'E' && first != 'D') return nullptr;
  size_t j = i;
  while (j < line.size() && (line[j] | 0x20) >= 'a' && (line[j] | 0x20) <= 'z') ++j;
  if (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '(' && line[j] != ';') return nullptr;
  std::string word(line.substr(i, j - i));
  for (char& c : word) c = static_cast<char>(c & ~0x20);
  if (word == "MACRO") return kRenameMacro;
  if (word == "STRUCT") return kRenameStructure;
  if (word == "EQU" || word == "DEFL") return kRenameLabel;
  return nullptr;
}

// The note after a statement's error when the likely cause is a name: a
// macro named without its parentheses, or a reserved word where a name belongs.
void VerOzu::ExplainFailure(const TRec* label, TToken keyword, const char* misnamed) {
  if (label && label->Mode == T_Macro && keyword != tMACRO)
    env_.Msg.Note("\"" + label->Name + "\" is a macro: call it as " + label->Name + "(...)");
  else if (misnamed)
    env_.Msg.ReservedWordNote(TokenSpelling(keyword), misnamed);
}

// ---- Labels.

void VerOzu::Identifier() {
  TLexer& L = env_.Lexer;
  name_ = L.ITxt;
  uint32_t hash = 0;
  const bool bHashed = L.IdentHash(hash);  // of name_, read before the next item replaces it
  const bool bLocal = bLocal_;
  bLocal_ = false;
  if (L.IsChar('(')) {
    if (env_.Recorder().Recording()) env_.Recorder().Spoil();
    BindPendingLabel();
    p_.Macros.Invocation(name_);
    return;
  }
  if (pending_) {
    env_.Msg.Error(ecSyntax);  // two labels in one statement
    return;
  }
  if (env_.Recorder().Recording() && (bLocal || !L.ProcPrefix.empty())) env_.Recorder().Spoil();
  if (bLocal) {
    full_.assign(L.sLastMainLabel);
    full_ += '.';
    full_ += name_;
  } else {
    if (L.ProcPrefix.empty()) {  // the label is the identifier as scanned
      L.sLastRawLabel = name_;
      pending_ = bHashed ? env_.Symbols.DeclareWithHash(name_, hash) : env_.Symbols.Declare(name_);
      if (env_.Recorder().Recording()) env_.Recorder().NoteLabel(pending_);
      return;
    }
    full_.assign(L.ProcPrefix);
    full_ += name_;
    L.sLastRawLabel = full_;
  }
  pending_ = env_.Symbols.Declare(full_);
}

void VerOzu::DeclarePending(const std::string& fullName) {
  if (pending_) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  pending_ = env_.Symbols.Declare(fullName);
}

// "::" name: a label under its own name, whatever the prefix.
void VerOzu::GlobalLabel() {
  TLexer& L = env_.Lexer;
  L.Peek();
  if (L.Item == I_Ident) {
    full_ = L.ITxt;
    L.Take();
    DeclarePending(full_);
  } else if (IsLabelDirective(L)) {
    const TToken t = L.ITokVal;
    L.Take();
    ComputedLabel(t, true);
  } else {
    env_.Msg.Error(ecSyntax);
  }
}

// "^^" name: a label in the scope of an enclosing procedure, one level per "^^".
void VerOzu::OuterScopeLabel() {
  TLexer& L = env_.Lexer;
  int32_t level = p_.Macros.ProcDepth();
  while (L.IsChars('^', '^')) {
    L.Take();
    --level;
  }
  if (level < 0) {
    env_.Msg.Error(ecNesting);
    bEndPassNow_ = true;
    env_.Pass.bStop = true;
    return;
  }
  L.Peek();
  if (L.Item == I_Ident) {
    full_.assign(p_.Macros.PreviousPrefix(level));
    full_ += L.ITxt;
    L.Take();
    DeclarePending(full_);
  } else if (IsLabelDirective(L)) {
    const TToken t = L.ITokVal;
    L.Take();
    ComputedLabel(t, true);
  } else {
    env_.Msg.Error(ecSyntax);
  }
}

// LABEL ( name [, value] ) and VARIABLE ( name [, value] ).
void VerOzu::ComputedLabel(TToken kind, bool bNoPrefix) {
  TLexer& L = env_.Lexer;
  if (!L.OptOpenParen()) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  const TExpRes name = env_.Eval.EvalExpression();
  if (name.Sort != erString) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  bool bHasValue = false;
  TExpRes value;
  if (L.IsComma()) {
    L.Take();
    value = env_.Eval.EvalExpression();
    bHasValue = true;
  }
  if (!L.IsChar(')')) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  L.Take();
  if (name.Str.compare(0, 2, "::") == 0) {
    full_.assign(name.Str, 2, std::string::npos);
  } else {
    full_.assign(bNoPrefix ? std::string() : L.ProcPrefix);
    full_ += name.Str;
  }
  pTRec p = env_.Symbols.Declare(full_);
  const int32_t itemPC = env_.Machine.Segments.Current().SegItemPC;
  if (kind == tLABEL) {
    if (!bHasValue) {
      env_.Symbols.DefineAddress(p, itemPC);
    } else if (value.Sort == erInteger) {
      env_.Symbols.DefineAddress(p, value.Int);
    } else if (value.Sort != erError) {
      env_.Msg.Error(ecSyntax);
    }
  } else if (!bHasValue) {
    env_.Symbols.DefinePassVariable(p, itemPC);
  } else if (value.Sort != erError) {
    env_.Symbols.AssignValue(p, value, false);
  }
}

// EQU (bEqu) or "=", ":=", DEFL: the pending label takes the expression's value.
void VerOzu::Assignment(bool bEqu) {
  if (!bEqu && env_.Recorder().Recording()) env_.Recorder().Spoil();
  pTRec p = pending_;
  pending_ = nullptr;
  if (!p) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  const TExpRes v = env_.Eval.EvalExpression();
  if (v.Sort == erError) return;  // already reported
  if (bEqu && v.Sort == erInteger) {
    if (env_.Recorder().Recording()) env_.Recorder().NoteDefine(p, v.Int, false);
    env_.Symbols.DefineAddress(p, v.Int);
    p->bEqu = true;
  } else {
    if (env_.Recorder().Recording()) env_.Recorder().Spoil();
    env_.Symbols.AssignValue(p, v, bEqu);
  }
}

// ---- Characters at statement level.

void VerOzu::Character() {
  TLexer& L = env_.Lexer;
  const std::string& t = L.ITxt;
  if (t.size() == 1) {
    switch (t[0]) {
      case ':': bColon_ = true; return;
      case '@':
        if (!L.ProcPrefix.empty())
          env_.Msg.Error(ecSnail);
        else
          bLocal_ = true;
        return;
      case '=': Assignment(false); return;
      case '{': p_.Macros.Proc(); return;
      case '}': p_.Macros.Pend(); return;
      case '[': BracketExpression(); return;
      default: break;
    }
  } else if (t.size() == 2) {
    if (t == ":=") return Assignment(false);
    if (t == "/*") return BlockComment();
    if (t == "::") return GlobalLabel();
    if (t == "^^") return OuterScopeLabel();
  }
  env_.Msg.Error(ecSyntax);
}

// "[" expression "]": read and checked, without effect.
void VerOzu::BracketExpression() {
  TLexer& L = env_.Lexer;
  env_.Eval.EvalInteger();
  if (!L.IsChar(']')) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  L.Take();
}

// Skips to the matching "*/"; block comments nest.
void VerOzu::BlockComment() {
  if (!SkipBlockCommentBody(env_.Lexer)) env_.Msg.Error(ecMissingBlockComment);
}

}  // namespace tevo
