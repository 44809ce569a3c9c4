// IF, ELSE, ELSEIF, ELIF and ENDIF, the dispatch of the conditional
// keywords, and the end-of-pass report of the IF and SWITCH stacks.
//
// The scans read the inside of a block comment like any other text, so the
// IF keywords written in a comment inside a skipped branch are counted. An
// error met while skipping is reported at the line of the keyword that
// caused it.
#include "asm/control/AssConditional.h"

#include "asm/Skipper.h"
#include "asm/StatementTable.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/Sources.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"

namespace tevo {

void TConditionals::Register(TStatementTable& table) {
  table.Register<&TConditionals::Statement>(this, {
    tIF, tELSE, tELSEIF, tELIF, tENDIF, tSWITCH, tCASE, tDEFAULT, tENDCASE, tENDSWITCH});
}

void TConditionals::Statement(TToken t) {
  switch (t) {
    case tIF: If(); return;
    case tELSE: ElseWhileAssembling(); return;
    case tELSEIF:
    case tELIF: ElseIfWhileAssembling(); return;
    case tENDIF: EndIf(); return;
    case tSWITCH: Switch(); return;
    case tCASE: Case(); return;
    case tDEFAULT: Default(); return;
    case tENDCASE: EndCase(); return;
    case tENDSWITCH: EndSwitch(); return;
    default: env_.Msg.Error(ecSyntax); return;
  }
}

void TConditionals::Clear() {
  ifDepth_ = 0;
  switchDepth_ = 0;
}

// Innermost first, at the line of each IF still open, then of each SWITCH
// still open (a case was taken and no ENDSWITCH followed).
void TConditionals::ReportOpen() {
  for (; ifDepth_ > 0; --ifDepth_) {
    if (ifDepth_ > kIfStackSize) continue;  // beyond the stack's room: reported as 212 when opened
    const TIfLevel& level = ifs_[ifDepth_];
    env_.Files.cSourceListPos = level.Source;
    env_.Pass.StatementLine = level.Line;
    env_.Msg.ErrorWithText(ecMissingClose, std::string(), false);
  }
  for (; switchDepth_ > 0; --switchDepth_) {
    const TSwitchLevel& level = switches_[switchDepth_];
    env_.Files.cSourceListPos = level.Source;
    env_.Pass.StatementLine = level.Line;
    env_.Msg.ErrorWithText(ecMissingClose, std::string(), false);
  }
}

void TConditionals::PushIf() {
  TLexer& L = env_.Lexer;
  if (ifDepth_ < INT32_MAX) ++ifDepth_;  // a loop may open IFs without end
  if (ifDepth_ > kIfStackSize) {
    env_.Msg.ErrorWithText(ecOutOfResources, std::string(), false);
    return;
  }
  TIfLevel& level = ifs_[ifDepth_];
  level.bElseSeen = false;
  level.Line = L.ILine;
  level.Source = env_.Files.cSourceListPos;
}

void TConditionals::MissingEndIf(int32_t line, int32_t source) {
  if (env_.Pass.bAbort) return;  // a fatal error on the way has ended the pass already
  env_.Files.cSourceListPos = source;
  env_.Pass.StatementLine = line;
  env_.Msg.Fatal(ecMissingClose);
}

void TConditionals::If() {
  const int32_t line = env_.Lexer.ILine, source = env_.Files.cSourceListPos;
  PushIf();
  if (env_.Eval.EvalInteger() != 0) return;
  SkipFalseBranch(line, source);
}

// Skips to the ENDIF of the current level, counting nested IF and ENDIF
// keywords; elseKeyword(t) handles ELSE, ELSEIF and ELIF (the line of the
// statement is theirs) and returns true to stop there. The text ending
// first is the fatal 255 at (line, source).
template <class F>
void TConditionals::SkipIfBlock(int32_t line, int32_t source, F&& elseKeyword) {
  TLexer& L = env_.Lexer;
  const int32_t depth = ifDepth_;
  const bool bFound = SkipForward(L, bcAsText, [&](TToken t) {
    switch (t) {
      case tIF:
        env_.Pass.StatementLine = L.ILine;
        PushIf();
        return false;
      case tENDIF: return ifDepth_-- == depth;
      case tELSE:
      case tELSEIF:
      case tELIF: env_.Pass.StatementLine = L.ILine; return elseKeyword(t, ifDepth_ == depth);
      default: return false;
    }
  });
  if (!bFound) MissingEndIf(line, source);
}

// From a false condition to the ELSE, the true ELSEIF or the ENDIF of this level.
void TConditionals::SkipFalseBranch(int32_t line, int32_t source) {
  SkipIfBlock(line, source, [&](TToken t, bool bThisLevel) {
    const bool bAfterElse = ElseSeen(ifDepth_);
    if (t == tELSE) {
      if (bAfterElse) env_.Msg.Error(ecSyntax);
      SetElseSeen(ifDepth_);
      return bThisLevel;
    }
    if (bAfterElse) {
      env_.Msg.Error(ecSyntax);
      return false;
    }
    if (!bThisLevel) return false;
    TSkippingScope earnest(env_.Lexer, false);
    return env_.Eval.EvalInteger() != 0 || env_.Pass.bAbort;
  });
}

void TConditionals::ElseWhileAssembling() {
  if (ifDepth_ == 0) {
    env_.Msg.Error(ecMissingIf);
    return;
  }
  const int32_t line = env_.Lexer.ILine, source = env_.Files.cSourceListPos;
  if (ElseSeen(ifDepth_)) env_.Msg.Error(ecSyntax);
  SetElseSeen(ifDepth_);
  // To the ENDIF; a further ELSE, ELSEIF or ELIF of this level is an error
  // and ends the skip there.
  SkipIfBlock(line, source, [&](TToken t, bool bThisLevel) {
    if (bThisLevel) {
      env_.Msg.Error(ecSyntax);
      return true;
    }
    if (ElseSeen(ifDepth_)) env_.Msg.Error(ecSyntax);
    if (t == tELSE) SetElseSeen(ifDepth_);
    return false;
  });
}

void TConditionals::ElseIfWhileAssembling() {
  if (ifDepth_ == 0) {
    env_.Msg.Error(ecMissingIf);
    return;
  }
  const int32_t line = env_.Lexer.ILine, source = env_.Files.cSourceListPos;
  if (ElseSeen(ifDepth_)) env_.Msg.Error(ecSyntax);
  // To the ENDIF, without reading the condition; ELSE keywords only set
  // their level's flag.
  SkipIfBlock(line, source, [&](TToken t, bool) {
    if (ElseSeen(ifDepth_)) env_.Msg.Error(ecSyntax);
    if (t == tELSE) SetElseSeen(ifDepth_);
    return false;
  });
}

void TConditionals::EndIf() {
  if (ifDepth_ == 0) {
    env_.Msg.Error(ecMissingIf);
    return;
  }
  --ifDepth_;
}

}  // namespace tevo
