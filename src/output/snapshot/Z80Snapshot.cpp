// The Z80 snapshot: the 48K layout (version 1, one compressed stream of
// $4000-$FFFF) or the 128K layout (version 2, eight compressed banks and the
// $7FFD paging). Every register but SP and PC takes a fixed value, that of a
// machine sitting in its ROM's keyboard loop.
#include "output/snapshot/SnapshotBytes.h"
#include "output/snapshot/Snapshots.h"

namespace tevo {

using namespace snapbytes;

std::string Z80Compress(const std::string& bytes) {
  std::string out;
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const char v = bytes[i];
    size_t run = 1;
    while (i + run < n && bytes[i + run] == v) ++run;
    // The run is written piece by piece; a remainder is again a run by itself.
    while (run > 0) {
      if (run >= 5 || static_cast<uint8_t>(v) == 0xED) {
        const size_t piece = run < 255 ? run : 255;
        out += "\xED\xED";
        Put8(out, static_cast<uint32_t>(piece));
        out.push_back(v);
        run -= piece;
        i += piece;
      } else {
        out.append(run, v);
        i += run;
        run = 0;
      }
    }
  }
  return out;
}

std::string Z80SnapshotBytes(const TSnapshotInput& in) {
  // The Next gets the 128K layout too: its first eight banks are those of a 128K.
  const bool b128 = IsSpectrum128Layout(in.Model) || in.Model == 17;
  const uint16_t sp = in.StackPointer(), pc = in.StartAddress();
  std::string out;
  Put8(out, 0x00);  // A
  Put8(out, 0x54);  // F
  Put16(out, 0x8000);  // BC
  Put16(out, 0x2D2B);  // HL
  Put16(out, b128 ? 0 : pc);
  Put16(out, sp);
  Put8(out, 0x3F);  // I
  Put8(out, 0x74);  // R
  Put8(out, b128 ? 0x0E : 0x2E);  // border 7; bit 5: compressed (48K)
  Put16(out, b128 ? 0x5CDA : 0x5CDB);  // DE
  Put16(out, b128 ? 0x1801 : 0x1721);  // BC'
  Put16(out, 0x369B);  // DE'
  Put16(out, 0x2758);  // HL'
  Put8(out, b128 ? 0xC9 : 0x44);  // A'
  Put8(out, b128 ? 0x2C : 0x00);  // F'
  Put16(out, 0x5C3A);  // IY
  Put16(out, b128 ? 0xFD6C : 0x03D4);  // IX
  Put8(out, 1);  // IFF1
  Put8(out, 1);  // IFF2
  Put8(out, 1);  // interrupt mode
  if (!b128 && pc != 0) {
    out += Z80Compress(in.Logical(0x4000, 0xC000));
    out += std::string("\x00\xED\xED\x00", 4);
    return out;
  }
  // A PC of 0 in the version 1 header marks the extended layout, so a 48K
  // file that starts at 0 takes the extended layout too, as a 48K machine
  // with its three banks; otherwise readers would take its memory for an
  // extension header.
  Put16(out, 23);  // extension length
  Put16(out, pc);
  Put8(out, b128 ? 3 : 0);  // hardware: 128K or 48K
  // The paging the program set, as in the SZX and SNA files (0, bank 0 at
  // $C000, when it set none).
  Put8(out, b128 && in.Regs.P7FFD >= 0 ? static_cast<uint32_t>(in.Regs.P7FFD) : 0);  // last $7FFD
  Put8(out, 0);  // interface
  Put8(out, 0);  // flags
  Put8(out, 0);  // last $FFFD
  out.append(16, '\0');  // sound chip registers
  if (!b128) {
    // Pages 8, 4 and 5 hold $4000, $8000 and $C000.
    static constexpr struct {
      uint32_t Address;
      uint8_t Page;
    } kPages48[3] = {{0x4000, 8}, {0x8000, 4}, {0xC000, 5}};
    for (const auto& p : kPages48) {
      const std::string packed = Z80Compress(in.Logical(p.Address, 0x4000));
      Put16(out, static_cast<uint32_t>(packed.size()));
      Put8(out, p.Page);
      out += packed;
    }
    return out;
  }
  for (int n = 0; n < 8; ++n) {
    const std::string packed = Z80Compress(in.Bank(n));
    Put16(out, static_cast<uint32_t>(packed.size()));  // at most 2.5 x 16K: fits
    Put8(out, static_cast<uint32_t>(n + 3));
    out += packed;
  }
  return out;
}

}  // namespace tevo
