// The miscellaneous directives: SETPREFIX, SETRADIX, MULTIPASS, PROFILE, ZPUSH,
// TEVOASSERT, TEVOERROR, TEVOPRINT and their relatives, TEVOSLEEP, TEVORAND,
// TEVODATAFOLLOWS, the timers and the emulator directives.
//
// Owns the two TEVODATAFOLLOWS lists: the one this pass collects and the one
// collected by the pass before, which CALL and RST consult (through
// IDataFollows), so addresses listed after a call take effect a pass later.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "asm/StatementEnv.h"
#include "asm/encoder/Z80_Common.h"
#include "lexer/Tokens.h"

namespace tevo {

class MT19937;
class TStatementTable;

// A data breakpoint as TEVODATABREAKPOINT records it.
struct TBreakpointDefn {
  uint8_t ID = 0;
  bool bHasText = false;
  bool bHasAddr = false;
  bool bHasLength = false;
  std::string Text;
  int32_t Addr = 0;
  int32_t Length = 0;
};

class TMiscDirectives final : public IDataFollows {
 public:
  static constexpr size_t kDataFollowsSize = 255;
  static constexpr size_t kBreakpointCount = 256;
  static constexpr int32_t kMaxSleepMs = 10000;

  // random is the generator TEVORAND seeds; multipassCount the run count
  // MULTIPASS sets.
  TMiscDirectives(const TStatementEnv& env, MT19937& random, int32_t& multipassCount);
  // Enters this family's keywords in the statement dispatch table.
  void Register(TStatementTable& table);
  TMiscDirectives(const TMiscDirectives&) = delete;
  TMiscDirectives& operator=(const TMiscDirectives&) = delete;

  // SETPREFIX SETRADIX MULTIPASS PROFILE ZPUSH TEVO...
  void Statement(TToken t);

  // Run start: both address lists empty.
  void BeginRun();
  // Pass start: the addresses collected by the pass before become the
  // consulted list; the collecting list and the breakpoints are emptied.
  void BeginPass();

  // --- IDataFollows ---
  bool DataFollows(int32_t address) override;
  // Any TEVODATAFOLLOWS address listed in this pass or the one before.
  bool AnyDataFollows() const { return !consulted_.empty() || !collecting_.empty(); }

  const std::vector<TBreakpointDefn>& Breakpoints() const { return breakpoints_; }

  // Waits for TEVOSLEEP, already capped; replaceable so tests need not wait.
  std::function<void(int32_t ms)> Sleep;

 private:
  enum TTextForm : uint8_t { tfDecimal, tfHex, tfRoman };
  // Builds the text of TEVOPRINT and TEVOERROR from the items up to the end
  // of the statement. False when an error was reported on the way.
  // bEmpty: no items, or the list ends with a ",".
  bool BuildText(TTextForm form, std::string& text, bool& bEmpty);
  void Print(TTextForm form);
  void UserError(TTextForm form);
  void Assert();
  void SetPrefix();
  void Override();
  void PushValues();
  void DataFollowsList();
  void Profile();
  void Timer(bool bStart);
  void DataBreakpoint();
  void EmulatorOption();
  // The operands of a directive that only reads them: 'i' an integer, 's' a
  // string; the first `required` are needed, the rest optional after ",".
  void ReadOperands(const char* kinds, int required);

  TStatementEnv env_;
  MT19937& random_;
  int32_t& multipassCount_;
  std::vector<int32_t> collecting_;
  std::vector<int32_t> consulted_;
  std::vector<TBreakpointDefn> breakpoints_;
};

}  // namespace tevo
