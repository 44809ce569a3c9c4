// The hexadecimal record formats IMPORT_HEX reads, one line at a time; the
// first character of a line decides its format: ":" Intel HEX, "S" Motorola
// S-record, ";" MOS Technology, "/" Tektronix, a digit or "A".."F" a hex
// dump line (address, then eight bytes). Checksums are not verified.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tevo {

enum THexLineKind : uint8_t {
  hlNone,       // no data: another format, a header, an end or start record
  hlData,       // a data record
  hlMalformed,  // a record of a known format that is cut short or not hex
};

struct THexRecord {
  uint32_t Address = 0;  // with the Intel address offset applied
  std::string Data;
};

// Decodes one line. The Intel address offset (records 02 and 04) lives in
// `offset` from one line to the next and starts at 0 for each file.
THexLineKind DecodeHexLine(std::string_view line, uint32_t& offset, THexRecord& rec);

}  // namespace tevo
