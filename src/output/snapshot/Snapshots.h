// The snapshot writers: SZX, Z80 and SNA (ZX Spectrum and Amstrad CPC, SNA.h). Each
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

// The Z80 run-length compression (runs of 5 or more, and every run of $ED,
// as $ED $ED count value; pieces of at most 255).
std::string Z80Compress(const std::string& bytes);

// The operands every snapshot keyword reads: name [, sp, pc].
void ReadSnapshot(TOutputOperands& in, TFileKind kind);
// What the writer of entry f builds its snapshot from.
TSnapshotInput SnapshotInput(const TWriterEnv& env, const TFILE_Def& f);

}  // namespace tevo
