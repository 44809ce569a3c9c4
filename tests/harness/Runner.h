// In-process test runner: writes the given files into a fresh temporary
// folder, runs the assembler there with captured console streams, and returns
// the exit code, both streams and every file the run wrote or changed.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness/Context.h"

namespace tevo::test {

using TFiles = std::map<std::string, std::string>;  // relative name -> bytes

struct TRunOptions {
  std::vector<std::string> Args = {"main.asm"};
  // Called on the fresh context before the run, e.g. to install a stand-in service.
  std::function<void(TAssembler&)> Setup;
  std::string TimeStr = "09:41 am Tue 3/Dec/2024";
  uint32_t Seed = 12345;
  // With TEVO_COMPARE_REPLAY=1 in the environment, RunTevo also runs the same
  // inputs with statement replay off and fails the test if anything differs.
  // Off only for a test whose run cannot be repeated (it counts its stand-in's
  // calls, or reaches outside the temporary folder); say why beside it.
  bool CompareReplay = true;
};

struct TRunResult {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
  TFiles Written;  // files created or changed by the run
  std::string Dir; // the temporary folder (removed when the result is destroyed)
  ~TRunResult();
  TRunResult() = default;
  TRunResult(TRunResult&&) noexcept;
  TRunResult& operator=(TRunResult&&) noexcept;
  TRunResult(const TRunResult&) = delete;
};

// A fresh temporary folder, removed with its contents on destruction.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  const std::string& Path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Release();  // keep the folder; return its path

 private:
  std::string path_;
};

TRunResult RunTevo(const TFiles& inputs, const TRunOptions& options = {});
// TEVO_COMPARE_REPLAY=1: every RunTevo compares replay on and off. Tests that
// run the executable instead also run their inputs through RunTevo then.
bool ReplayComparisonWanted();
// The same inputs run twice, replay off then on (see TRunOptions::CompareReplay).
// The two runs agree when exit code, both streams and the written files (names
// and bytes) are the same, each run's folder path read as "<dir>"; otherwise
// names the first difference.
::testing::AssertionResult SameRun(const TRunResult& off, const TRunResult& on);
// Shorthand: one main source.
TRunResult RunSource(const std::string& mainSource, const TRunOptions& options = {});

// Assembles the body from address 0 behind a marker byte $EE, writing the
// bytes from there to the end as out.bin.
TRunResult RunBody(const std::string& body);
struct TBytesCase {
  const char* Name;
  std::string Body;
  std::string Expected;
};
// The body assembles without error to exactly the expected bytes (after the marker).
void ExpectBytes(const TBytesCase& c);

// Name -> value text of a symbol file written by EXPORT_SYM ("name ... EQU value").
std::map<std::string, std::string> ParseSymbolFile(const std::string& text);
// The error lines of a run's standard error (without the summary line).
std::string ErrorLines(const TRunResult& r);
// The first of them.
std::string FirstErrorLine(const TRunResult& r);

// Text comparison with a line-by-line diff on failure.
::testing::AssertionResult TextEq(const std::string& expected, const std::string& actual);
// Byte comparison with a hex dump of the first differing rows on failure.
::testing::AssertionResult BytesEq(const std::string& expected, const std::string& actual);

// Test-input text helpers: s with every from (non-empty) replaced by to, left
// to right; s written times times over.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to);
std::string Repeat(const std::string& s, size_t times);
// A freshly formatted default disk A: reserved track and directory, all $E5
// (the rest of the drive lies past the end of the file and reads as $E5 too).
std::string FormattedDefaultDrive();

std::string ReadFile(const std::string& path);
// Every regular file below a folder, by name relative to it.
TFiles ReadTree(const std::string& root);
void RemoveTree(const std::string& path);

// A path written with "/" in the host's own separators ("\\" on Windows),
// as the assembler writes the paths it makes.
std::string HostPath(const std::string& path);

// The text with every path that follows marker (up to a space, a quote or a
// colon) in the host's own separators: expected messages are written with "/".
std::string HostPathsAfter(const std::string& text, const std::string& marker);

// Runs the built executable (TEVO_EXE) in folder with the arguments, its
// standard output and standard error going to the files .stdout and .stderr
// there; the exit code, or -1 when it did not end by itself. On Windows the
// console streams end their lines with CR LF: the two files get LF back, so
// that they compare with the Linux build's.
int RunTevoExe(const std::string& folder, const std::vector<std::string>& args);

}  // namespace tevo::test
