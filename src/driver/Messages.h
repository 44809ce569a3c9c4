// Diagnostics: the console line writers, the message prefix, warnings, the
// error routines with their one-error-per-line policy, and the error-code texts.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tevo {

class TAssembler;

// How a handler learns that an operand failed -- one rule for every handler:
// the operand's reader reports the error itself (through TMessages), which
// counts it against the statement line and skips the rest of the statement;
// the handler then sees that an error was counted on the statement's line
// (TPassState::LastErrorLine == TPassState::StatementLine) and emits nothing
// more. A value read by EvalExpression also says it by its sort (erError).
// The one exception is a range error (206 and the like): it is reported
// without skipping, and the instruction is still emitted with 0 in the bad
// field so that addresses stay right. The evaluator's bFailed_ and the
// encoder's Ok() are this rule, kept where they are read on every operand;
// Ok() compares ReportCount() with its value at the instruction's start, as
// the line test would also see an error of an earlier statement that shares
// the line number (the same macro-body line in an earlier expansion).

// The error codes by name; CodeText gives each its fixed text.
enum TErrorCode : int {
  ecSyntax = 201,
  ecIntegerExpected = 202,
  ecIllegalString = 203,
  ecLabelRedefined = 204,
  ecAddress = 205,
  ecRange = 206,
  ecMissingBlockComment = 207,
  ecMissingComma = 208,
  ecMisuseOfVariable = 209,
  ecBytesInStruct = 210,
  ecNotImplemented = 211,
  ecOutOfResources = 212,
  ecMissingLoop = 213,
  ecMissingRepeat = 214,
  ecMissingWhile = 215,
  ecMissingIf = 216,
  ecInternal = 217,
  ecDivideByZero = 218,
  ecNesting = 219,
  ecSegment = 220,
  ecTypeMismatch = 221,
  ecLabelNotFound = 222,
  ecParameterDuplicated = 223,
  ecTooManyParameters = 224,
  ecNotEnoughParameters = 225,
  ecRecursiveMacro = 226,
  ecMissingMacro = 227,
  ecUserError = 228,  // no text of its own: TEVOERROR's text follows
  ecIllegalSMCLabel = 229,
  ecNotForThisMachine = 230,
  ecSwitchTypeMismatch = 236,
  ecEmpty = 240,  // no text
  ecBitMapping = 239,
  ecFileNotFound = 245,
  ecTapeGeneration = 246,
  ecNotYetImplemented = 247,
  ecNotSupported = 248,
  ecUserAborted = 249,
  ecMissingMalign = 250,
  ecAlignment = 251,
  ecSnail = 252,
  ecOutOfStack = 253,
  ecAssertFailed = 254,  // no text of its own: TEVOASSERT's message follows
  ecMissingClose = 255,
};

// A name in double quotes for a message, with control characters shown as
// \xNN so that a line never holds a raw NUL or line end.
std::string QuotedName(const std::string& name);

// Text of an error code 201..255; an empty text for codes without one.
const char* CodeText(int code);

class TMessages {
 public:
  explicit TMessages(TAssembler& ctx) : ctx_(ctx) {}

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

  void Error(int code);
  void ErrorWithText(int code, const std::string& text, bool skip);
  void Fatal(int code, const std::string& text = std::string());
  // A line after the error just printed that says why or what to do:
  // prefix + " : note: " + text on standard error. Nothing when that error
  // was not printed (an earlier pass, or a second error of the line).
  void Note(const std::string& text);
  // The note for a reserved word standing where a name belongs:
  // "\"M\" is a reserved word (a condition); " + fix.
  void ReservedWordNote(const std::string& word, const std::string& fix);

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
  TAssembler& ctx_;
  bool bHolding_ = false;
  std::vector<std::pair<bool, std::string>> held_;  // (to standard error, text)
  int32_t reports_ = 0;
  int32_t warnings_ = 0;
  bool lastPrinted_ = false;  // the last error report was printed
};

}  // namespace tevo
