// Conditional assembly: IF, ELSE, ELSEIF, ELIF, ENDIF and SWITCH, CASE,
// DEFAULT, ENDCASE, ENDSWITCH. Owns the IF stack (with its else-seen flags)
// and the SWITCH stack; both are emptied at every pass start, and an IF or a
// SWITCH left open is reported by the end-of-pass check.
//
// A branch that is not taken is read over with the forward skipper, which
// counts the nested keywords; nothing here recurses, so the nesting depth of
// the source never reaches the C++ stack.
#pragma once
#include <cstdint>

#include "asm/BlockStack.h"
#include "asm/StatementEnv.h"
#include "expr/ExpRes.h"
#include "lexer/Tokens.h"

namespace tevo {

class TStatementTable;

constexpr int32_t kIfStackSize = 256;
constexpr int32_t kSwitchStackSize = 255;

class TConditionals final : public IBlockStack {
 public:
  explicit TConditionals(const TStatementEnv& env) : env_(env) {}
  // Enters this family's keywords in the statement dispatch table.
  void Register(TStatementTable& table);
  TConditionals(const TConditionals&) = delete;
  TConditionals& operator=(const TConditionals&) = delete;

  // IF ELSE ELSEIF ELIF ENDIF SWITCH CASE DEFAULT ENDCASE ENDSWITCH
  void Statement(TToken t);

  // --- IBlockStack (the IF stack, then the SWITCH stack) ---
  void ReportOpen() override;
  void Clear() override;

 private:
  // One open IF. The line and source of the IF are kept for the report of an
  // IF left open at the end of the pass.
  struct TIfLevel {
    bool bElseSeen = false;
    int32_t Line = 0;
    int32_t Source = 0;
  };

  // --- IF (AssConditional.cpp) ---
  void If();
  void ElseWhileAssembling();
  void ElseIfWhileAssembling();
  void EndIf();
  // Opens a level (beyond the stack's room error 212, still counted so that
  // its ENDIF matches).
  void PushIf();
  bool ElseSeen(int32_t level) const { return level >= 1 && level <= kIfStackSize && ifs_[level].bElseSeen; }
  void SetElseSeen(int32_t level) {
    if (level >= 1 && level <= kIfStackSize) ifs_[level].bElseSeen = true;
  }
  template <class F>
  void SkipIfBlock(int32_t line, int32_t source, F&& elseKeyword);
  void SkipFalseBranch(int32_t line, int32_t source);
  void MissingEndIf(int32_t line, int32_t source);

  // --- SWITCH (AssSwitch.cpp) ---
  void Switch();
  void Case();
  void Default();
  void EndCase();
  void EndSwitch();
  // Reads a case list; with match, whether an item equals (or a range holds)
  // it. Type errors are reported at the line of the CASE.
  bool CaseList(TExpSort sort, const TExpRes* match);
  bool CaseItem(TExpSort sort, const TExpRes* match);
  // Skips to the ENDSWITCH of the current level and closes it.
  bool SkipToEndSwitch();

  TStatementEnv env_;
  TIfLevel ifs_[kIfStackSize + 1];
  int32_t ifDepth_ = 0;
  // One open SWITCH: the type of its value, and where it stands for the
  // report of a SWITCH left open.
  struct TSwitchLevel {
    TExpSort Sort = erError;
    int32_t Line = 0;
    int32_t Source = 0;
  };
  TSwitchLevel switches_[kSwitchStackSize + 1];
  int32_t switchDepth_ = 0;
};

}  // namespace tevo
