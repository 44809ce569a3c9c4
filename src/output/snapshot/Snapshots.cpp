// What the snapshot formats share: the creator text, reading a bank through
// the page table, and the registration of the writers with the dispatcher.
#include "output/snapshot/Snapshots.h"

#include <optional>

#include "asm/image/Machine.h"
#include "asm/image/MemoryImage.h"
#include "output/Formats.h"
#include "output/OutputDirectives.h"
#include "output/OutputOperands.h"

namespace tevo {

const char kSnapshotCreator[33] = "Tevo cross-assembler for the Z80";
static_assert(sizeof kSnapshotCreator == 33, "the creator text fills exactly 32 bytes");

bool IsSpectrum128Layout(int32_t model) { return model >= 2 && model <= 7; }

std::string TSnapshotInput::Bank(int n) const {
  std::string bytes(0x4000, '\0');
  for (int half = 0; half < 2; ++half) {
    const uint32_t base = Image.PageBase(2 * n + half);
    for (uint32_t i = 0; i < 0x2000; ++i) {
      // A page the model does not have is the discard cell throughout.
      const uint32_t cell = base >= kDiscardCell ? kDiscardCell : base + i;
      bytes[half * 0x2000 + i] = static_cast<char>(Image.CellValue(cell));
    }
  }
  return bytes;
}

// name [, sp, pc]
void ReadSnapshot(TOutputOperands& in, TFileKind kind) {
  std::string name;
  if (!in.FileName(name)) return;
  std::optional<int32_t> sp, pc;
  if (in.More()) {
    sp = in.NonNegative(nn::kSP);
    if (!in.Comma()) return;
    pc = in.NonNegative(nn::kPC);
  }
  in.Directives().OutputSnapshot(kind, name, sp, pc);
}

TSnapshotInput SnapshotInput(const TWriterEnv& env, const TFILE_Def& f) {
  return TSnapshotInput{env.Image(), env.MachineModel(), env.Snap(), f.SP, f.PC};
}

void RegisterSnapshotFormats(TFormatRegistry& r) {
  const TWriterEnv* e = &r.Env();
  r.Keyword(tOUTPUT_SZX, ftSZX, ReadSnapshot);
  r.Writer(ftSZX, [e](const TFILE_Def& f) { e->WriteFile(f.FileName, SZXBytes(SnapshotInput(*e, f))); });
  r.Keyword(tOUTPUT_Z80, ftZ80, ReadSnapshot);
  r.Writer(ftZ80, [e](const TFILE_Def& f) { e->WriteFile(f.FileName, Z80SnapshotBytes(SnapshotInput(*e, f))); });
}

}  // namespace tevo
