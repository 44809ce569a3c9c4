// The checks and the recording of the output directives. Checks run in every
// pass so that every pass reports the same errors; entries are only written
// into the table in the final pass (OUTPUT_NEX in every pass, because its
// screen, palette and data directives attach to it while the pass runs).
#include "output/OutputDirectives.h"

#include <cinttypes>
#include <cstdio>

#include "asm/image/Machine.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/Sources.h"
#include "output/snapshot/SnapRegs.h"
#include "symbols/SymbolTable.h"
#include "output/OutputOperands.h"
#include "platform/Paths.h"

namespace tevo {

namespace {

constexpr const char* kAutoModeText =
    ": Mode must be in the range 0..3, have you forgotten the mode valueand put the execution address here?";
constexpr const char* kExecWarning = " - this execute address may fail. Try one below $C000";

// The value is sign-extended to 64 bits before the hex form, so 16 reads "16 or $00000010" while
// -1 reads "-1 or $FFFFFFFFFFFFFFFF".
std::string ValueText(int32_t value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%" PRId32 " or $%08" PRIX64, value,
                static_cast<uint64_t>(static_cast<int64_t>(value)));
  return buf;
}

// The keyword half of the registration; writers belong to the dispatcher.
class TKeywordRegistry final : public TFormatRegistry {
 public:
  TKeywordRegistry(const TWriterEnv& env, TOutputDirectives& od) : TFormatRegistry(env), od_(od) {}
  void Keyword(TToken t, TFileKind kind, TOperandReader read) override { od_.SetKeyword(t, kind, read); }
  void Writer(TFileKind, TEntryWriter) override {}

 private:
  TOutputDirectives& od_;
};

}  // namespace

void TOutputDirectives::RegisterKeywords(const TWriterEnv& env) {
  TKeywordRegistry r(env, *this);
  RegisterOutputFormats(r);
}

void TOutputDirectives::SetKeyword(TToken t, TFileKind kind, TOperandReader read) {
  if (t < kTokenCount) keywords_[t] = {read, kind};
}

bool TOutputDirectives::Statement(TToken t) {
  if (t >= kTokenCount || !keywords_[t].Read) return false;
  TOutputOperands in(env_.Lexer, env_.Eval, env_.Msg, *this);
  keywords_[t].Read(in, keywords_[t].Kind);
  return true;
}

std::vector<TToken> TOutputDirectives::Keywords() const {
  std::vector<TToken> list;
  for (int t = 0; t < kTokenCount; ++t)
    if (keywords_[t].Read) list.push_back(static_cast<TToken>(t));
  return list;
}

std::string TOutputDirectives::ResolveOutputName(const std::string& name) const {
  if (platform::NamePart(name) == name) return name;
  const std::string n = platform::NormalizeSeparators(name);
  if (platform::IsAbsolute(n)) return n;
  return platform::JoinPath(env_.Files.FirstSourceFolder(), n);
}

int32_t TOutputDirectives::EvalNonNegative(int32_t value, const char* what) {
  if (value >= 0) return value;
  env_.Msg.ErrorWithText(ecRange, std::string(": ") + what + " (was " + ValueText(value) + ")", false);
  return 0;
}

bool TOutputDirectives::CheckTapeRange(int32_t base, int32_t length) {
  if (int64_t{base} + int64_t{length} <= int64_t{kAddressSpaceSize}) return true;
  env_.Msg.ErrorWithText(ecRange, "", false);
  return false;
}

void TOutputDirectives::CheckAutoMode(int32_t mode) {
  if (mode > 3) env_.Msg.ErrorWithText(ecRange, kAutoModeText, false);
}

int32_t TOutputDirectives::CheckCWidth(int32_t width) {
  if (width == 1 || width == 2 || width == 4) return width;
  // A negative width has been reported by EvalNonNegative already (and is 0 now).
  env_.Msg.ErrorWithText(ecRange, std::string(": ") + nn::kCWidth + " (was " + ValueText(width) + ")", false);
  return 1;
}

// An integer adds one character made from its low 8 bits: 321 is $141 and adds $41, "A". For other
// kinds of value the text is left alone and the caller gets false.
bool TOutputDirectives::AppendTextValue(const TExpRes& value, std::string& text) {
  switch (value.Sort) {
    case erString: text += value.Str; return true;
    case erInteger: text += static_cast<char>(static_cast<uint8_t>(value.Int)); return true;
    default: return false;
  }
}

TFILE_Def* TOutputDirectives::Take(int32_t index) {
  if (index < 1) {
    env_.Msg.ErrorWithText(ecOutOfResources, "", false);
    return nullptr;
  }
  return &table_[index];
}

TFILE_Def* TOutputDirectives::Record(TFileKind kind, const std::string& fileName, bool bForceNew) {
  if (!env_.Pass.bFinalPass) return nullptr;
  TFILE_Def* e = Take(table_.FindOrNewOutputEntry(fileName, bForceNew));
  if (!e) return nullptr;
  e->Sort = kind;
  e->FileName = fileName;
  return e;
}

void TOutputDirectives::Warn(const std::string& text) {
  env_.Msg.Warning(env_.Pass.StatementLine, text);
}

void TOutputDirectives::ExecuteAddressWarning(int32_t exec) {
  const int32_t model = env_.MachineModel;
  if ((model == mmSpectrum128 || model == 3 || model == mmNext) && exec >= 0xC000) Warn(kExecWarning);
}

void TOutputDirectives::OutputSnapshot(TFileKind kind, const std::string& name, std::optional<int32_t> sp,
                                       std::optional<int32_t> pc) {
  TFILE_Def* e = Record(kind, ResolveOutputName(name), false);
  if (!e) return;
  e->PC = pc.value_or(-1);
  e->SP = sp.value_or(-1);
  if (e->PC > 0) env_.Snap.PC = static_cast<uint16_t>(e->PC);
  if (e->SP > 0) env_.Snap.SP = static_cast<uint16_t>(e->SP);
}

void TOutputDirectives::OutputTape(TFileKind kind, const TTapeOperands& op) {
  if (!env_.Pass.bFinalPass) return;
  const int32_t mode = op.Mode.value_or(0);
  const int32_t exec = op.Exec.value_or(op.Start);
  ExecuteAddressWarning(exec);
  TFILE_Def* e = Record(kind, ResolveOutputName(op.Name), false);
  if (!e) return;
  e->UnitName = op.ZxName;
  e->Comment = op.Comment;
  e->Param1 = static_cast<uint32_t>(op.Start);
  e->Param2 = static_cast<uint32_t>(op.Length);
  e->Param3 = static_cast<uint32_t>(mode);
  e->Param4 = static_cast<uint32_t>(exec);
  e->Param5 = op.Options ? static_cast<uint32_t>(*op.Options) : kTapeOptionsDefault;
  if (TapeModeHasSegments(mode)) {
    e->Param6 = static_cast<uint32_t>(op.Segments);
    e->Param7 = static_cast<uint32_t>(op.Delay);
  }
  e->BlockCnt = 0;
  if (TapeModeHasBlocks(mode)) {
    e->BlockList[e->BlockCnt++] = {e->Param1, e->Param2};
    for (const TBLOCK_DEFN& b : op.Blocks) {
      if (e->BlockCnt >= kBlockListSize) break;
      e->BlockList[e->BlockCnt++] = b;
    }
  }
  e->bAuto = false;
  env_.Snap.PC = static_cast<uint16_t>(exec);
}

void TOutputDirectives::OutputTapeAuto(TFileKind kind, const TTapeAutoOperands& op) {
  if (!env_.Pass.bFinalPass) return;
  const int32_t exec = op.Exec.value_or(-1);
  ExecuteAddressWarning(exec);
  TFILE_Def* e = Record(kind, ResolveOutputName(op.Name), false);
  if (!e) return;
  e->UnitName = op.ZxName;
  e->Comment = op.Comment;
  e->Param1 = 0;
  e->Param2 = 0;
  e->Param3 = static_cast<uint32_t>(op.Mode.value_or(3));
  e->Param4 = static_cast<uint32_t>(exec);
  e->Param5 = op.Options ? static_cast<uint32_t>(*op.Options) : kTapeOptionsDefault;
  e->Param6 = 0;
  e->Param7 = 0;
  e->BlockCnt = 0;
  e->bAuto = true;
  env_.Snap.PC = static_cast<uint16_t>(exec);
}

void TOutputDirectives::OutputTapeBlock(const std::string& name, const std::vector<TBLOCK_DEFN>& pairs) {
  if (!env_.Pass.bFinalPass) return;
  const int32_t i = table_.FindOutputEntry(ResolveOutputName(name));
  TFILE_Def* e = i >= 1 ? &table_[i] : nullptr;
  if (!e || (e->Sort != ftTAP && e->Sort != ftTZX) || (e->Param3 != 3 && e->Param3 != 4)) {
    env_.Msg.ErrorWithText(ecSyntax, "", false);
    return;
  }
  for (const TBLOCK_DEFN& b : pairs) {
    if (e->BlockCnt >= kBlockListSize) {
      // The list holds 512 blocks; the pairs beyond are dropped.
      env_.Msg.ErrorWithText(ecRange, "", false);
      return;
    }
    e->BlockList[e->BlockCnt++] = b;
  }
}

void TOutputDirectives::OutputBin(const std::string& name, int32_t start, int32_t length,
                                  std::optional<int32_t> offset) {
  // With an offset each call gets an entry of its own, so several inserts into one file are all
  // carried out, in source order. Without one, an entry already recorded for the name may be taken
  // over.
  TFILE_Def* e = Record(offset ? ftBinaryInsert : ftBinary, ResolveOutputName(name), offset.has_value());
  if (!e) return;
  e->Start = static_cast<uint32_t>(start);
  e->Length = static_cast<uint32_t>(length);
  if (offset) e->Param1 = static_cast<uint32_t>(*offset);
}

void TOutputDirectives::OutputRange(TFileKind kind, const std::string& name, int32_t start, int32_t length) {
  TFILE_Def* e = Record(kind, ResolveOutputName(name), false);
  if (!e) return;
  e->Start = static_cast<uint32_t>(start);
  e->Length = static_cast<uint32_t>(length);
}

void TOutputDirectives::OutputDH(const std::string& name, int32_t start, int32_t length,
                                 std::optional<int32_t> width) {
  TFILE_Def* e = Record(ftHexDH, ResolveOutputName(name), false);
  if (!e) return;
  e->Start = static_cast<uint32_t>(start);
  e->Length = static_cast<uint32_t>(length);
  e->Param2 = static_cast<uint32_t>(width.value_or(32));
}

void TOutputDirectives::OutputHex(const std::string& name, int32_t start, int32_t length,
                                  std::optional<int32_t> digits, std::optional<int32_t> width) {
  TFILE_Def* e = Record(ftRawHex, ResolveOutputName(name), false);
  if (!e) return;
  e->Start = static_cast<uint32_t>(start);
  e->Length = static_cast<uint32_t>(length);
  // Digits go in Param1 and the width in Param2. OutputDH keeps its width in Param2 as well, with
  // a default of 32 instead of 16.
  e->Param1 = static_cast<uint32_t>(digits.value_or(4));
  e->Param2 = static_cast<uint32_t>(width.value_or(16));
}

void TOutputDirectives::OutputUnit(const std::string& name, const std::string& unitName,
                                   const std::string& varName, const std::string& comment, int32_t start,
                                   int32_t length) {
  TFILE_Def* e = Record(ftDelphiUnit, ResolveOutputName(name), false);
  if (!e) return;
  e->UnitName = unitName;
  e->UnitVarName = varName;
  e->Comment = comment;
  e->Start = static_cast<uint32_t>(start);
  e->Length = static_cast<uint32_t>(length);
}

void TOutputDirectives::OutputC(const std::string& name, const std::string& unitName,
                                const std::string& declarator, const std::string& comment, int32_t start,
                                int32_t length, std::optional<int32_t> width) {
  TFILE_Def* e = Record(ftCrayonArray, ResolveOutputName(name), false);
  if (!e) return;
  e->UnitName = unitName;
  // UnitVarName holds the whole declarator here, where OutputUnit stores a variable name.
  e->UnitVarName = declarator;
  e->Comment = comment;
  e->Start = static_cast<uint32_t>(start);
  e->Length = static_cast<uint32_t>(length);
  e->Param2 = static_cast<uint32_t>(width.value_or(1));
}

void TOutputDirectives::OutputCpm(const std::string& name, int32_t start, int32_t length) {
  TFILE_Def* e = Record(ftCPM, ResolveOutputName(name), false);
  if (!e) return;
  e->Start = static_cast<uint32_t>(start);
  e->Length = static_cast<uint32_t>(length);
  e->Param1 = static_cast<uint32_t>(env_.Symbols.ValueOrDefault("Tevo_cpm_user", 0));
}

void TOutputDirectives::OutputList(const std::string& name, std::optional<int32_t> options) {
  TFILE_Def* e = Record(ftList, name.empty() ? name : ResolveOutputName(name), false);
  if (!e) return;
  e->Options = static_cast<uint32_t>(options.value_or(0));
}

void TOutputDirectives::ExportSym(const std::string& name, int32_t options) {
  TFILE_Def* e = Record(ftSYM, name.empty() ? name : ResolveOutputName(name), false);
  if (!e) return;
  e->Options = static_cast<uint32_t>(options);
}

void TOutputDirectives::OutputMap(const std::string& name, std::optional<int32_t> width) {
  TFILE_Def* e = Record(ftNextMAP, ResolveOutputName(name), true);
  if (!e) return;
  e->Comment.clear();
  const int32_t w = width.value_or(16);
  // Widths below 4 are raised to 4 without a message, so 2 becomes 4; an absent width is 16.
  e->Param1 = static_cast<uint32_t>(w < 4 ? 4 : w);
}

void TOutputDirectives::OutputText(const std::string& name, const std::string& text) {
  TFILE_Def* e = Record(ftTextFile, ResolveOutputName(name), false);
  if (!e) return;
  // Repeated directives for one file share its entry and collect their text in Comment: "a" then
  // "b" gives "a", CR LF, "b". No separator is added while the collected text is empty, and
  // Comment must not be cleared here or earlier lines would be lost.
  if (!e->Comment.empty()) e->Comment += "\r\n";
  e->Comment += text;
}

void TOutputDirectives::OutputQuellix(int32_t base, int32_t length, std::optional<int32_t> exec) {
  // Every call uses the same fixed name, so a new entry is forced; otherwise a second range could
  // replace the first.
  TFILE_Def* e = Record(ftQuellix, "Quellix", true);
  if (!e) return;
  e->Start = static_cast<uint32_t>(base);
  e->Length = static_cast<uint32_t>(length);
  e->PC = exec.value_or(-1);
  e->UnitName.clear();
  e->UnitVarName.clear();
  e->Comment.clear();
}

void TOutputDirectives::OutputNex(const TNexOperands& op) {
  const std::string name = ResolveOutputName(op.Name);
  if (table_.FindOutputEntry(name) >= 1) Warn("Duplicated NEX file");
  if (op.EntryBank > 0 && op.PC < 0xC000) Warn("PC should be >=$C000");
  const std::string core = op.Core.value_or("0.0.0");
  uint8_t parts[3];
  if (!ParseNexCore(core, parts)) Warn("Core string format error");
  TFILE_Def* e = Take(table_.FindOrNewOutputEntry(name, false));
  if (!e) return;
  e->Sort = ftNex;
  e->FileName = name;
  e->PC = op.PC;
  e->SP = op.SP;
  e->sNEX_CORE_REQUIRED = core;
  e->NEX_ENTRY_BANK = static_cast<uint8_t>(op.EntryBank);
  e->NEX_LOADING_BANK_DELAY = static_cast<uint8_t>(op.BankDelay);
  e->NEX_LOADED_DELAY = static_cast<uint8_t>(op.LoadedDelay);
  e->bNEX_DONT_RESET_REGS = op.KeepRegisters != 0;
  e->NEX_BORDER_COLOUR = static_cast<uint8_t>(op.Border);
  e->BlockCnt = 0;
  e->bNEXHadScreen = false;
  e->bNEXHadPalette = false;
  e->ExtraData.clear();
  e->ExtraCount = 0;
  e->NEXpu8FileHandle = env_.Symbols.ValueOrDefault("pu8NEXFileHandle", -1);
  e->NEXu16CmdLineLength = env_.Symbols.ValueOrDefault("u16NEXCmdLineLength", -1);
  e->NEXpu8CmdLineBase = env_.Symbols.ValueOrDefault("pu8NEXCmdLineBase", -1);
  if (op.PC > 0) env_.Snap.PC = static_cast<uint16_t>(op.PC);
  if (op.SP > 0) env_.Snap.SP = static_cast<uint16_t>(op.SP);
}

void TOutputDirectives::TevoInvoke(const std::string& command, std::optional<std::string> folder,
                                   std::optional<int32_t> wait) {
  // The command line takes the place of the file name and is not resolved as a path. A new entry
  // is forced so that the same command can run more than once.
  TFILE_Def* e = Record(ftInvoke, command, true);
  if (!e) return;
  e->Directory = folder ? ResolveOutputName(*folder) : std::string();
  // Waiting is the default: only an explicit 0 stores 0, and any other operand stores 1.
  e->Start = !wait || *wait != 0 ? 1 : 0;
}

void TOutputDirectives::TevoCopyOrMove(TFileKind kind, const std::string& source,
                                       const std::string& destination) {
  // A new entry each time lets one source be copied to several destinations, each with its own
  // Directory.
  TFILE_Def* e = Record(kind, ResolveOutputName(source), true);
  if (!e) return;
  e->Directory = ResolveOutputName(destination);
}

void TOutputDirectives::TevoDeleteFile(const std::string& name) {
  // The kind and the name are all a deletion needs, so the returned entry is not used.
  Record(ftFileDelete, ResolveOutputName(name), true);
}

void TOutputDirectives::OutputConBlock() { env_.Msg.Error(ecSyntax); }

}  // namespace tevo
