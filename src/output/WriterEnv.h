// What a format writer sees of a finished run: the assembled image through a
// read-only view, the symbols and source lines read-only, the console, the
// snapshot register set, the clock, the CP/M drive through its handle, and
// where output names go. Writers get this and their entry, never the whole
// context, so a format depends only on what it reads.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "driver/ErrorCodes.h"
#include "output/snapshot/SnapRegs.h"

namespace tevo {

class TMachine;
class IDriverSymbols;
class TCpmDisks;
class TMessages;
class TSourceFiles;
class TSymbolTable;
struct TPassState;
struct TRec;
struct TSegment;
struct TSource;

// The one thing a writer does with the CP/M drive: put a file into it with
// the settings read after the run.
class TCpmDrive {
 public:
  explicit TCpmDrive(TCpmDisks& disks) : disks_(disks) {}
  // See TCpmDisks::WriteCpmFile.
  void WriteFile(const std::string& cpmName, uint32_t user, uint32_t length, const std::string& bytes) const;

 private:
  TCpmDisks& disks_;
};

// The memory image as the writers read it.
class TImageView {
 public:
  explicit TImageView(const TMachine& machine) : m_(machine) {}
  // Physical index of a logical address under the current machine model.
  uint32_t MapAddress(int32_t a) const;
  uint8_t CellValue(uint32_t i) const;
  bool CellUsed(uint32_t i) const;
  // The source (-1 for none) and line that stored cell i.
  int32_t CellSource(uint32_t i) const;
  int32_t CellLine(uint32_t i) const;
  // Shorthands through MapAddress.
  uint8_t ByteAt(int32_t a) const { return CellValue(MapAddress(a)); }
  bool UsedAt(int32_t a) const { return CellUsed(MapAddress(a)); }
  // The bytes of length logical addresses from start.
  std::string Range(uint32_t start, uint32_t length) const;
  // Physical index of 16K bank n (0..7) of a paged Spectrum.
  int32_t BankBase(int32_t n) const;
  // Physical index of 8K page p of the machine's page table (the discard
  // cell for a page the model does not have).
  uint32_t PageBase(int32_t p) const;
  // Whether an instruction stored cell i.
  bool CellCode(uint32_t i) const;
  // The physical index of 8K slot k (0..7) of the Next memory map as the
  // run left it (the default map while it is off).
  uint32_t NextSlot(int32_t k) const;

 private:
  const TMachine& m_;
};

// The parts of the run a writer's view is made over, each named.
struct TWriterParts {
  const TMachine& Machine;
  const int32_t& MachineModel;
  const TSnapRegs& Snap;
  const std::unique_ptr<IDriverSymbols>& DriverSymbols;  // as the driver has them installed
  TSymbolTable& Symbols;
  const TSourceFiles& Files;
  TCpmDisks& Cpm;
  TMessages& Msg;
  TPassState& Pass;  // the final-pass flag and the seed; Error counts here
  int& ExitCode;     // a file that fails sets the process's exit code
  const std::function<std::string()>& TimeSource;
  const std::string& WorkDir;  // what output names are resolved against
};

class TWriterEnv {
 public:
  explicit TWriterEnv(const TWriterParts& parts) : p_(parts), image_(parts.Machine) {}

  const TImageView& Image() const { return image_; }
  // The machine model of the run (TMachineModel values).
  int32_t MachineModel() const;
  const TSnapRegs& Snap() const;
  // The run's symbols, still present while the writers run.
  IDriverSymbols& Symbols() const;
  // The integer value of a symbol, def when it has none.
  int32_t SymbolValue(const std::string& name, int32_t def) const;
  // The symbols in creation order (FirstSymbol, then AllSymbolsNext).
  const TRec* FirstSymbol() const;
  // Segment n of the machine (a T_Segment symbol's value).
  const TSegment& Segment(int32_t n) const;
  // Source file n of the file table (0 .. kFileTableSize-1) and its lines.
  const TSource& Source(int32_t n) const;
  // The CP/M drive the run's settings name.
  TCpmDrive CpmDrive() const;
  // A console line on standard error (writers' messages, failed file operations).
  void ConsoleLine(const std::string& text) const;
  // A file that cannot be made from what the run gave it: the line on
  // standard error and exit code 1; the other outputs are still written.
  void ReportFailure(const std::string& text) const;
  // Whether the last pass was a final pass, the one whose image and outputs
  // are complete (entries recorded in every pass need this check).
  bool FinalPass() const;
  // A writer's warning, with line number 0.
  void Warning(const std::string& text) const;
  // The local time as "hh:mm am/pm ddd d/mmm/yyyy" (the run's clock source).
  std::string TimeString() const;
  // The seed drawn from the clock at the start of the run.
  uint32_t RunSeed() const;
  // Source number s of the run (the numbers cells carry), or nullptr when
  // that entry holds no text.
  const TSource* LoadedSource(int32_t s) const;
  // The folder of the first source, where relative output names are placed.
  std::string FirstSourceFolder() const;
  // An error found while writing: printed as the message routines print
  // errors, counted, and the run's exit code becomes 1.
  void Error(TErrorCode code, const std::string& text) const;

  // The path to open for a recorded output name.
  std::string OutputPath(const std::string& name) const;
  // Creates the missing folders, then writes the whole file; a failure throws
  // THostIoError and leaves no partial file.
  void WriteFile(const std::string& name, const std::string& bytes) const;
  // Creates the missing folders on the way to the file; failures are ignored
  // (the file creation that follows reports them).
  void ForceFolder(const std::string& name) const;
  // Writes bytes at an offset into an existing file (THostIoError on failure).
  void InsertIntoFile(const std::string& name, uint64_t offset, const std::string& bytes) const;

 private:
  TWriterParts p_;
  TImageView image_;
};

}  // namespace tevo
