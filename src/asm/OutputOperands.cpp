// The operands of the directives that ask for output files and file
// operations (OUTPUT_..., EXPORT_SYM, TEVOINVOKE and the file directives).
// They are read and checked in every pass, in source order; the output
// directives module checks them further and records the request.
#include "asm/VerOzu.h"
#include "asm/Machine.h"
#include "asm/StatementTable.h"
#include "driver/Messages.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"
#include "output/OutputDirectives.h"
#include "output/SnapRegs.h"

namespace tevo {

bool VerOzu::ReadText(std::string& s) {
  TExpRes v = env_.Eval.EvalExpression();
  if (v.Sort != erString) {
    env_.Msg.Error(ecSyntax);
    return false;
  }
  s = std::move(v.Str);
  return true;
}

// A file name, folder or command: a NUL byte would cut the name the host
// sees (so "main.asm"+CHR(0)+".bin" would overwrite the source), so such a
// text is the operand's error.
bool VerOzu::ReadFileName(std::string& s) {
  if (!ReadText(s)) return false;
  if (s.find('\0') == std::string::npos) return true;
  env_.Msg.Error(ecSyntax);
  return false;
}

int32_t VerOzu::ReadNonNegative(const char* what) {
  return p_.Outputs.EvalNonNegative(env_.Eval.EvalInteger(), what);
}

bool VerOzu::Comma() { return env_.Lexer.ExpectComma(); }

bool VerOzu::More() { return env_.Lexer.OptComma(); }

// name, start, length
bool VerOzu::ReadRange(std::string& name, int32_t& start, int32_t& length) {
  if (!ReadFileName(name) || !Comma()) return false;
  start = env_.Eval.EvalInteger();
  if (!Comma()) return false;
  length = env_.Eval.EvalInteger();
  return true;
}

void VerOzu::OutputDirective(TToken t) {
  TOutputDirectives& od = p_.Outputs;
  std::string name;
  int32_t start = 0, length = 0;
  switch (t) {
    case tOUTPUT_SZX: OutputSnapshot(ftSZX); return;
    case tOUTPUT_Z80: OutputSnapshot(ftZ80); return;
    case tOUTPUT_SNA: OutputSnapshot(ftSNA); return;
    case tOUTPUT_TAP: OutputTape(ftTAP); return;
    case tOUTPUT_TZX: OutputTape(ftTZX); return;
    case tOUTPUT_TAP_AUTO: OutputTapeAuto(ftTAP); return;
    case tOUTPUT_TZX_AUTO: OutputTapeAuto(ftTZX); return;
    case tOUTPUT_TAP_BLOCK: case tOUTPUT_TZX_BLOCK: OutputTapeBlock(); return;
    case tOUTPUT_BIN: OutputBin(); return;
    case tOUTPUT_INTEL:
    case tOUTPUT_SREC:
    case tOUTPUT_DB:
    case tOUTPUT_CPM:
      if (!ReadRange(name, start, length)) return;
      if (t == tOUTPUT_CPM)
        od.OutputCpm(name, start, length);
      else
        od.OutputRange(t == tOUTPUT_INTEL ? ftIntelHex : t == tOUTPUT_SREC ? ftSrecHex : ftHexDB, name, start,
                       length);
      return;
    case tOUTPUT_DH: OutputDH(); return;
    case tOUTPUT_HEX: OutputHex(); return;
    case tOUTPUT_UNIT: OutputUnitOrC(false); return;
    case tOUTPUT_C: OutputUnitOrC(true); return;
    case tOUTPUT_LIST: OutputListOrSym(false); return;
    case tEXPORT_SYM: OutputListOrSym(true); return;
    case tOUTPUT_MAP: OutputMap(); return;
    case tOUTPUT_TEXT: OutputText(); return;
    case tOUTPUT_QUELLIX: OutputQuellix(); return;
    case tOUTPUT_NEX: OutputNex(); return;
    case tTEVOINVOKE: TevoInvoke(); return;
    default: TevoFileOperation(t); return;
  }
}

// name [, sp, pc]
void VerOzu::OutputSnapshot(TFileKind kind) {
  std::string name;
  if (!ReadFileName(name)) return;
  std::optional<int32_t> sp, pc;
  if (More()) {
    sp = ReadNonNegative(nn::kSP);
    if (!Comma()) return;
    pc = ReadNonNegative(nn::kPC);
  }
  p_.Outputs.OutputSnapshot(kind, name, sp, pc);
}

// name, zxname, comment, start, length [, mode [, exec [, options]]]
// then segments and delay for mode 4, and block pairs for modes 3 and 4.
void VerOzu::OutputTape(TFileKind kind) {
  TOutputDirectives& od = p_.Outputs;
  TTapeOperands op;
  if (!ReadFileName(op.Name) || !Comma() || !ReadText(op.ZxName) || !Comma() || !ReadText(op.Comment) || !Comma())
    return;
  op.Start = ReadNonNegative(nn::kStartAddress);
  if (!Comma()) return;
  op.Length = ReadNonNegative(nn::kLength);
  od.CheckTapeRange(op.Start, op.Length);
  if (More()) {
    op.Mode = ReadNonNegative(nn::kOptionValue);
    if (More()) {
      op.Exec = ReadNonNegative(nn::kExecAddr);
      if (More()) op.Options = env_.Eval.EvalInteger();
    }
  }
  const int32_t mode = op.Mode.value_or(0);
  if (TOutputDirectives::TapeModeHasSegments(mode)) {
    if (!Comma()) return;
    op.Segments = ReadNonNegative(nn::kSegments);
    if (!Comma()) return;
    op.Delay = ReadNonNegative(nn::kDelay);
  }
  if (TOutputDirectives::TapeModeHasBlocks(mode)) {
    while (1 + op.Blocks.size() < kBlockListSize && More()) {
      const int32_t base = ReadNonNegative(nn::kBaseAddress);
      if (!Comma()) return;
      const int32_t len = ReadNonNegative(nn::kBlockLength);
      od.CheckTapeRange(base, len);
      op.Blocks.push_back({static_cast<uint32_t>(base), static_cast<uint32_t>(len)});
    }
  }
  od.OutputTape(kind, op);
}

// name, zxname, comment [, mode [, exec [, options]]]
void VerOzu::OutputTapeAuto(TFileKind kind) {
  TOutputDirectives& od = p_.Outputs;
  TTapeAutoOperands op;
  if (!ReadFileName(op.Name) || !Comma() || !ReadText(op.ZxName) || !Comma() || !ReadText(op.Comment)) return;
  if (More()) {
    op.Mode = ReadNonNegative(nn::kAutoMode);
    od.CheckAutoMode(*op.Mode);
    if (More()) {
      op.Exec = ReadNonNegative(nn::kExecAddr);
      if (More()) op.Options = ReadNonNegative(nn::kOptions);
    }
  }
  od.OutputTapeAuto(kind, op);
}

// name {, base, length}
void VerOzu::OutputTapeBlock() {
  TOutputDirectives& od = p_.Outputs;
  std::string name;
  if (!ReadFileName(name)) return;
  std::vector<TBLOCK_DEFN> pairs;
  while (pairs.size() < kBlockListSize && More()) {
    const int32_t base = ReadNonNegative(nn::kBaseAddress);
    if (!Comma()) return;
    const int32_t len = ReadNonNegative(nn::kLength);
    od.CheckTapeRange(base, len);
    pairs.push_back({static_cast<uint32_t>(base), static_cast<uint32_t>(len)});
  }
  od.OutputTapeBlock(name, pairs);
}

// name, start, length [, offset]
void VerOzu::OutputBin() {
  std::string name;
  int32_t start = 0, length = 0;
  if (!ReadRange(name, start, length)) return;
  std::optional<int32_t> offset;
  if (More()) offset = ReadNonNegative(nn::kOffset);
  p_.Outputs.OutputBin(name, start, length, offset);
}

// name, start, length [, width]
void VerOzu::OutputDH() {
  std::string name;
  int32_t start = 0, length = 0;
  if (!ReadRange(name, start, length)) return;
  std::optional<int32_t> width;
  if (More()) width = ReadNonNegative(nn::kDataWidth);
  p_.Outputs.OutputDH(name, start, length, width);
}

// name, start, length [, digits [, width]]
void VerOzu::OutputHex() {
  std::string name;
  int32_t start = 0, length = 0;
  if (!ReadRange(name, start, length)) return;
  std::optional<int32_t> digits, width;
  if (More()) {
    digits = ReadNonNegative(nn::kAddrWidth);
    if (More()) width = ReadNonNegative(nn::kDataWidth);
  }
  p_.Outputs.OutputHex(name, start, length, digits, width);
}

// name, unit name, constant name (or declarator), comment, start, length
// and for OUTPUT_C [, width].
void VerOzu::OutputUnitOrC(bool bC) {
  TOutputDirectives& od = p_.Outputs;
  std::string name, unitName, varName, comment;
  if (!ReadFileName(name) || !Comma() || !ReadText(unitName) || !Comma() || !ReadText(varName) || !Comma() ||
      !ReadText(comment) || !Comma())
    return;
  const int32_t start = env_.Eval.EvalInteger();
  if (!Comma()) return;
  const int32_t length = env_.Eval.EvalInteger();
  if (!bC) {
    od.OutputUnit(name, unitName, varName, comment, start, length);
    return;
  }
  std::optional<int32_t> width;
  if (More()) width = od.CheckCWidth(ReadNonNegative(nn::kCWidth));
  od.OutputC(name, unitName, varName, comment, start, length, width);
}

// OUTPUT_LIST name [, options]; EXPORT_SYM name, options.
void VerOzu::OutputListOrSym(bool bSym) {
  std::string name;
  if (!ReadFileName(name)) return;
  if (bSym) {
    if (!Comma()) return;
    p_.Outputs.ExportSym(name, env_.Eval.EvalInteger());
    return;
  }
  std::optional<int32_t> options;
  if (More()) options = env_.Eval.EvalInteger();
  p_.Outputs.OutputList(name, options);
}

// name [, width]
void VerOzu::OutputMap() {
  std::string name;
  if (!ReadFileName(name)) return;
  std::optional<int32_t> width;
  if (More()) width = env_.Eval.EvalInteger();
  p_.Outputs.OutputMap(name, width);
}

// name, value {, value}
void VerOzu::OutputText() {
  std::string name, text;
  if (!ReadFileName(name) || !Comma()) return;
  do {
    if (!TOutputDirectives::AppendTextValue(env_.Eval.EvalExpression(), text)) {
      env_.Msg.Error(ecSyntax);
      return;
    }
  } while (More());
  p_.Outputs.OutputText(name, text);
}

// base, length [, exec]
void VerOzu::OutputQuellix() {
  const int32_t base = ReadNonNegative(nn::kBaseAddress);
  if (!Comma()) return;
  const int32_t length = ReadNonNegative(nn::kLength);
  std::optional<int32_t> exec;
  if (More()) exec = ReadNonNegative(nn::kExecAddress);
  p_.Outputs.OutputQuellix(base, length, exec);
}

// name, sp, pc [, core [, bank [, bank delay [, loaded delay [, keep registers [, border]]]]]]
void VerOzu::OutputNex() {
  TEvaluator& E = env_.Eval;
  TNexOperands op;
  if (!ReadFileName(op.Name) || !Comma()) return;
  op.SP = ReadNonNegative(nn::kSP);
  if (!Comma()) return;
  op.PC = ReadNonNegative(nn::kPC);
  if (More()) {
    std::string core;
    if (!ReadText(core)) return;
    op.Core = std::move(core);
    if (More()) {
      op.EntryBank = ReadNonNegative(nn::kEntryBank);
      if (More()) {
        op.BankDelay = E.EvalInteger();
        if (More()) {
          op.LoadedDelay = E.EvalInteger();
          if (More()) {
            op.KeepRegisters = E.EvalInteger();
            if (More()) op.Border = E.EvalInteger();
          }
        }
      }
    }
  }
  p_.Outputs.OutputNex(op);
}

// command [, folder [, wait]]
void VerOzu::TevoInvoke() {
  std::string command;
  if (!ReadFileName(command)) return;
  std::optional<std::string> folder;
  std::optional<int32_t> wait;
  if (More()) {
    std::string f;
    if (!ReadFileName(f)) return;
    folder = std::move(f);
    if (More()) wait = env_.Eval.EvalInteger();
  }
  p_.Outputs.TevoInvoke(command, folder, wait);
}

// TEVOCOPYFILE / TEVOMOVEFILE source, destination; TEVODELETEFILE name.
void VerOzu::TevoFileOperation(TToken t) {
  std::string source;
  if (!ReadFileName(source)) return;
  if (t == tTEVODELETEFILE) {
    p_.Outputs.TevoDeleteFile(source);
    return;
  }
  std::string destination;
  if (!Comma() || !ReadFileName(destination)) return;
  p_.Outputs.TevoCopyOrMove(t == tTEVOCOPYFILE ? ftFileCopy : ftFileMove, source, destination);
}

}  // namespace tevo
