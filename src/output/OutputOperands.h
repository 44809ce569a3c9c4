// What an output format's operand reader reads with: the operand rules the
// output directives share (texts, file names, checked numbers, commas), and
// the directives module that checks them further and records the request.
#pragma once
#include <cstdint>
#include <string>

#include "expr/ExpRes.h"

namespace tevo {

class TLexer;
class TEvaluator;
class TMessages;
class TOutputDirectives;

class TOutputOperands {
 public:
  TOutputOperands(TLexer& lexer, TEvaluator& eval, TMessages& msg, TOutputDirectives& directives)
      : lexer_(lexer), eval_(eval), msg_(msg), od_(directives) {}

  // A string operand; otherwise error 201 and false.
  bool Text(std::string& s);
  // Likewise, and no NUL byte in it.
  bool FileName(std::string& s);
  // A number read "non-negative": checked, and the directive goes on after the error.
  int32_t NonNegative(const char* what);
  int32_t Integer();
  TExpRes Expression();
  bool Comma();  // a required comma
  bool More();   // an optional comma: taken when present
  // name, start, length
  bool Range(std::string& name, int32_t& start, int32_t& length);
  // Error 201 for an operand of the wrong kind found by the reader.
  void SyntaxError();

  TOutputDirectives& Directives() { return od_; }

 private:
  TLexer& lexer_;
  TEvaluator& eval_;
  TMessages& msg_;
  TOutputDirectives& od_;
};

}  // namespace tevo
