// The miscellaneous directives. Each reads its operands and then acts; an
// operand that fails has already been reported (and the rest of the line
// skipped), which the handlers notice by the report count and stop.
#include "asm/directives/MiscDirectives.h"

#include <algorithm>
#include <optional>

#include "asm/image/Machine.h"
#include "asm/StatementTable.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/RunWatch.h"
#include "expr/Evaluator.h"
#include "expr/MT19937.h"
#include "expr/TextFunctions.h"
#include "lexer/Parser.h"
#include "platform/Clock.h"

namespace tevo {

// Carries out one miscellaneous directive per call: Statement picks a handler by token, and the
// handler reads its operands through the shared lexer and evaluator before it changes anything
// outside itself. A read that yields no value makes the handler return at once. Effects go to the
// pass counters, the lexer's prefix and radix, the random generator, the machine image, or the
// lists kept here. BeginRun and then BeginPass must come before a pass's statements, because
// BeginPass hands the addresses gathered by one pass to the next. Marks in the image wait for the
// final pass, while their operands are read in every pass.
void TMiscDirectives::Register(TStatementTable& table) {
  table.Register<&TMiscDirectives::Statement>(this, {
    tSETRADIX, tMULTIPASS, tSETPREFIX, tPROFILE, tZPUSH, tTEVOASSERT, tTEVODATABREAKPOINT, tTEVODATAFOLLOWS,
    tTEVOEMUOPT, tTEVOERROR, tTEVOERRORHEX, tTEVOFONT, tTEVOOVERRIDE, tTEVOPALETTE, tTEVOPRINT,
    tTEVOPRINTHEX, tTEVOPRINTROMAN, tTEVORAND, tTEVOSLEEP, tTEVOSPRITES, tTEVOSYNTAXHIGHLIGHT,
    tTEVOTIMERSTART, tTEVOTIMERSTOP, tTEVO_MEM});
}

TMiscDirectives::TMiscDirectives(const TStatementEnv& env, MT19937& random, int32_t& multipassCount)
    : env_(env), random_(random), multipassCount_(multipassCount) {
  Sleep = [](int32_t ms) { platform::SleepMs(ms); };
}

// Both lists must go: an address left in collecting_ would be moved into consulted_ by the first
// BeginPass and affect the new run.
void TMiscDirectives::BeginRun() {
  collecting_.clear();
  consulted_.clear();
  breakpoints_.clear();
}

void TMiscDirectives::BeginPass() {
  // An address collected in pass 1 is consulted in pass 2. After the swap collecting_ holds the
  // list from two passes back, so it has to be cleared before new addresses arrive.
  consulted_.swap(collecting_);
  collecting_.clear();
  // Each pass records its breakpoints afresh; without this, the same statement would add one entry
  // per pass.
  breakpoints_.clear();
}

// Looks only at the list of the pass before, so in the first pass of a run the answer is false for
// every address. The linear search stays short because DataFollowsList caps the list at 255
// entries.
bool TMiscDirectives::DataFollows(int32_t address) {
  return std::find(consulted_.begin(), consulted_.end(), address) != consulted_.end();
}

void TMiscDirectives::Statement(TToken t) {
  TEvaluator& E = env_.Eval;
  switch (t) {
    case tSETRADIX: env_.Lexer.SetRadix(E.EvalInteger()); return;
    case tMULTIPASS: multipassCount_ = E.EvalInteger(); return;
    case tSETPREFIX: SetPrefix(); return;
    case tTEVOOVERRIDE: Override(); return;
    case tTEVOASSERT: Assert(); return;
    case tTEVOERROR: UserError(tfDecimal); return;
    case tTEVOERRORHEX: UserError(tfHex); return;
    case tTEVOPRINT: Print(tfDecimal); return;
    case tTEVOPRINTHEX: Print(tfHex); return;
    case tTEVOPRINTROMAN: Print(tfRoman); return;
    case tTEVOSLEEP: {
      const std::optional<int32_t> ms = E.ReadInteger();
      // Zero and negative times do not wait, and 60000 is cut to 10000 ms. No pass is tested, so
      // the wait happens in every pass that reaches the statement. ActiveWaits is raised only
      // while Sleep runs, and the two changes must stay paired.
      if (ms && *ms > 0) {
        env_.Watch.ActiveWaits.fetch_add(1);  // a wait the source asked for
        Sleep(std::min(*ms, kMaxSleepMs));
        env_.Watch.ActiveWaits.fetch_sub(1);
      }
      return;
    }
    // The cast keeps the bit pattern, so a negative seed is usable: -1 seeds with 0xFFFFFFFF.
    case tTEVORAND: random_.Seed(static_cast<uint32_t>(E.EvalInteger())); return;
    case tZPUSH: PushValues(); return;
    case tTEVODATAFOLLOWS: DataFollowsList(); return;
    case tPROFILE: Profile(); return;
    case tTEVOTIMERSTART: Timer(true); return;
    case tTEVOTIMERSTOP: Timer(false); return;
    case tTEVODATABREAKPOINT: DataBreakpoint(); return;
    case tTEVOEMUOPT: EmulatorOption(); return;
    case tTEVO_MEM: ReadOperands("isiiii", 1); return;
    case tTEVOSYNTAXHIGHLIGHT: ReadOperands("iiiii", 1); return;
    case tTEVOSPRITES: ReadOperands("ssiiii", 1); return;
    case tTEVOPALETTE: ReadOperands("ssis", 1); return;  // omitted texts stand for "Default", "RRRGGGBB"
    case tTEVOFONT: env_.Msg.Error(ecNotYetImplemented); return;
    // Every keyword entered by Register has a case above, so this is reached only when a keyword
    // is added there without one.
    default: env_.Msg.Error(ecNotImplemented); return;
  }
}

// ---- Texts.

bool TMiscDirectives::BuildText(TTextForm form, std::string& text, bool& bEmpty) {
  TLexer& L = env_.Lexer;
  text.clear();
  // Stays true on two ways out, no items at all and a trailing comma; the other successful exits
  // set it to false.
  bEmpty = true;
  if (L.IsEndOfStatement()) return true;
  for (;;) {
    TSegment& s = env_.Machine.Segments.Current();
    // Renewed for each item before its expression is read, so an evaluation that uses SegItemPC
    // sees the present SegPC.
    s.SegItemPC = s.SegPC;
    const std::optional<TExpRes> read = env_.Eval.ReadExpression();
    if (!read) return false;
    const TExpRes& v = *read;
    // Numbers bring a trailing space and strings do not, so the items "n=", 5, 6 in decimal form
    // give "n=5 6 ". The form affects integers only; floats are written the same way in all three.
    switch (v.Sort) {
      case erInteger:
        text += form == tfHex ? HexDigits(v.Int, 8) : form == tfRoman ? RomanNumeral(v.Int) : std::to_string(v.Int);
        text += ' ';
        break;
      case erString: text += v.Str; break;
      case erFloat:
        text += GeneralFloat(v.Float);
        text += ' ';
        break;
      case erError: bEmpty = false; return true;  // ends the list: what was built so far
    }
    if (!L.IsComma()) {
      bEmpty = false;
      return true;
    }
    L.Take();
    // The text is built but bEmpty is still true here, so Print writes an empty string for a list
    // ending in a comma, while UserError, which ignores bEmpty, still uses the text.
    if (L.IsEndOfStatement()) return true;
  }
}

// TEVOPRINT, TEVOPRINTHEX, TEVOPRINTROMAN: one line on standard error in the output pass.
void TMiscDirectives::Print(TTextForm form) {
  std::string text;
  bool bEmpty = false;
  if (!BuildText(form, text, bEmpty)) return;
  // Tested after the text is built, so the items are evaluated in every pass and only the writing
  // is limited to the output pass.
  if (env_.Pass.bOutputPass) env_.Msg.WriteErr(bEmpty ? std::string() : text);
}

// TEVOERROR, TEVOERRORHEX: the built text is the message of error 228.
void TMiscDirectives::UserError(TTextForm form) {
  std::string text;
  bool bEmpty = false;
  if (!BuildText(form, text, bEmpty)) return;
  // Unlike Print this tests no pass: the error is raised in whichever pass reaches the statement.
  env_.Msg.ErrorWithText(ecUserError, text, true);
}

// TEVOASSERT condition [, message]: the message is read even when the condition holds.
void TMiscDirectives::Assert() {
  TLexer& L = env_.Lexer;
  const std::optional<int32_t> cond = env_.Eval.ReadInteger();
  if (!cond) return;
  std::string message = "Assertion failed!";
  if (L.IsComma()) {
    L.Take();
    std::optional<std::string> text = env_.Eval.ReadString();
    if (!text) return;
    message = std::move(*text);
  }
  if (*cond == 0) env_.Msg.ErrorWithText(ecAssertFailed, message, true);
}

// SETPREFIX text: the label prefix, with a "." after a text that is not empty.
void TMiscDirectives::SetPrefix() {
  std::optional<std::string> prefix = env_.Eval.ReadString();
  if (!prefix) return;
  // "main" becomes "main.", while an empty text stays empty and so removes the prefix.
  if (!prefix->empty()) *prefix += '.';
  env_.Lexer.ProcPrefix = std::move(*prefix);
}

// TEVOOVERRIDE errors [, undefined [, redefinitions]]
void TMiscDirectives::Override() {
  TLexer& L = env_.Lexer;
  TPassState& p = env_.Pass;
  const std::optional<int32_t> errors = env_.Eval.ReadInteger();
  if (!errors) return;
  // The current counts are the defaults, so an omitted operand leaves its count alone: with
  // operands 0, 2 the errors become 0, the undefined count 2, and the redefinitions keep their
  // value.
  std::optional<int32_t> undef = p.UndefCount, redef = p.RedefCount;
  if (L.IsComma()) {
    L.Take();
    if (!(undef = env_.Eval.ReadInteger())) return;
    if (L.IsComma()) {
      L.Take();
      if (!(redef = env_.Eval.ReadInteger())) return;
    }
  }
  // Stored only after all operands have been read; a failing one leaves the three counts as they
  // were.
  p.ErrorCount = *errors;
  p.UndefCount = *undef;
  p.RedefCount = *redef;
}

// ZPUSH [= or :=] value {, value}
void TMiscDirectives::PushValues() {
  TLexer& L = env_.Lexer;
  if (L.IsAssignment()) L.Take();
  for (;;) {
    const std::optional<TExpRes> v = env_.Eval.ReadExpression();
    // Values are pushed as they are read, so 1, 2 leaves 2 pushed last, and a failure in the
    // middle keeps the values already pushed.
    if (!v || !env_.Eval.PushValue(*v) || !L.IsComma()) return;
    L.Take();
  }
}

// TEVODATAFOLLOWS address {, address}: addresses already listed are passed
// over and the rest of the list is still taken.
void TMiscDirectives::DataFollowsList() {
  TLexer& L = env_.Lexer;
  for (;;) {
    const std::optional<int32_t> read = env_.Eval.ReadInteger();
    if (!read) return;
    const int32_t a = *read;
    if (std::find(collecting_.begin(), collecting_.end(), a) == collecting_.end()) {
      // Only a new address is measured against the limit, so a full list still accepts repeats. On
      // overflow the addresses stored so far remain.
      if (collecting_.size() >= kDataFollowsSize) {
        env_.Msg.Error(ecOutOfResources);
        return;
      }
      collecting_.push_back(a);
    }
    if (!L.IsComma()) return;
    L.Take();
  }
}

// ---- Marks in the image (final pass only).

// PROFILE = value, or PROFILE address, length
void TMiscDirectives::Profile() {
  TLexer& L = env_.Lexer;
  TMachine& m = env_.Machine;
  if (L.IsAssignment()) {
    L.Take();
    const std::optional<int32_t> v = env_.Eval.ReadInteger();
    // The flag is reduced to 0 or 1, so PROFILE = 5 stores 1.
    if (v && env_.Pass.bFinalPass) m.ProfileFlag = *v != 0 ? 1 : 0;
    return;
  }
  const std::optional<int32_t> address = env_.Eval.ReadInteger();
  if (!address || !L.ExpectComma()) return;
  const std::optional<int32_t> length = env_.Eval.ReadInteger();
  if (!length || !env_.Pass.bFinalPass) return;
  // Marks the cells of the given range directly; ProfileFlag plays no part in this form.
  m.ForEachCell(*address, *length, [&m](uint32_t i) { m.Image.SetCellProfile(i, 1); });
}

// TEVOTIMERSTART n, TEVOTIMERSTOP n: a timer mark on the cell at SegPC.
void TMiscDirectives::Timer(bool bStart) {
  const std::optional<int32_t> n = env_.Eval.ReadInteger();
  if (!n || !env_.Pass.bFinalPass) return;
  uint8_t bits = 0;
  if (*n == 1) bits = bStart ? kTimer1Start : kTimer1Stop;
  if (*n == 2) bits = bStart ? kTimer2Start : kTimer2Stop;
  // A timer number other than 1 or 2 leaves bits at 0 and is passed over without a message.
  if (bits == 0) return;
  TMachine& m = env_.Machine;
  // SegPC is an address in the current segment; MapAddress turns it into the cell index that the
  // image expects.
  m.Image.AddCellTimer(m.MapAddress(m.Segments.Current().SegPC), bits);
}

// ---- Emulator directives.

// TEVODATABREAKPOINT id, value [, a [, b]]
void TMiscDirectives::DataBreakpoint() {
  TLexer& L = env_.Lexer;
  TEvaluator& E = env_.Eval;
  const std::optional<int32_t> readId = E.ReadInteger();
  if (!readId) return;
  const int32_t id = *readId;
  if (id < 0 || id > 14) {
    env_.Msg.Error(ecRange);
    return;
  }
  if (!L.ExpectComma()) return;
  const std::optional<TExpRes> read = E.ReadExpression();
  if (!read) return;
  const TExpRes& v = *read;
  TBreakpointDefn bp;
  bp.ID = static_cast<uint8_t>(id);
  // The first value's type decides what the later operands mean. After a text, a is the address
  // and b the length; after an integer, which is itself the address, a is the length and more[1]
  // stays null, so no further operand is read.
  int32_t* more[2] = {nullptr, nullptr};
  bool* has[2] = {nullptr, nullptr};
  if (v.Sort == erString) {
    // ID 0 is accepted with an address but not with a text.
    if (id == 0) {
      env_.Msg.Error(ecRange);
      return;
    }
    bp.Text = v.Str;
    bp.bHasText = true;
    more[0] = &bp.Addr, has[0] = &bp.bHasAddr;
    more[1] = &bp.Length, has[1] = &bp.bHasLength;
  } else if (v.Sort == erInteger) {
    bp.Addr = v.Int;
    bp.bHasAddr = true;
    more[0] = &bp.Length, has[0] = &bp.bHasLength;
  } else {
    env_.Msg.Error(ecSyntax);
    return;
  }
  // Stops at the first null target or missing comma; the flag in has[i] is set only once its value
  // was read, which tells an omitted operand from a zero.
  for (int i = 0; i < 2 && more[i] && L.IsComma(); ++i) {
    L.Take();
    const std::optional<int32_t> value = E.ReadInteger();
    if (!value) return;
    *more[i] = *value;
    *has[i] = true;
  }
  if (breakpoints_.size() >= kBreakpointCount) {
    env_.Msg.Error(ecOutOfResources);
    return;
  }
  // Appended last, so a breakpoint with a failed operand never reaches the list.
  breakpoints_.push_back(std::move(bp));
}

// TEVOEMUOPT n, value
void TMiscDirectives::EmulatorOption() {
  const std::optional<int32_t> n = env_.Eval.ReadInteger();
  if (!n) return;
  if (*n < 0 || *n > 15) {
    env_.Msg.Error(ecRange);
    return;
  }
  if (!env_.Lexer.ExpectComma()) return;
  // The value is read past and its result dropped; only n is checked, against 0 to 15.
  env_.Eval.EvalExpression();
}

// Values are read and discarded. With "ssis" and 1 required, a lone string is complete, but a
// comma after it makes the next operand necessary.
void TMiscDirectives::ReadOperands(const char* kinds, int required) {
  TLexer& L = env_.Lexer;
  for (int i = 0; kinds[i]; ++i) {
    if (i > 0) {
      if (i >= required && !L.IsComma()) return;
      // For a required operand this reports the missing comma; for an optional one the comma was
      // just seen and is only consumed here.
      if (!L.ExpectComma()) return;
    }
    const bool bRead = kinds[i] == 's' ? env_.Eval.ReadString().has_value() : env_.Eval.ReadInteger().has_value();
    if (!bRead) return;
  }
}

}  // namespace tevo
