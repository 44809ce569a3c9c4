// Diagnostics: the console line writers, the message prefix, warnings, the
// error routines with their one-error-per-line policy, and the error-code texts.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace tevo {

class TAssembler;

// Text of an error code 201..255; an empty text for codes without one.
const char* CodeText(int code);

class TMessages {
 public:
  explicit TMessages(TAssembler& ctx) : ctx_(ctx) {}

  void WriteOut(const std::string& text);
  void WriteErr(const std::string& text);

  // "%s:%5d " with the short name of the current source.
  std::string Prefix(int line) const;
  // The same with an explicit short name.
  static std::string PrefixFor(const std::string& shortName, int line);

  // Printed on standard output only while the final-pass flag is set.
  void Warning(int line, const std::string& text);

  void Error(int code);
  void ErrorWithText(int code, const std::string& text, bool skip);
  void Fatal(int code, const std::string& text = std::string());

  void AssemblingLine(const std::string& shortName);

  // Every error report, counted or not under the one-per-line rule: a
  // handler that runs statements of its own (user functions) compares it
  // before and after to learn that something failed.
  int32_t ReportCount() const { return reports_; }

  // Skips the rest of the faulty statement; installed by the lexer. Until
  // then there is nothing to skip.
  std::function<void()> SkipStatement;

 private:
  bool CountError();  // one-per-line rule; true when the error counts
  TAssembler& ctx_;
  int32_t reports_ = 0;
};

}  // namespace tevo
