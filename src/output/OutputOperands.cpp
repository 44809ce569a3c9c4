// The operand rules the output directives share. The readers themselves are
// in their format modules, registered with the keyword (Formats.h).
#include "output/OutputOperands.h"

#include "driver/Messages.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"
#include "output/OutputDirectives.h"

namespace tevo {

bool TOutputOperands::Text(std::string& s) {
  TExpRes v = eval_.EvalExpression();
  if (v.Sort != erString) {
    msg_.Error(ecSyntax);
    return false;
  }
  s = std::move(v.Str);
  return true;
}

// A file name, folder or command: a NUL byte would cut the name the host
// sees (so "main.asm"+CHR(0)+".bin" would overwrite the source), so such a
// text is the operand's error.
bool TOutputOperands::FileName(std::string& s) {
  if (!Text(s)) return false;
  if (s.find('\0') == std::string::npos) return true;
  msg_.Error(ecSyntax);
  return false;
}

int32_t TOutputOperands::NonNegative(const char* what) { return od_.EvalNonNegative(eval_.EvalInteger(), what); }

int32_t TOutputOperands::Integer() { return eval_.EvalInteger(); }

TExpRes TOutputOperands::Expression() { return eval_.EvalExpression(); }

bool TOutputOperands::Comma() { return lexer_.ExpectComma(); }

bool TOutputOperands::More() { return lexer_.OptComma(); }

bool TOutputOperands::Range(std::string& name, int32_t& start, int32_t& length) {
  if (!FileName(name) || !Comma()) return false;
  start = eval_.EvalInteger();
  if (!Comma()) return false;
  length = eval_.EvalInteger();
  return true;
}

void TOutputOperands::SyntaxError() { msg_.Error(ecSyntax); }

}  // namespace tevo
