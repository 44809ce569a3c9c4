// What a format writer sees of a finished run: the assembled image through a
// read-only view, the console, the settings read from symbols, the snapshot
// register set, the clock and where output names go. Writers get this and
// their entry, never the whole context, so a format depends only on what it
// reads.
#pragma once
#include <cstdint>
#include <string>

#include "driver/ErrorCodes.h"
#include "output/SnapRegs.h"

namespace tevo {

class TAssembler;
class TMachine;
class IDriverSymbols;
class TCpmDisks;

// The memory image as the writers read it.
class TImageView {
 public:
  explicit TImageView(const TMachine& machine) : m_(machine) {}
  // Physical index of a logical address under the current machine model.
  uint32_t MapAddress(int32_t a) const;
  uint8_t CellValue(uint32_t i) const;
  bool CellUsed(uint32_t i) const;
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

 private:
  const TMachine& m_;
};

class TWriterEnv {
 public:
  explicit TWriterEnv(TAssembler& ctx);

  const TImageView& Image() const { return image_; }
  // The machine model of the run (TMachineModel values).
  int32_t MachineModel() const;
  const TSnapRegs& Snap() const;
  // The run's symbols, still present while the writers run.
  IDriverSymbols& Symbols() const;
  // The CP/M drive and its settings.
  TCpmDisks& CpmDisks() const;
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
  // An error found while writing: printed as the message routines print
  // errors, counted, and the run's exit code becomes 1.
  void Error(TErrorCode code, const std::string& text) const;

  // The path to open for a recorded output name.
  std::string OutputPath(const std::string& name) const;
  // Creates the missing folders, then writes the whole file; a failure throws
  // THostIoError and leaves no partial file.
  void WriteFile(const std::string& name, const std::string& bytes) const;
  // Writes bytes at an offset into an existing file (THostIoError on failure).
  void InsertIntoFile(const std::string& name, uint64_t offset, const std::string& bytes) const;

 private:
  TAssembler& ctx_;
  TImageView image_;
};

}  // namespace tevo
