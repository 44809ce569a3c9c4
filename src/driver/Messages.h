// Diagnostics: the console line writers, the message prefix, warnings, the
// error routines with their one-error-per-line policy, and the error-code texts.
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "driver/ErrorCodes.h"

namespace tevo {

class TLexer;
struct TPassState;
class TSourceFiles;

// A name in double quotes for a message, with control characters shown as
// \xNN so that a line never holds a raw NUL or line end.
std::string QuotedName(const std::string& name);

class TMessages {
 public:
  // Lines go to out and err; a prefix names the current source of files and
  // the pass's statement line; lexer's keyword table names reserved words.
  TMessages(std::ostream& out, std::ostream& err, const TSourceFiles& files, TPassState& pass, const TLexer& lexer)
      : out_(out), err_(err), files_(files), pass_(pass), lexer_(lexer) {}

  void WriteOut(const std::string& text);
  void WriteErr(const std::string& text);

  // While held, written lines are kept in their order instead of written:
  // of the passes that end a compressed program only the last one's lines
  // are shown. Hold drops whatever is held; Release writes it and stops.
  void Hold();
  void Release();

  // "%s:%5d " with the short name of the current source.
  std::string Prefix(int line) const;
  // The same with an explicit short name.
  static std::string PrefixFor(const std::string& shortName, int line);

  // Printed on standard output only while the final-pass flag is set.
  void Warning(int line, const std::string& text);

  void Error(TErrorCode code);
  void ErrorWithText(TErrorCode code, const std::string& text, bool skip);
  void Fatal(TErrorCode code, const std::string& text = std::string());
  // A line after the error just printed that says why or what to do:
  // prefix + " : note: " + text on standard error. Nothing when that error
  // was not printed (an earlier pass, or a second error of the line).
  void Note(const std::string& text);
  // The note for a reserved word standing where a name belongs:
  // "\"M\" is a reserved word (a condition); " + fix.
  void ReservedWordNote(const std::string& word, const std::string& fix);
  // The error for a name that the current item is not, with the note above
  // when that item is a reserved word (read before the error skips it).
  void ErrorAtName(TErrorCode code, const std::string& fix);

  void AssemblingLine(const std::string& shortName);

  // Every error report, counted or not under the one-per-line rule: a
  // handler that runs statements of its own (user functions) compares it
  // before and after to learn that something failed.
  int32_t ReportCount() const { return reports_; }
  // Every warning, also one a pass other than the final one keeps quiet.
  int32_t WarningCount() const { return warnings_; }

  // Skips the rest of the faulty statement; installed by the lexer. Until
  // then there is nothing to skip.
  std::function<void()> SkipStatement;

 private:
  bool CountError();  // one-per-line rule; true when the error counts
  std::ostream& out_;
  std::ostream& err_;
  const TSourceFiles& files_;
  TPassState& pass_;
  const TLexer& lexer_;
  bool bHolding_ = false;
  std::vector<std::pair<bool, std::string>> held_;  // (to standard error, text)
  int32_t reports_ = 0;
  int32_t warnings_ = 0;
  bool lastPrinted_ = false;  // the last error report was printed
};

}  // namespace tevo
