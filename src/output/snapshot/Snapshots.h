// The snapshot writers: SZX, Z80 and SNA (ZX Spectrum and Amstrad CPC). Each
// builds the whole file in memory from the image view, the machine model and
// the snapshot register set; the registered writers then write it in one go.
// The byte builders are separate so that tests can check a file's bytes
// without running the assembler.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "output/Common.h"
#include "output/snapshot/SnapRegs.h"
#include "output/WriterEnv.h"

namespace tevo {

class TOutputOperands;
struct TFILE_Def;

// The 32-byte creator text of the SZX and CPC SNA files.
extern const char kSnapshotCreator[33];

// What a snapshot is built from. SP and PC are the entry's values: a negative
// one means "not given", and the register set's value is taken instead.
struct TSnapshotInput {
  const TImageView& Image;
  int32_t Model;
  const TSnapRegs& Regs;
  int32_t SP = -1;
  int32_t PC = -1;

  uint16_t StackPointer() const { return SP < 0 ? Regs.SP : static_cast<uint16_t>(SP); }
  uint16_t StartAddress() const { return PC < 0 ? Regs.PC : static_cast<uint16_t>(PC); }
  // The 16,384 bytes of bank n (pages 2n and 2n + 1 of the page table).
  std::string Bank(int n) const;
  // The bytes at logical addresses from start upward.
  std::string Logical(uint32_t start, uint32_t length) const { return Image.Range(start, length); }
};

// True for the 128K, +2 and +3 models. The Next also gets the 128K layouts
// of the Z80 and SNA files, but a 48K SZX file.
bool IsSpectrum128Layout(int32_t model);

std::string SZXBytes(const TSnapshotInput& in);
std::string Z80SnapshotBytes(const TSnapshotInput& in);
// The ZX Spectrum SNA. The start address goes on the stack (48K always, 128K
// unless the SNA-vector choice is set); when the two stack bytes would not
// both lie in the memory dump ($4000-$FFFF) a 128K file leaves the stack
// alone (its start address is in the extension), and a 48K file, which has
// nowhere else to keep it, cannot be built: false, with the reason in error
// (the writer reports it and the run ends with exit code 1).
bool ZXSNABytes(const TSnapshotInput& in, bool b128K, std::string& bytes, std::string& error);
std::string CPCSNABytes(const TSnapshotInput& in);

// The Z80 run-length compression (runs of 5 or more, and every run of $ED,
// as $ED $ED count value; pieces of at most 255).
std::string Z80Compress(const std::string& bytes);

// The operands every snapshot keyword reads: name [, sp, pc].
void ReadSnapshot(TOutputOperands& in, TFileKind kind);
// What the writer of entry f builds its snapshot from.
TSnapshotInput SnapshotInput(const TWriterEnv& env, const TFILE_Def& f);

// Layout of a ZX or CPC SNA snapshot, chosen by the machine model.
enum TSnaLayout : uint8_t { snaCPC, snaZX48, snaZX128 };
// The layout for a machine model; none for a model without SNA files.
std::optional<TSnaLayout> SnaLayout(int32_t model);

}  // namespace tevo
