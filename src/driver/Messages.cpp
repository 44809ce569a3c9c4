// Error table and message routines. Errors are counted in every pass but
// printed only once the convergence loop has ended (post-loop flag), and at
// most one error is counted per statement line.
#include "driver/Messages.h"

#include <cstdio>
#include <ostream>

#include "driver/PassState.h"
#include "driver/Sources.h"
#include "lexer/Parser.h"

namespace tevo {

namespace {

struct TCodeText {
  int Code;
  const char* Text;
};

// Looked up by code, so the order is free. ecUserError, ecEmpty and ecAssertFailed have no entry
// on purpose and get the empty text.
constexpr TCodeText kCodeTexts[] = {
    {ecSyntax, "Syntax Error"},
    {ecIntegerExpected, "Integer Expected"},
    {ecIllegalString, "Illegal String"},
    {ecLabelRedefined, "Label Redefined"},
    {ecAddress, "Address Error"},
    {ecRange, "Range Error"},
    {ecMissingBlockComment, "Missing Block Comment"},
    {ecMissingComma, "Missing Comma"},
    {ecMisuseOfVariable, "Misuse Of Variable"},
    {ecBytesInStruct, "Not allowed to plant bytes in structure"},
    {ecNotImplemented, "I haven't implemented this yet, sorry :("},
    {ecOutOfResources, "Ran out of resources - endless loop?"},
    {ecMissingLoop, "Missing Loop"},
    {ecMissingRepeat, "Missing Repeat"},
    {ecMissingWhile, "Missing While"},
    {ecMissingIf, "Missing If"},
    {ecInternal, "Internal Error! Tevo has screwed up :("},
    {ecDivideByZero, "Divide By Zero"},
    {ecNesting, "Nesting Error - can't nest procedure or macro definitions, sorry"},
    {ecSegment, "Fatal error in segment statement, can't continue"},
    {ecTypeMismatch, "Type Mismatch"},
    {ecLabelNotFound, "Label Not Found"},
    {ecParameterDuplicated, "Parameter Duplicated"},
    {ecTooManyParameters, "Too Many Parameters"},
    {ecNotEnoughParameters, "Not Enough Parameters"},
    {ecRecursiveMacro, "Recursive Macro Expansion"},
    {ecMissingMacro, "Missing Macro Definition"},
    {ecIllegalSMCLabel, "Illegal_SMC_Label"},
    {ecNotForThisMachine, "Not supported for this machine"},
    {ecSwitchTypeMismatch, "Switch Type Mismatch"},
    {ecBitMapping, "Bit mapping error"},
    {ecFileNotFound, "File Not Found"},
    {ecTapeGeneration, "Tape Generation Error"},
    {ecNotYetImplemented, "Not Yet Implemented"},
    {ecNotSupported, "Not Supported Error"},
    {ecUserAborted, "User_Aborted"},
    {ecMissingMalign, "Missing Malign"},
    {ecAlignment, "Alignment Error"},
    {ecSnail, "Remove this ridiculous snail!"},
    {ecOutOfStack, "Out of stack resource"},
    {ecMissingClose, "Missing a closing ENDIF,UNTIL,LEND,WEND, or whatever... or you might be trying to use a "
          "reserved word (like loop) as a label?"},
};

}  // namespace

// Never returns null, so callers can append the result directly. For ecAssertFailed it gives an
// empty text, and the message consists of the caller's text alone.
const char* CodeText(TErrorCode code) {
  for (const auto& e : kCodeTexts)
    if (e.Code == code) return e.Text;
  return "";
}

std::string QuotedName(const std::string& name) {
  std::string r = "\"";
  for (const char c : name) {
    // Where char is signed, a byte such as 0xC3 would be negative and pass for a control
    // character. As unsigned it is kept unchanged, while 0x0A becomes \x0A.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      r += hex;
    } else {
      r += c;
    }
  }
  return r + "\"";
}

void TMessages::WriteOut(const std::string& text) {
  if (bHolding_)
    held_.emplace_back(false, text);
  else
    out_ << text << '\n';
}

void TMessages::WriteErr(const std::string& text) {
  if (bHolding_)
    held_.emplace_back(true, text);
  else
    err_ << text << '\n';
}

void TMessages::Hold() {
  held_.clear();
  bHolding_ = true;
}

// Output and error lines share one list, so they come out in the order they were written. Without
// a preceding Hold the list is empty and nothing is written.
void TMessages::Release() {
  bHolding_ = false;
  for (const auto& [toErr, text] : held_) (toErr ? err_ : out_) << text << '\n';
  held_.clear();
}

std::string TMessages::PrefixFor(const std::string& shortName, int line) {
  char num[16];
  std::snprintf(num, sizeof num, "%5d", line);
  return shortName + ":" + num + " ";
}

std::string TMessages::Prefix(int line) const {
  return PrefixFor(files_.CurrentShortName(), line);
}

void TMessages::Warning(int line, const std::string& text) {
  ++warnings_;
  if (pass_.bFinalPass) WriteOut(Prefix(line) + " : warning: " + text);
}

bool TMessages::CountError() {
  TPassState& p = pass_;
  if (p.StatementLine == p.LastErrorLine) return false;
  p.LastErrorLine = p.StatementLine;
  ++p.ErrorCount;
  return true;
}

void TMessages::Error(TErrorCode code) {
  ErrorWithText(code, std::string(), true);
}

// The report is counted and lastPrinted_ cleared before the early return. A second error on a line
// thus still shows in ReportCount, silences any Note after it, and neither prints nor skips.
void TMessages::ErrorWithText(TErrorCode code, const std::string& text, bool skip) {
  ++reports_;
  lastPrinted_ = false;
  if (!CountError()) return;
  const TPassState& p = pass_;
  // Both conditions are needed: an ordinary error in pass 1 is counted but not printed, even with
  // the flag set.
  if (p.bPostLoop && p.PassNumber > 1) {
    WriteErr(Prefix(p.StatementLine) + " : error: " + CodeText(code) + text);
    lastPrinted_ = true;
  }
  // SkipStatement is empty until the lexer installs it, and calling an empty std::function throws.
  if (skip && SkipStatement) SkipStatement();
}

// Bypasses CountError, so it counts and prints in any pass, even after another error on the same
// line. It returns normally; bAbort and bStop carry the request to end the pass, and later
// ordinary errors on this line are not counted.
void TMessages::Fatal(TErrorCode code, const std::string& text) {
  ++reports_;
  TPassState& p = pass_;
  p.LastErrorLine = p.StatementLine;
  ++p.ErrorCount;
  p.bPostLoop = true;
  WriteErr(Prefix(p.StatementLine) + " : error: " + CodeText(code) + text);
  lastPrinted_ = true;
  p.bAbort = true;
  p.bStop = true;
}

void TMessages::Note(const std::string& text) {
  if (lastPrinted_) WriteErr(Prefix(pass_.StatementLine) + " : note: " + text);
}

void TMessages::ReservedWordNote(const std::string& word, const std::string& fix) {
  std::string upper = word;
  // Folds ASCII letters only, independent of the locale; other bytes reach the keyword lookup
  // unchanged.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const TToken t = lexer_.Keywords.TokenOf(upper, kMaskBoth);
  if (t == tNil) return;
  Note("\"" + upper + "\" is a reserved word (" + ReservedWordKind(t) + "); " + fix);
}

// The note has to come after Error, because Note prints only if lastPrinted_ was set by that
// report.
void TMessages::ErrorAtName(TErrorCode code, const std::string& fix) {
  const bool bReserved = lexer_.Item == I_TokenN;
  const std::string word = bReserved ? lexer_.ITxt : std::string();
  Error(code);
  if (bReserved) ReservedWordNote(word, fix);
}

// Uses WriteOut, so the line is kept back with the others while Hold is in force.
void TMessages::AssemblingLine(const std::string& shortName) {
  WriteOut("Assembling: " + shortName);
}

}  // namespace tevo
