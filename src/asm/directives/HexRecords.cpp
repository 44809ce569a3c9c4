// Line decoders of the five hexadecimal record formats.
#include "asm/directives/HexRecords.h"

namespace tevo {

namespace {

// Decodes one text line into an address and data bytes. DecodeHexLine picks a decoder by the first
// character, and the decoder walks the line through ReadHex and ReadBytes, which advance a shared
// position. A failed read makes the line malformed, except among the bytes of a dump line, where
// it just ends the data. Only the Intel decoder carries state between lines, through offset, so
// lines must be decoded in file order.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads n hexadecimal digits at pos (advanced); false when they are not there.
bool ReadHex(std::string_view s, size_t& pos, int n, uint32_t& v) {
  // HexDump can leave pos past the end of the line; comparing the sum refuses that, where size
  // minus pos would wrap around.
  if (pos + static_cast<size_t>(n) > s.size()) return false;
  v = 0;
  for (int i = 0; i < n; ++i) {
    const int d = HexValue(s[pos + static_cast<size_t>(i)]);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  // Moves only on success, so a failed read leaves pos where it was.
  pos += static_cast<size_t>(n);
  return true;
}

bool ReadBytes(std::string_view s, size_t& pos, uint32_t count, std::string& out) {
  out.clear();
  if (pos + 2 * static_cast<size_t>(count) > s.size()) return false;
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t b = 0;
    if (!ReadHex(s, pos, 2, b)) return false;
    out.push_back(static_cast<char>(b));
  }
  return true;
}

// A record with no bytes counts as no data, so ImportHex does not take its address as the origin.
THexLineKind DataOrNone(const THexRecord& rec) { return rec.Data.empty() ? hlNone : hlData; }

// ":" count address type data checksum
THexLineKind Intel(std::string_view s, uint32_t& offset, THexRecord& rec) {
  size_t pos = 1;
  uint32_t count = 0, address = 0, type = 0;
  if (!ReadHex(s, pos, 2, count) || !ReadHex(s, pos, 4, address) || !ReadHex(s, pos, 2, type) ||
      !ReadBytes(s, pos, count, rec.Data))
    return hlMalformed;
  switch (type) {
    case 0x00:
      rec.Address = address + offset;
      return DataOrNone(rec);
    case 0x02:
    case 0x04:
      // With count 2, ReadBytes has filled both bytes indexed below.
      if (count == 2 && address == 0) {
        const uint32_t v = (static_cast<uint8_t>(rec.Data[0]) << 8) | static_cast<uint8_t>(rec.Data[1]);
        // Replaces the earlier offset rather than adding to it. Type 02 with 0x1000 and type 04
        // with 0x0001 both give 0x10000.
        offset = type == 0x02 ? v * 16 : v * 65536;
      }
      return hlNone;
    default: return hlNone;
  }
}

// "S" type count address data checksum; S1, S2 and S3 carry data.
THexLineKind Motorola(std::string_view s, THexRecord& rec) {
  if (s.size() < 2) return hlMalformed;
  // Address width in hex digits; 0 marks the types skipped as carrying no data.
  const int width = s[1] == '1' ? 4 : s[1] == '2' ? 6 : s[1] == '3' ? 8 : 0;
  if (width == 0) return hlNone;
  size_t pos = 2;
  uint32_t count = 0, address = 0;
  if (!ReadHex(s, pos, 2, count) || !ReadHex(s, pos, width, address)) return hlMalformed;
  const uint32_t overhead = static_cast<uint32_t>(width / 2 + 1);  // address and checksum bytes
  // The count includes address and checksum: an S1 record with count 0x13 has 19 - 3 = 16 data
  // bytes. Testing against overhead first keeps the unsigned subtraction from wrapping.
  if (count < overhead || !ReadBytes(s, pos, count - overhead, rec.Data)) return hlMalformed;
  rec.Address = address;
  return DataOrNone(rec);
}

// ";" count address data checksum
THexLineKind MosTechnology(std::string_view s, THexRecord& rec) {
  size_t pos = 1;
  uint32_t count = 0, address = 0;
  if (!ReadHex(s, pos, 2, count) || !ReadHex(s, pos, 4, address) || !ReadBytes(s, pos, count, rec.Data))
    return hlMalformed;
  rec.Address = address;
  return DataOrNone(rec);
}

// "/" address count checksum data checksum
THexLineKind Tektronix(std::string_view s, THexRecord& rec) {
  size_t pos = 1;
  uint32_t address = 0, count = 0, sum = 0;
  if (!ReadHex(s, pos, 4, address) || !ReadHex(s, pos, 2, count) || !ReadHex(s, pos, 2, sum) ||
      !ReadBytes(s, pos, count, rec.Data))
    return hlMalformed;
  rec.Address = address;
  return DataOrNone(rec);
}

// address, a separator, then up to eight bytes each followed by a separator.
THexLineKind HexDump(std::string_view s, THexRecord& rec) {
  size_t pos = 0;
  uint32_t address = 0;
  if (!ReadHex(s, pos, 4, address)) return hlMalformed;
  // Steps over one separator, whatever character it is.
  ++pos;
  rec.Data.clear();
  for (int i = 0; i < 8; ++i) {
    uint32_t b = 0;
    // Fewer than eight bytes are accepted: "8000 01 02" gives two.
    if (!ReadHex(s, pos, 2, b)) break;
    rec.Data.push_back(static_cast<char>(b));
    ++pos;
  }
  rec.Address = address;
  return DataOrNone(rec);
}

}  // namespace

THexLineKind DecodeHexLine(std::string_view line, uint32_t& offset, THexRecord& rec) {
  // Cleared first so that a line returning early leaves no bytes of the previous record;
  // rec.Address keeps its old value then.
  rec.Data.clear();
  if (line.empty()) return hlNone;
  const char c = line[0];
  switch (c) {
    case ':': return Intel(line, offset, rec);
    case 'S': return Motorola(line, rec);
    case ';': return MosTechnology(line, rec);
    case '/': return Tektronix(line, rec);
    default:
      if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) return HexDump(line, rec);
      return hlNone;
  }
}

}  // namespace tevo
