// The SZX snapshot: an 8-byte header, then blocks of a 4-character id, a
// 32-bit length and the data: the creator, the Z80 registers, the Spectrum
// ports and one zlib-compressed block per 16K RAM page.
#include <zlib.h>

#include "driver/Hooks.h"
#include "output/snapshot/SnapshotBytes.h"
#include "output/snapshot/Snapshots.h"

namespace tevo {

using namespace snapbytes;

namespace {

uint8_t MachineId(int32_t model) {
  switch (model) {
    case 2: case 3: return 2;  // 128K
    case 4: case 5: return 3;  // +2
    case 6: case 7: return 5;  // +3
    default: return 1;         // 48K, also for the Next
  }
}

void Block(std::string& out, const char id[5], const std::string& data) {
  out.append(id, 4);
  Put32(out, static_cast<uint32_t>(data.size()));
  out += data;
}

// One page at zlib level 9, with the zlib header and checksum.
std::string Deflate(const std::string& page) {
  uLongf size = compressBound(static_cast<uLong>(page.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(page.data()),
                static_cast<uLong>(page.size()), 9) != Z_OK)
    throw THostIoError("zlib", "a memory page could not be compressed");
  out.resize(size);
  return out;
}

std::string RamPage(int number, const std::string& bytes) {
  std::string d;
  Put16(d, 1);  // compressed
  Put8(d, static_cast<uint32_t>(number));
  return d + Deflate(bytes);
}

}  // namespace

std::string SZXBytes(const TSnapshotInput& in) {
  const TSnapRegs& r = in.Regs;
  std::string out = "ZXST";
  Put8(out, 1);
  Put8(out, 1);
  Put8(out, MachineId(in.Model));
  Put8(out, 0);

  std::string crtr(kSnapshotCreator, 32);
  Put16(crtr, 1);
  Put16(crtr, 1);
  Block(out, "CRTR", crtr);

  std::string z;
  Put16(z, (uint32_t{r.A} << 8) | r.F);
  Put16(z, r.BC);
  Put16(z, r.DE);
  Put16(z, r.HL);
  Put16(z, r.AltAF);
  Put16(z, r.AltBC);
  Put16(z, r.AltDE);
  Put16(z, r.AltHL);
  Put16(z, r.IX);
  Put16(z, r.IY);
  Put16(z, in.StackPointer());
  Put16(z, in.StartAddress());
  Put8(z, r.I);
  Put8(z, r.R);
  Put8(z, r.IFF1 ? 1 : 0);
  Put8(z, r.IFF2 ? 1 : 0);
  Put8(z, r.IM);
  Put32(z, 0);  // cycle count
  Put8(z, 0);   // held interrupt cycles
  Put8(z, 0);   // flags
  Put16(z, r.MEMPTR);
  Block(out, "Z80R", z);

  // $7FFD defaults to 0, the paging the assembler's own 128K model assumes
  // (bank 0 at $C000), as in the Z80 and SNA files.
  std::string spcr;
  Put8(spcr, 7);  // border
  Put8(spcr, r.P7FFD < 0 ? 0 : static_cast<uint32_t>(r.P7FFD));
  Put8(spcr, r.P1FFD < 0 ? 0 : static_cast<uint32_t>(r.P1FFD));
  Put8(spcr, 0);  // port $FE
  Put32(spcr, 0);
  Block(out, "SPCR", spcr);

  if (IsSpectrum128Layout(in.Model)) {
    for (int n = 0; n < 8; ++n) Block(out, "RAMP", RamPage(n, in.Bank(n)));
  } else {
    Block(out, "RAMP", RamPage(5, in.Logical(0x4000, 0x4000)));
    Block(out, "RAMP", RamPage(2, in.Logical(0x8000, 0x4000)));
    Block(out, "RAMP", RamPage(0, in.Logical(0xC000, 0x4000)));
  }
  return out;
}

}  // namespace tevo
