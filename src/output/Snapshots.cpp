// What the snapshot formats share: the creator text, reading a bank through
// the page table, and the registration of the writers with the dispatcher.
#include "output/Snapshots.h"

#include "asm/Machine.h"
#include "asm/MemoryImage.h"
#include "output/Dispatcher.h"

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

void RegisterSnapshotWriters(TOutputDispatcher& d, const TWriterEnv& env) {
  const TWriterEnv* e = &env;
  auto input = [e](const TFILE_Def& f) {
    return TSnapshotInput{e->Image(), e->MachineModel(), e->Snap(), f.SP, f.PC};
  };
  d.SetWriter(ftSZX, [e, input](const TFILE_Def& f) { e->WriteFile(f.FileName, SZXBytes(input(f))); });
  d.SetWriter(ftZ80, [e, input](const TFILE_Def& f) { e->WriteFile(f.FileName, Z80SnapshotBytes(input(f))); });
  d.SetSnaWriter([e, input](const TFILE_Def& f, TSnaLayout layout) {
    if (layout == snaCPC) {
      e->WriteFile(f.FileName, CPCSNABytes(input(f)));
      return;
    }
    std::string bytes, error;
    if (ZXSNABytes(input(f), layout == snaZX128, bytes, error))
      e->WriteFile(f.FileName, bytes);
    else
      e->ReportFailure(f.FileName + ": " + error);
  });
}

}  // namespace tevo
