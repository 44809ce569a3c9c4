// The dispatch table of statement keywords: one entry per token, filled by
// each statement family with the handlers of its keywords (as a directive
// table is), and read by the statement loop with one indexed load and one
// call per statement. A keyword no family registers is a syntax error.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "lexer/Tokens.h"

namespace tevo {

class TMessages;

// What the statement loop does around a keyword's handler.
enum TKeywordFlags : uint8_t {
  kfNone = 0,
  kfUsesLabel = 1,   // the handler takes the pending label itself; the loop does not bind it
  kfReplayable = 2,  // the replay may record the line (instructions, plain data lists, EQU)
};

class TStatementTable {
 public:
  using THandler = void (*)(void* family, TToken t);
  struct TEntry {
    THandler Handler;
    void* Family;
    uint8_t Flags;
  };

  // The member F of family handles the keywords ts; F takes the keyword
  // (void F(TToken)) or nothing (void F()).
  // Every keyword starts refused: msg reports the syntax error.
  explicit TStatementTable(TMessages& msg);

  template <auto F, class C>
  void Register(C* family, std::initializer_list<TToken> ts, uint8_t flags = kfNone) {
    for (const TToken t : ts) entries_[t] = TEntry{&Call<F, C>, family, flags};
  }
  // The same for a list another module gives (the output formats' keywords).
  template <auto F, class C>
  void Register(C* family, const std::vector<TToken>& ts, uint8_t flags = kfNone) {
    for (const TToken t : ts) entries_[t] = TEntry{&Call<F, C>, family, flags};
  }

  const TEntry& operator[](TToken t) const { return entries_[t]; }

 private:
  template <auto F, class C>
  static void Call(void* family, TToken t) {
    if constexpr (requires(C* c, TToken k) { (c->*F)(k); })
      (static_cast<C*>(family)->*F)(t);
    else
      (static_cast<C*>(family)->*F)();
  }
  static void Refuse(void* family, TToken t);

  TEntry entries_[kTokenCount];
};

}  // namespace tevo
