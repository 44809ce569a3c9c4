// The error codes by name and their fixed texts, and the one rule by which
// a failure travels from where it is found to the statement's handler.
#pragma once

namespace tevo {

// Who reports, and how a failure travels -- one rule for every handler:
// the reader that finds the fault reports it, once, with Error(TErrorCode)
// (which counts it against the statement line and skips the rest of the
// statement), and says so to its caller by its return value: false, an empty
// std::optional (the evaluator's ReadInteger, ReadString, ReadExpression), or
// a value of sort erError from EvalExpression. The caller reports nothing
// more and emits nothing more; it only passes the failure up.
// The one exception is a range error (ecRange and the like): it is reported
// without skipping, and the instruction is still emitted with 0 in the bad
// field so that addresses stay right. Inside the evaluator (bFailed_) and the
// encoder (Ok(), which compares ReportCount() with its value at the
// instruction's start) the same return is kept as a flag, read on every
// operand, so that the hot paths do not thread it through each call. Only
// what runs whole statements of its own (the statement loop explaining a
// failed line, a user function's body) compares ReportCount() around them.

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

// Text of an error code 201..255; an empty text for codes without one.
const char* CodeText(TErrorCode code);

}  // namespace tevo
