// The SNA snapshots. ZX Spectrum: a 27-byte register header and the RAM from
// $4000, the 48K form keeping its start address only on the stack, the 128K
// form adding the paging byte and the other banks. Amstrad CPC: the
// "MV - SNA" version 1 header with the state of a freshly started machine and
// the registers, then 64K or 128K of memory.
#include "output/snapshot/SNA.h"

#include <cstdio>

#include <optional>

#include "asm/image/Machine.h"
#include "output/Formats.h"
#include "output/snapshot/SnapshotBytes.h"
#include "output/snapshot/Snapshots.h"
#include "output/WriterEnv.h"

namespace tevo {

using namespace snapbytes;

namespace {

constexpr uint8_t kCpcDefaults[0x60] = {
    0x01, 0x68, 0x00, 0xFF, 0x20, 0x00, 0x80, 0x48, 0x00, 0x26, 0x00, 0x01, 0x01, 0xFE, 0xBF, 0x00,  // $10
    0x00, 0xF8, 0xBF, 0x00, 0x80, 0x01, 0x44, 0x00, 0x8D, 0x7F, 0x3F, 0xB6, 0xBF, 0xB8, 0x0F, 0x04,  // $20
    0x0A, 0x13, 0x0C, 0x0B, 0x14, 0x15, 0x0D, 0x06, 0x1E, 0x1F, 0x07, 0x12, 0x19, 0x0A, 0x07, 0x04,  // $30
    0x8D, 0x00, 0x0D, 0x3F, 0x28, 0x2E, 0x8E, 0x26, 0x00, 0x19, 0x1E, 0x00, 0x07, 0x00, 0x00, 0x30,  // $40
    0x00, 0xC0, 0x00, 0x3F, 0x28, 0x00, 0x00, 0x00, 0x00, 0x82, 0x0E, 0x5A, 0x00, 0x5A, 0x00, 0x5A,  // $50
    0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00,  // $60
};

// The 48K of RAM from $4000 as the file holds it: the banks at $4000, $8000
// and $C000. A 128K machine with bank 5 or 2 paged at $C000 has that bank in
// two places of the dump, and readers refuse the file unless both copies are
// the same, so a byte stored into the dump goes into every copy of its bank.
struct TSnaDump {
  int SlotBank[3];
  std::string Bytes;

  void Store(uint16_t address, uint8_t value) {
    const int bank = SlotBank[(address >> 14) - 1];
    for (int slot = 0; slot < 3; ++slot)
      if (SlotBank[slot] == bank) Bytes[slot * 0x4000 + (address & 0x3FFF)] = static_cast<char>(value);
  }
};

std::string Hex4(uint32_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
  return buf;
}

}  // namespace

bool ZXSNABytes(const TSnapshotInput& in, bool b128K, std::string& bytes, std::string& error) {
  const TSnapRegs& r = in.Regs;
  const uint16_t pc = in.StartAddress();
  uint16_t sp = in.StackPointer();
  const int32_t p7ffd = r.P7FFD < 0 ? 0 : r.P7FFD;
  const int selected = p7ffd & 7;

  std::string out;
  Put8(out, r.I);
  Put16(out, r.AltHL);
  Put16(out, r.AltDE);
  Put16(out, r.AltBC);
  Put16(out, r.AltAF);
  Put16(out, r.HL);
  Put16(out, r.DE);
  Put8(out, r.BC & 0xFF);
  Put8(out, r.BC >> 8);
  Put16(out, r.IY);
  Put16(out, r.IX);
  Put8(out, r.IFF1 ? 4 : 0);
  Put8(out, r.R);
  Put8(out, r.F);
  Put8(out, r.A);
  Put16(out, 0);  // SP, set below
  Put8(out, r.IM);
  Put8(out, 0);  // border
  TSnaDump dump{{5, 2, b128K ? selected : 0}, std::string()};
  if (b128K)
    dump.Bytes = in.Bank(5) + in.Bank(2) + in.Bank(selected);
  else
    dump.Bytes = in.Logical(0x4000, 0xC000);

  if (!b128K || !r.bOnlyUse128KSNAVector) {
    const uint16_t pushed = static_cast<uint16_t>(sp - 2);
    // Both bytes of the start address must land in the dump ($4000-$FFFF).
    if (pushed >= 0x4000 && pushed <= 0xFFFE) {
      sp = pushed;
      dump.Store(sp, pc & 0xFF);
      dump.Store(static_cast<uint16_t>(sp + 1), pc >> 8);
    } else if (!b128K) {
      error = "the start address cannot be stored on the stack: SP $" + Hex4(sp) +
              " leaves no room for it in RAM ($4000-$FFFF)";
      return false;
    }
    // A 128K file keeps its start address in the extension: the stack is left alone.
  }
  Set16(out, 23, sp);
  out += dump.Bytes;

  if (b128K) {
    Put16(out, pc);
    Put8(out, static_cast<uint32_t>(p7ffd));
    Put8(out, 0);  // no TR-DOS
    for (int n : {0, 1, 3, 4, 6, 7})
      if (n != selected) out += in.Bank(n);
  }
  bytes = std::move(out);
  return true;
}

std::string CPCSNABytes(const TSnapshotInput& in) {
  const TSnapRegs& r = in.Regs;
  const uint32_t memory = in.Model == 14 ? 0x20000 : 0x10000;  // the CPC 128K, else 64K
  std::string out(0x100, '\0');
  out.replace(0, 8, "MV - SNA");
  for (int i = 0; i < 0x60; ++i) Set8(out, 0x10 + i, kCpcDefaults[i]);
  out.replace(0xE0, 32, kSnapshotCreator, 32);
  Set8(out, 0x11, r.F);
  Set8(out, 0x12, r.A);
  Set8(out, 0x13, r.BC & 0xFF);
  Set8(out, 0x14, r.BC >> 8);
  Set16(out, 0x15, r.DE);
  Set16(out, 0x17, r.HL);
  Set8(out, 0x19, r.R);
  Set8(out, 0x1A, r.I);
  Set8(out, 0x1B, 1);
  Set8(out, 0x1C, 1);
  Set16(out, 0x1D, r.IX);
  Set16(out, 0x1F, r.IY);
  Set16(out, 0x21, in.StackPointer());
  Set16(out, 0x23, in.StartAddress());
  Set8(out, 0x25, 1);
  Set16(out, 0x26, r.AltAF);
  Set16(out, 0x28, r.AltBC);
  Set16(out, 0x2A, r.AltDE);
  Set16(out, 0x2C, r.AltHL);
  Set16(out, 0x6B, memory / 1024);
  out += in.Logical(0, memory);
  return out;
}

}  // namespace tevo

// --- The SNA keyword and writer ---

namespace tevo {

std::optional<TSnaLayout> SnaLayout(int32_t model) {
  switch (model) {
    case mmCPC64: case mmCPC128: return snaCPC;
    case 0: case 1: return snaZX48;
    case 2: case 3: case 4: case 5: case 6: case 7: case mmNext: return snaZX128;
    default: return std::nullopt;
  }
}

void RegisterSnaFormat(TFormatRegistry& r) {
  const TWriterEnv* e = &r.Env();
  r.Keyword(tOUTPUT_SNA, ftSNA, ReadSnapshot);
  r.Writer(ftSNA, [e](const TFILE_Def& f) {
    const std::optional<TSnaLayout> layout = SnaLayout(e->MachineModel());
    if (!layout) {
      e->ConsoleLine("Sorry, Tevo can't generate SNA files for this machine model");
      return;
    }
    if (*layout == snaCPC) {
      e->WriteFile(f.FileName, CPCSNABytes(SnapshotInput(*e, f)));
      return;
    }
    std::string bytes, error;
    if (ZXSNABytes(SnapshotInput(*e, f), *layout == snaZX128, bytes, error))
      e->WriteFile(f.FileName, bytes);
    else
      e->ReportFailure(f.FileName + ": " + error);
  });
}

}  // namespace tevo
