// The pass: its resets, the statement loop, labels and their scopes, the
// assignments, block comments, the return from included files and the check
// for control structures left open at the end of the pass.
#include "asm/VerOzu.h"

#include "asm/Skipper.h"
#include "driver/Assembler.h"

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
  explicit TAliasBlocks(TAssembler& ctx) : ctx_(ctx) {}
  void ReportOpen() override {
    TLexer& L = ctx_.Lexer;
    for (; L.AliasDepth > 0; --L.AliasDepth) {
      const TAliasStackEntry& e = L.AliasEntry(L.AliasDepth);
      ctx_.Files.cSourceListPos = e.InvocationSrc;
      ctx_.Pass.StatementLine = e.InvocationLine;
      ctx_.Msg.ErrorWithText(ecMissingClose, std::string(), false);
    }
  }
  void Clear() override { ctx_.Lexer.AliasDepth = 0; }

 private:
  TAssembler& ctx_;
};

VerOzu::VerOzu(TAssembler& ctx) : ctx_(ctx), aliasBlocks_(std::make_unique<TAliasBlocks>(ctx)) {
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
    ctx_.Pass.bStop = true;
    if (ctx_.Pass.bAbort || bEndPassNow_ || !ReturnFromInclude()) break;
  }
  if (!ctx_.Pass.bAbort && !bEndPassNow_) EndOfPassCheck();
}

// The resets of a pass, in the order the later ones depend on.
void VerOzu::StartPass(int sourceNumber) {
  TAssembler& c = ctx_;
  c.Machine.BeginPass();  // Next map, PROFILE flag, final-pass image and map, segment 0
  c.BeginPass();          // counters, requests, include stack, output table, stop and abort
  c.Lexer.BeginPass(sourceNumber);
  c.Lexer.Restart();
  c.Macros.BeginPass();  // scope counter, procedure scope stack
  c.Lexer.ProcPrefix.clear();
  c.Lexer.sLastMainLabel = kGlobalScope;
  c.Lexer.sLastRawLabel = kGlobalScope;
  ClearBlockStacks();
  pending_ = nullptr;
  c.Predefined.DefinePredefinedSymbols();
  c.Eval.BeginPass();
  c.Misc.BeginPass();  // TEVODATAFOLLOWS lists, breakpoints
  c.Random.Seed(c.Pass.RunSeed);
  c.Recorder().BeginPass();
  bColon_ = false;
  bLocal_ = false;
  bEndPassNow_ = false;
}

void VerOzu::BeforeFirstPass() {
  ctx_.Recorder().BeginRun();
  ctx_.Functions.BeforeFirstPass();
  ctx_.Misc.BeginRun();
  ctx_.Imports.BeginRun();
}

void VerOzu::EndOfRun() {
  ctx_.Functions.EndOfRun();
  ctx_.Lexer.ProcPrefix.clear();
  ctx_.Macros.EndOfRun();
  ClearBlockStacks();
  pending_ = nullptr;
  ctx_.Lexer.EndOfRun();
}

void VerOzu::ClearBlockStacks() {
  for (IBlockStack* b : blocks_)
    if (b) b->Clear();
}

void VerOzu::StatementLoop() {
  TLexer& L = ctx_.Lexer;
  const TPassState& p = ctx_.Pass;
  IStatementRecorder& replay = ctx_.Recorder();
  ++loopDepth_;
  while (!p.bStop && !p.bAbort) {
    if (ctx_.Watch.StopRequested()) {  // asked from outside: ends the run as a fatal error does
      ctx_.Pass.bAbort = true;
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
  if (!ctx_.Files.PopInclude(pos)) return false;
  ctx_.Lexer.RestoreFull(pos, false);
  ctx_.Pass.bStop = false;
  return true;
}

void VerOzu::EndOfPassCheck() {
  for (IBlockStack* b : blocks_)
    if (b) b->ReportOpen();
}

void VerOzu::BindPendingLabel() {
  if (!pending_) return;
  if (ctx_.Recorder().Recording()) ctx_.Recorder().NoteDefine(pending_, ctx_.Machine.Segments.Current().SegPC, true);
  ctx_.Symbols.DefineAddress(pending_, ctx_.Machine.Segments.Current().SegPC);
  pending_ = nullptr;
}

namespace {
// What the note after a reserved word at a statement's start asks for.
constexpr const char* kRenameLabel = "rename the label";
constexpr const char* kRenameMacro = "rename the macro";
constexpr const char* kRenameStructure = "rename the structure";
}  // namespace

void VerOzu::Statement() {
  TLexer& L = ctx_.Lexer;
  TPassState& p = ctx_.Pass;
  ++p.StatementCount;
  ctx_.Watch.Count(ctx_.Watch.Statements);
  TSegment& s = ctx_.Machine.Segments.Current();
  s.SegStmtPC = s.SegPC;
  s.SegItemPC = s.SegPC;
  p.StatementLine = L.ILine;
  const int32_t reports = ctx_.Msg.ReportCount();
  const TRec* const label = pending_;
  // A reserved word written where a label belongs, told from the text after it.
  const char* const misnamed = L.Item == I_TokenN ? MisusedAsName(L.LineText(), L.LPos) : nullptr;
  const TToken keyword = L.ITokVal;
  switch (L.Item) {
    case I_EOL:
      if (pending_) {
        if (bColon_ || ctx_.Options().On(zoAllowFloatingLabels))
          BindPendingLabel();
        else
          ctx_.Msg.Error(ecSyntax);
      }
      pending_ = nullptr;
      bColon_ = false;
      break;
    case I_Ident: Identifier(); break;
    case I_Char:
      if (ctx_.Recorder().Recording() && L.ITxt != ":") ctx_.Recorder().Spoil();
      Character();
      break;
    case I_TokenN: Keyword(L.ITokVal); break;
    default: ctx_.Msg.Error(ecSyntax); break;
  }
  if (ctx_.Msg.ReportCount() != reports)
    ExplainFailure(label, keyword, misnamed);
  else if (misnamed == kRenameStructure)  // "ent STRUCT" assembles, named after the last label
    ctx_.Msg.Warning(p.StatementLine, std::string("\"") + TokenSpelling(keyword) + "\" is a reserved word (" +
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
    ctx_.Msg.Note("\"" + label->Name + "\" is a macro: call it as " + label->Name + "(...)");
  else if (misnamed)
    ctx_.Msg.ReservedWordNote(TokenSpelling(keyword), misnamed);
}

// ---- Labels.

void VerOzu::Identifier() {
  TLexer& L = ctx_.Lexer;
  name_ = L.ITxt;
  uint32_t hash = 0;
  const bool bHashed = L.IdentHash(hash);  // of name_, read before the next item replaces it
  const bool bLocal = bLocal_;
  bLocal_ = false;
  if (L.IsChar('(')) {
    if (ctx_.Recorder().Recording()) ctx_.Recorder().Spoil();
    BindPendingLabel();
    ctx_.Macros.Invocation(name_);
    return;
  }
  if (pending_) {
    ctx_.Msg.Error(ecSyntax);  // two labels in one statement
    return;
  }
  if (ctx_.Recorder().Recording() && (bLocal || !L.ProcPrefix.empty())) ctx_.Recorder().Spoil();
  if (bLocal) {
    full_.assign(L.sLastMainLabel);
    full_ += '.';
    full_ += name_;
  } else {
    if (L.ProcPrefix.empty()) {  // the label is the identifier as scanned
      L.sLastRawLabel = name_;
      pending_ = bHashed ? ctx_.Symbols.DeclareWithHash(name_, hash) : ctx_.Symbols.Declare(name_);
      if (ctx_.Recorder().Recording()) ctx_.Recorder().NoteLabel(pending_);
      return;
    }
    full_.assign(L.ProcPrefix);
    full_ += name_;
    L.sLastRawLabel = full_;
  }
  pending_ = ctx_.Symbols.Declare(full_);
}

void VerOzu::DeclarePending(const std::string& fullName) {
  if (pending_) {
    ctx_.Msg.Error(ecSyntax);
    return;
  }
  pending_ = ctx_.Symbols.Declare(fullName);
}

// "::" name: a label under its own name, whatever the prefix.
void VerOzu::GlobalLabel() {
  TLexer& L = ctx_.Lexer;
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
    ctx_.Msg.Error(ecSyntax);
  }
}

// "^^" name: a label in the scope of an enclosing procedure, one level per "^^".
void VerOzu::OuterScopeLabel() {
  TLexer& L = ctx_.Lexer;
  int32_t level = ctx_.Macros.ProcDepth();
  while (L.IsChars('^', '^')) {
    L.Take();
    --level;
  }
  if (level < 0) {
    ctx_.Msg.Error(ecNesting);
    bEndPassNow_ = true;
    ctx_.Pass.bStop = true;
    return;
  }
  L.Peek();
  if (L.Item == I_Ident) {
    full_.assign(ctx_.Macros.PreviousPrefix(level));
    full_ += L.ITxt;
    L.Take();
    DeclarePending(full_);
  } else if (IsLabelDirective(L)) {
    const TToken t = L.ITokVal;
    L.Take();
    ComputedLabel(t, true);
  } else {
    ctx_.Msg.Error(ecSyntax);
  }
}

// LABEL ( name [, value] ) and VARIABLE ( name [, value] ).
void VerOzu::ComputedLabel(TToken kind, bool bNoPrefix) {
  TLexer& L = ctx_.Lexer;
  if (!L.OptOpenParen()) {
    ctx_.Msg.Error(ecSyntax);
    return;
  }
  const TExpRes name = ctx_.Eval.EvalExpression();
  if (name.Sort != erString) {
    ctx_.Msg.Error(ecSyntax);
    return;
  }
  bool bHasValue = false;
  TExpRes value;
  if (L.IsComma()) {
    L.Take();
    value = ctx_.Eval.EvalExpression();
    bHasValue = true;
  }
  if (!L.IsChar(')')) {
    ctx_.Msg.Error(ecSyntax);
    return;
  }
  L.Take();
  if (name.Str.compare(0, 2, "::") == 0) {
    full_.assign(name.Str, 2, std::string::npos);
  } else {
    full_.assign(bNoPrefix ? std::string() : L.ProcPrefix);
    full_ += name.Str;
  }
  pTRec p = ctx_.Symbols.Declare(full_);
  const int32_t itemPC = ctx_.Machine.Segments.Current().SegItemPC;
  if (kind == tLABEL) {
    if (!bHasValue) {
      ctx_.Symbols.DefineAddress(p, itemPC);
    } else if (value.Sort == erInteger) {
      ctx_.Symbols.DefineAddress(p, value.Int);
    } else if (value.Sort != erError) {
      ctx_.Msg.Error(ecSyntax);
    }
  } else if (!bHasValue) {
    ctx_.Symbols.DefinePassVariable(p, itemPC);
  } else if (value.Sort != erError) {
    ctx_.Symbols.AssignValue(p, value, false);
  }
}

// EQU (bEqu) or "=", ":=", DEFL: the pending label takes the expression's value.
void VerOzu::Assignment(bool bEqu) {
  if (!bEqu && ctx_.Recorder().Recording()) ctx_.Recorder().Spoil();
  pTRec p = pending_;
  pending_ = nullptr;
  if (!p) {
    ctx_.Msg.Error(ecSyntax);
    return;
  }
  const TExpRes v = ctx_.Eval.EvalExpression();
  if (v.Sort == erError) return;  // already reported
  if (bEqu && v.Sort == erInteger) {
    if (ctx_.Recorder().Recording()) ctx_.Recorder().NoteDefine(p, v.Int, false);
    ctx_.Symbols.DefineAddress(p, v.Int);
    p->bEqu = true;
  } else {
    if (ctx_.Recorder().Recording()) ctx_.Recorder().Spoil();
    ctx_.Symbols.AssignValue(p, v, bEqu);
  }
}

// ---- Characters at statement level.

void VerOzu::Character() {
  TLexer& L = ctx_.Lexer;
  const std::string& t = L.ITxt;
  if (t.size() == 1) {
    switch (t[0]) {
      case ':': bColon_ = true; return;
      case '@':
        if (!L.ProcPrefix.empty())
          ctx_.Msg.Error(ecSnail);
        else
          bLocal_ = true;
        return;
      case '=': Assignment(false); return;
      case '{': ctx_.Macros.Proc(); return;
      case '}': ctx_.Macros.Pend(); return;
      case '[': BracketExpression(); return;
      default: break;
    }
  } else if (t.size() == 2) {
    if (t == ":=") return Assignment(false);
    if (t == "/*") return BlockComment();
    if (t == "::") return GlobalLabel();
    if (t == "^^") return OuterScopeLabel();
  }
  ctx_.Msg.Error(ecSyntax);
}

// "[" expression "]": read and checked, without effect.
void VerOzu::BracketExpression() {
  TLexer& L = ctx_.Lexer;
  ctx_.Eval.EvalInteger();
  if (!L.IsChar(']')) {
    ctx_.Msg.Error(ecSyntax);
    return;
  }
  L.Take();
}

// Skips to the matching "*/"; block comments nest.
void VerOzu::BlockComment() {
  if (!SkipBlockCommentBody(ctx_.Lexer)) ctx_.Msg.Error(ecMissingBlockComment);
}

}  // namespace tevo
