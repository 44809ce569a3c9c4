// The output keywords (OUTPUT_..., EXPORT_SYM and the TEVO... file
// directives): the table of their operand readers, which the formats fill
// (Formats.h), and what the readers call once the operands are read: the
// operand checks, the resolution of output file names, and the recording of
// entries in the output table.
//
// The directive parser reads the operands in source order and, for every
// operand the directive reads "non-negative", calls EvalNonNegative with the
// value and the naming text below at once, before reading the next operand (so
// errors come in operand order). File names are passed as evaluated: the
// functions here resolve them. Then it calls the directive's function, in
// every pass: checks run in every pass, entries are recorded only while the
// final-pass flag is set (OUTPUT_NEX: in every pass).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "expr/ExpRes.h"
#include "lexer/Tokens.h"
#include "output/Common.h"
#include "output/Formats.h"

namespace tevo {

class TEvaluator;
class TLexer;
class TMessages;
class TSourceFiles;
class TSymbolTable;
struct TPassState;
struct TSnapRegs;

// What the output directives use of the run, each named.
struct TOutputDirectivesEnv {
  TLexer& Lexer;                // the operands, read by the formats' readers
  TEvaluator& Eval;
  TMessages& Msg;               // operand errors and warnings
  const TPassState& Pass;       // the final-pass flag, the statement's line
  const TSourceFiles& Files;    // the first source's folder, where output names go
  TSymbolTable& Symbols;        // Tevo_cpm_user and the NEX handle symbols
  TSnapRegs& Snap;              // PC and SP the snapshot and tape directives set
  const int32_t& MachineModel;  // for the execute-address warning
};

// Naming texts of the operands read with EvalNonNegative.
namespace nn {
constexpr const char* kSP = "SP must be positive";
constexpr const char* kPC = "PC must be positive";
constexpr const char* kStartAddress = "Start Address must be positive";
constexpr const char* kLength = "Length must be positive";
constexpr const char* kOptionValue = "Option value must be positive";
constexpr const char* kExecAddr = "Execute addr must be positive";
constexpr const char* kSegments = "Number of segments must be positive";
constexpr const char* kDelay = "Delay must be positive";
constexpr const char* kBaseAddress = "Base address must be positive";
constexpr const char* kBlockLength = "Block Length must be positive";
constexpr const char* kAutoMode = "Mode value must be positive (0..3)";
constexpr const char* kOptions = "Options must be positive";
constexpr const char* kOffset = "Offset must be positive";
constexpr const char* kDataWidth = "Data Width must be positive";
constexpr const char* kAddrWidth = "Addr Width must be positive";
constexpr const char* kCWidth = "Data Width must be 1,2 or 4";
constexpr const char* kExecAddress = "Execute address must be positive";  // OUTPUT_QUELLIX
constexpr const char* kEntryBank = "Entry bank must be positive";
}  // namespace nn

constexpr uint32_t kTapeOptionsDefault = 65537;  // $10001
constexpr uint32_t kAddressSpaceSize = 0x23D000;

// Operands of OUTPUT_TAP / OUTPUT_TZX, each already checked.
//   name, zxname, comment, start (kStartAddress), length (kLength), then
//   CheckTapeRange(start, length);
//   [, mode (kOptionValue) [, exec (kExecAddr) [, options n]]];
//   when TapeModeHasSegments(mode): segments (kSegments), delay (kDelay);
//   when TapeModeHasBlocks(mode): while a comma follows and
//   1 + Blocks.size() < 512: base (kBaseAddress), length (kBlockLength),
//   CheckTapeRange(base, length).
struct TTapeOperands {
  std::string Name, ZxName, Comment;
  int32_t Start = 0, Length = 0;
  std::optional<int32_t> Mode, Exec, Options;
  int32_t Segments = 0, Delay = 0;
  std::vector<TBLOCK_DEFN> Blocks;  // the pairs after the mode's operands
};

// Operands of OUTPUT_TAP_AUTO / OUTPUT_TZX_AUTO:
//   name, zxname, comment [, mode (kAutoMode), CheckAutoMode(mode)
//   [, exec (kExecAddr) [, options (kOptions)]]].
struct TTapeAutoOperands {
  std::string Name, ZxName, Comment;
  std::optional<int32_t> Mode, Exec, Options;
};

// Operands of OUTPUT_NEX:
//   name, sp (kSP), pc (kPC) [, core text [, bank (kEntryBank) [, bank delay n
//   [, loaded delay n [, keep registers n [, border n]]]]]].
struct TNexOperands {
  std::string Name;
  int32_t SP = 0, PC = 0;
  std::optional<std::string> Core;
  int32_t EntryBank = 0, BankDelay = 0, LoadedDelay = 0, KeepRegisters = 0, Border = 0;
};

class TOutputDirectives {
 public:
  TOutputDirectives(const TOutputDirectivesEnv& env, TOutputTable& table) : env_(env), table_(table) {}

  // --- The keywords ---
  // Takes the keyword half of every format's registration (Formats.h).
  void RegisterKeywords(const TWriterEnv& env);
  // The one door from the statement loop: reads an output keyword's operands
  // with its format's reader, which records the request. False for a keyword
  // no format registered.
  bool Statement(TToken t);
  // The keywords the formats registered, in token order: what the statement
  // dispatch hands to Statement.
  std::vector<TToken> Keywords() const;
  void SetKeyword(TToken t, TFileKind kind, TOperandReader read);

  // --- Shared operand rules ---
  // A name with a folder part ("\" or "/") is placed in the first source's
  // folder (the executable's folder when that file cannot be found); an
  // absolute name and a bare name are returned as they are (a bare name is
  // then relative to the working folder).
  std::string ResolveOutputName(const std::string& name) const;
  // A negative value is error 206 ": <what> (was <dec> or $<hex>)" without
  // skipping the statement; the directive goes on with 0.
  int32_t EvalNonNegative(int32_t value, const char* what);
  // Error 206 when base + length ends above the address space; true when fine.
  bool CheckTapeRange(int32_t base, int32_t length);
  // _AUTO tape modes: a mode above 3 is error 206 with its explanatory text.
  void CheckAutoMode(int32_t mode);
  // OUTPUT_C: a width other than 1, 2 or 4 is error 206; returns the width to
  // record (1 after the error).
  int32_t CheckCWidth(int32_t width);
  static bool TapeModeHasSegments(int32_t mode) { return mode == 4; }
  static bool TapeModeHasBlocks(int32_t mode) { return mode == 3 || mode == 4; }
  // OUTPUT_TEXT: appends one value (a string as it is, an integer as the
  // character of its low 8 bits); false for any other type (error 201).
  static bool AppendTextValue(const TExpRes& value, std::string& text);

  // --- The directives ---
  // OUTPUT_SZX, OUTPUT_Z80, OUTPUT_SNA: name [, sp (kSP), pc (kPC)].
  void OutputSnapshot(TFileKind kind, const std::string& name, std::optional<int32_t> sp,
                      std::optional<int32_t> pc);
  // OUTPUT_TAP (kind ftTAP), OUTPUT_TZX (ftTZX).
  void OutputTape(TFileKind kind, const TTapeOperands& op);
  // OUTPUT_TAP_AUTO (ftTAP), OUTPUT_TZX_AUTO (ftTZX).
  void OutputTapeAuto(TFileKind kind, const TTapeAutoOperands& op);
  // OUTPUT_TAP_BLOCK, OUTPUT_TZX_BLOCK: name, then up to 512 pairs of base
  // (kBaseAddress) and length (kLength), each followed by CheckTapeRange.
  void OutputTapeBlock(const std::string& name, const std::vector<TBLOCK_DEFN>& pairs);
  // OUTPUT_BIN: name, start n, length n [, offset (kOffset)].
  void OutputBin(const std::string& name, int32_t start, int32_t length, std::optional<int32_t> offset);
  // OUTPUT_INTEL (ftIntelHex), OUTPUT_SREC and OUTPUT_MOTOROLA (ftSrecHex),
  // OUTPUT_DB (ftHexDB): name, start n, length n.
  void OutputRange(TFileKind kind, const std::string& name, int32_t start, int32_t length);
  // OUTPUT_DH: name, start n, length n [, width (kDataWidth)].
  void OutputDH(const std::string& name, int32_t start, int32_t length, std::optional<int32_t> width);
  // OUTPUT_HEX: name, start n, length n [, digits (kAddrWidth) [, width (kDataWidth)]].
  void OutputHex(const std::string& name, int32_t start, int32_t length, std::optional<int32_t> digits,
                 std::optional<int32_t> width);
  // OUTPUT_UNIT: name, unit name, constant name, comment, start n, length n.
  void OutputUnit(const std::string& name, const std::string& unitName, const std::string& varName,
                  const std::string& comment, int32_t start, int32_t length);
  // OUTPUT_C: as OUTPUT_UNIT [, width (kCWidth), then CheckCWidth].
  void OutputC(const std::string& name, const std::string& unitName, const std::string& declarator,
               const std::string& comment, int32_t start, int32_t length, std::optional<int32_t> width);
  // OUTPUT_CPM: name, start n, length n; the user number is Tevo_cpm_user's value.
  void OutputCpm(const std::string& name, int32_t start, int32_t length);
  // OUTPUT_LIST: name [, options n]; an empty name is not resolved.
  void OutputList(const std::string& name, std::optional<int32_t> options);
  // EXPORT_SYM: name, options n; an empty name is not resolved.
  void ExportSym(const std::string& name, int32_t options);
  // OUTPUT_MAP: name [, width n].
  void OutputMap(const std::string& name, std::optional<int32_t> width);
  // OUTPUT_TEXT: name, then the text collected with AppendTextValue.
  void OutputText(const std::string& name, const std::string& text);
  // OUTPUT_QUELLIX: base (kBaseAddress), length (kLength) [, exec (kExecAddress)].
  void OutputQuellix(int32_t base, int32_t length, std::optional<int32_t> exec);
  // OUTPUT_NEX, in every pass.
  void OutputNex(const TNexOperands& op);
  // TEVOINVOKE: cmd [, folder [, wait n]]; the command is not resolved.
  void TevoInvoke(const std::string& command, std::optional<std::string> folder, std::optional<int32_t> wait);
  // TEVOCOPYFILE (ftFileCopy), TEVOMOVEFILE (ftFileMove): source, destination.
  void TevoCopyOrMove(TFileKind kind, const std::string& source, const std::string& destination);
  // TEVODELETEFILE: name.
  void TevoDeleteFile(const std::string& name);
  // OUTPUT_CON_BLOCK has no parser: error 201. (OUTPUT_CON, OUTPUT_CON_DATA,
  // OUTPUT_CON_PALETTE and OUTPUT_CON_SCREEN read nothing and do nothing.)
  void OutputConBlock();

  // The entry to fill in the final pass, or nullptr (not final, or table
  // full): for a format that records its entry itself.
  TFILE_Def* Record(TFileKind kind, const std::string& fileName, bool bForceNew);

 private:
  struct TKeyword {
    TOperandReader Read = nullptr;
    TFileKind Kind = ftNull;
  };
  TFILE_Def* Take(int32_t index);
  void Warn(const std::string& text);
  void ExecuteAddressWarning(int32_t exec);

  TOutputDirectivesEnv env_;
  TOutputTable& table_;
  TKeyword keywords_[kTokenCount];
};

}  // namespace tevo
