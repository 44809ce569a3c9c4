// The writers' view of the run, over the machine, symbols and files it is given.
#include "output/WriterEnv.h"

#include "asm/image/Machine.h"
#include "driver/Hooks.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/Sources.h"
#include "output/cpm/CpmDisk.h"
#include "output/OutputFiles.h"
#include "symbols/SymbolTable.h"

namespace tevo {

uint32_t TImageView::MapAddress(int32_t a) const { return m_.MapAddress(a); }
uint8_t TImageView::CellValue(uint32_t i) const { return m_.Image.CellValue(i); }
bool TImageView::CellUsed(uint32_t i) const { return m_.Image.CellUsed(i); }
int32_t TImageView::BankBase(int32_t n) const { return m_.BankBase(n); }
uint32_t TImageView::PageBase(int32_t p) const { return m_.PageBase(p); }
int32_t TImageView::CellSource(uint32_t i) const { return m_.Image.CellSource(i); }
int32_t TImageView::CellLine(uint32_t i) const { return m_.Image.CellLine(i); }
bool TImageView::CellCode(uint32_t i) const { return m_.Image.CellCode(i); }
uint32_t TImageView::NextSlot(int32_t k) const { return m_.NextSlot(k); }

std::string TImageView::Range(uint32_t start, uint32_t length) const {
  std::string bytes(length, '\0');
  // Each address is mapped by itself, so the range may lie scattered in the physical image.
  for (uint32_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>(ByteAt(static_cast<int32_t>(start + i)));
  return bytes;
}

int32_t TWriterEnv::MachineModel() const { return p_.MachineModel; }
const TSnapRegs& TWriterEnv::Snap() const { return p_.Snap; }
IDriverSymbols& TWriterEnv::Symbols() const { return *p_.DriverSymbols; }
int32_t TWriterEnv::SymbolValue(const std::string& name, int32_t def) const {
  return p_.Symbols.ValueOrDefault(name, def);
}
const TRec* TWriterEnv::FirstSymbol() const { return p_.Symbols.FirstSymbol(); }
const TSegment& TWriterEnv::Segment(int32_t n) const { return p_.Machine.Segments[n]; }
const TSource& TWriterEnv::Source(int32_t n) const { return p_.Files.Entry(n); }
TCpmDrive TWriterEnv::CpmDrive() const { return TCpmDrive(p_.Cpm); }

void TCpmDrive::WriteFile(const std::string& cpmName, uint32_t user, uint32_t length,
                          const std::string& bytes) const {
  disks_.WriteCpmFile(cpmName, user, length, bytes);
}
void TWriterEnv::ConsoleLine(const std::string& text) const { p_.Msg.WriteErr(text); }
bool TWriterEnv::FinalPass() const { return p_.Pass.bFinalPass; }
void TWriterEnv::Warning(const std::string& text) const { p_.Msg.Warning(0, text); }
void TWriterEnv::ReportFailure(const std::string& text) const {
  p_.Msg.WriteErr(text);
  p_.ExitCode = 1;
}
std::string TWriterEnv::TimeString() const { return p_.TimeSource ? p_.TimeSource() : std::string(); }

uint32_t TWriterEnv::RunSeed() const { return p_.Pass.RunSeed; }

const TSource* TWriterEnv::LoadedSource(int32_t s) const {
  if (s < 0 || s >= kFileTableSize) return nullptr;
  const TSource& e = p_.Files.Entry(s);
  return e.bHasText ? &e : nullptr;
}
std::string TWriterEnv::FirstSourceFolder() const { return p_.Files.FirstSourceFolder(); }

void TWriterEnv::Error(TErrorCode code, const std::string& text) const {
  p_.Msg.WriteErr(p_.Msg.Prefix(p_.Pass.StatementLine) + " : error: " + CodeText(code) + text);
  ++p_.Pass.ErrorCount;
  p_.ExitCode = 1;
}

std::string TWriterEnv::OutputPath(const std::string& name) const { return tevo::OutputPath(p_.WorkDir, name); }

void TWriterEnv::WriteFile(const std::string& name, const std::string& bytes) const {
  ForceOutputFolder(p_.WorkDir, name);
  WriteOutputFile(p_.WorkDir, name, bytes);
}

void TWriterEnv::ForceFolder(const std::string& name) const { ForceOutputFolder(p_.WorkDir, name); }

void TWriterEnv::InsertIntoFile(const std::string& name, uint64_t offset, const std::string& bytes) const {
  ForceOutputFolder(p_.WorkDir, name);
  InsertIntoOutputFile(p_.WorkDir, name, offset, bytes);
}

}  // namespace tevo
