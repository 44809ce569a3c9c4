// Error table and message routines. Errors are counted in every pass but
// printed only once the convergence loop has ended (post-loop flag), and at
// most one error is counted per statement line.
#include "driver/Messages.h"

#include <cstdio>

#include "driver/Assembler.h"

namespace tevo {

namespace {

struct TCodeText {
  int Code;
  const char* Text;
};

constexpr TCodeText kCodeTexts[] = {
    {201, "Syntax Error"},
    {202, "Integer Expected"},
    {203, "Illegal String"},
    {204, "Label Redefined"},
    {205, "Address Error"},
    {206, "Range Error"},
    {207, "Missing Block Comment"},
    {208, "Missing Comma"},
    {209, "Misuse Of Variable"},
    {210, "Not allowed to plant bytes in structure"},
    {211, "I haven't implemented this yet, sorry :("},
    {212, "Ran out of resources - endless loop?"},
    {213, "Missing Loop"},
    {214, "Missing Repeat"},
    {215, "Missing While"},
    {216, "Missing If"},
    {217, "Internal Error! Tevo has screwed up :("},
    {218, "Divide By Zero"},
    {219, "Nesting Error - can't nest procedure or macro definitions, sorry"},
    {220, "Fatal error in segment statement, can't continue"},
    {221, "Type Mismatch"},
    {222, "Label Not Found"},
    {223, "Parameter Duplicated"},
    {224, "Too Many Parameters"},
    {225, "Not Enough Parameters"},
    {226, "Recursive Macro Expansion"},
    {227, "Missing Macro Definition"},
    {229, "Illegal_SMC_Label"},
    {230, "Not supported for this machine"},
    {236, "Switch Type Mismatch"},
    {239, "Bit mapping error"},
    {245, "File Not Found"},
    {246, "Tape Generation Error"},
    {247, "Not Yet Implemented"},
    {248, "Not Supported Error"},
    {249, "User_Aborted"},
    {250, "Missing Malign"},
    {251, "Alignment Error"},
    {252, "Remove this ridiculous snail!"},
    {253, "Out of stack resource"},
    {255, "Missing a closing ENDIF,UNTIL,LEND,WEND, or whatever... or you might be trying to use a "
          "reserved word (like loop) as a label?"},
};

}  // namespace

const char* CodeText(int code) {
  for (const auto& e : kCodeTexts)
    if (e.Code == code) return e.Text;
  return "";
}

void TMessages::WriteOut(const std::string& text) {
  ctx_.Out << text << '\n';
}

void TMessages::WriteErr(const std::string& text) {
  ctx_.Err << text << '\n';
}

std::string TMessages::PrefixFor(const std::string& shortName, int line) {
  char num[16];
  std::snprintf(num, sizeof num, "%5d", line);
  return shortName + ":" + num + " ";
}

std::string TMessages::Prefix(int line) const {
  return PrefixFor(ctx_.Files.CurrentShortName(), line);
}

void TMessages::Warning(int line, const std::string& text) {
  if (ctx_.Pass.bFinalPass) WriteOut(Prefix(line) + " : warning: " + text);
}

bool TMessages::CountError() {
  TPassState& p = ctx_.Pass;
  if (p.StatementLine == p.LastErrorLine) return false;
  p.LastErrorLine = p.StatementLine;
  ++p.ErrorCount;
  return true;
}

void TMessages::Error(int code) {
  ErrorWithText(code, std::string(), true);
}

void TMessages::ErrorWithText(int code, const std::string& text, bool skip) {
  ++reports_;
  if (!CountError()) return;
  const TPassState& p = ctx_.Pass;
  if (p.bPostLoop && p.PassNumber > 1)
    WriteErr(Prefix(p.StatementLine) + " : error: " + CodeText(code) + text);
  if (skip && SkipStatement) SkipStatement();
}

void TMessages::Fatal(int code, const std::string& text) {
  ++reports_;
  TPassState& p = ctx_.Pass;
  p.LastErrorLine = p.StatementLine;
  ++p.ErrorCount;
  p.bPostLoop = true;
  WriteErr(Prefix(p.StatementLine) + " : error: " + CodeText(code) + text);
  p.bAbort = true;
  p.bStop = true;
}

void TMessages::AssemblingLine(const std::string& shortName) {
  WriteOut("Assembling: " + shortName);
}

}  // namespace tevo
