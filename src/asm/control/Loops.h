// Loops: LOOP/DUP ... LEND, REPT ... MEND or LEND, REPEAT ... UNTIL,
// WHILE ... WEND and FOR ... NEXT. Owns the four loop stacks and the REPT
// counter. A body is repeated by returning the lexer to the full position
// saved after the opening statement, so each repetition reads the source
// text again: nothing is copied per repetition but that one position's line,
// and the entries' strings keep their capacity from one use to the next.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "asm/BlockStack.h"
#include "asm/StatementEnv.h"
#include "expr/ExpRes.h"
#include "lexer/LexPos.h"
#include "lexer/Tokens.h"
#include "symbols/SymbolTable.h"

namespace tevo {

class TStatementTable;

constexpr int32_t kLoopStackSize = 255;

struct TLoopEntry {
  TLexPos StartPos;          // after the opening statement
  int32_t Count = 0;         // iterations wanted
  int32_t Index = 0;         // iterations done
  pTRec pLoopVar = nullptr;  // the loop variable, or none
  bool bRept = false;        // opened by REPT
  int32_t ReptMacro = 0;     // the macro invocation active at the REPT (0 for none)
};

struct TRepeatEntry {
  TLexPos StartPos;
};

struct TWhileEntry {
  TLexPos StartPos;  // after the WHILE keyword, before its condition
};

enum TForType : uint8_t { ftInteger, ftFloat, ftString };

struct TForEntry {
  pTRec pForVar = nullptr;
  TLexPos StartPos;
  int32_t EndCount = 0;  // kept with the entry, read by nothing
  TForType VarType = ftInteger;
  TExpRes StepV;
  TExpRes FinalV;
  int32_t NextStrIndex = 0;  // 1-based start of the next slice of a string loop
};

// Reports error 255 for an entry left open, at the line its saved position
// names.
void ReportOpenLoop(const TStatementEnv& env, const TLexPos& start);

// One loop stack of up to 255 entries, each made the first time the stack
// is that deep and kept (a deque: an entry never moves while deeper ones
// are made); what the end-of-pass check and the pass resets see of it.
template <class TEntry>
class TLoopStack : public IBlockStack {
 public:
  explicit TLoopStack(const TStatementEnv& env) : env_(env) {}

  int32_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  // The new top entry, or null when all 255 are in use.
  TEntry* Push() {
    if (count_ >= kLoopStackSize) return nullptr;
    if (static_cast<size_t>(count_) == entries_.size()) entries_.emplace_back();
    return &entries_[static_cast<size_t>(count_++)];
  }
  TEntry& Top() { return entries_[static_cast<size_t>(count_ - 1)]; }
  const TEntry& At(int32_t i) const { return entries_[static_cast<size_t>(i)]; }
  void Pop() {
    if (count_ > 0) --count_;
  }

  void ReportOpen() override {
    for (; count_ > 0; --count_) ReportOpenLoop(env_, entries_[static_cast<size_t>(count_ - 1)].StartPos);
  }
  void Clear() override {
    for (TEntry& e : entries_) e.StartPos.Release();
    count_ = 0;
  }

 private:
  TStatementEnv env_;
  std::deque<TEntry> entries_;
  int32_t count_ = 0;
};

// The LOOP/REPT stack carries the REPT counter, which starts every pass at 0.
class TLoopReptStack final : public TLoopStack<TLoopEntry> {
 public:
  using TLoopStack::TLoopStack;
  void Clear() override {
    TLoopStack::Clear();
    ReptCounter = 0;
  }
  int32_t ReptCounter = 0;  // REPT blocks being repeated
};

class TLoops {
 public:
  explicit TLoops(const TStatementEnv& env);
  // Enters this family's keywords in the statement dispatch table.
  void Register(TStatementTable& table);
  TLoops(const TLoops&) = delete;
  TLoops& operator=(const TLoops&) = delete;

  // LOOP LEND REPT REPEAT UNTIL WHILE WEND FOR NEXT FEND
  void Statement(TToken t);

  // The stack of a kind (bkRepeat, bkWhile, bkLoop, bkFor), for the statement
  // loop's end-of-pass check and resets; null for other kinds.
  IBlockStack* Stack(TBlockKind kind);

  // --- MEND and REPT ---
  // True when a MEND now closes a REPT block rather than a macro expansion:
  // the REPT counter is positive and the innermost REPT was opened in the
  // macro expansion now active (a macro invoked inside a REPT body ends its
  // own expansion with its MEND).
  bool ReptOpen() const;
  // MEND closing a REPT block: the counter goes down, then as LEND; when the
  // body repeats the counter goes up again.
  void MendClosesRept();
  int32_t ReptCounter() const { return loops_.ReptCounter; }

 private:
  void Loop(bool bRept);
  void Lend(bool bFromMend);
  // The condition of UNTIL or WHILE; bEndValue when it cannot be read.
  bool Condition(bool bEndValue);
  void Repeat();
  void Until();
  void While();
  void Wend();
  void WhileCondition(int32_t line, int32_t source);
  void For();
  void ForNotRun(int32_t line, int32_t source);
  void Next();
  bool NextValue(TForEntry& e);

  // LOOP, REPT and FOR variables: identifier ["." identifier], found or
  // declared by the lookup rules; null (error 201 reported) when rejected.
  pTRec LoopVariable(bool bFor);
  void SetInteger(pTRec p, int32_t value);
  // Skips a body that runs zero times to its matching end keyword; the text
  // ending first is the fatal 255 at (line, source).
  template <class Open, class Close>
  void SkipBody(int32_t line, int32_t source, Open&& isOpen, Close&& isClose);

  TStatementEnv env_;
  TLoopReptStack loops_;
  TLoopStack<TRepeatEntry> repeats_;
  TLoopStack<TWhileEntry> whiles_;
  TLoopStack<TForEntry> fors_;
  std::string name_;  // reused for variable names
};

}  // namespace tevo
