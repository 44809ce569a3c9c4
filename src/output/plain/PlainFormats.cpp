// Builders of the plain text formats. Every line ends with CR LF and every
// hexadecimal digit is upper case.
#include "output/plain/PlainFormats.h"

#include <optional>

#include "driver/Hooks.h"
#include "output/Formats.h"
#include "output/OutputDirectives.h"
#include "output/OutputFiles.h"
#include "output/OutputOperands.h"
#include "output/WriterEnv.h"

#include "platform/TextFile.h"

namespace tevo {

namespace {

constexpr const char* kEol = "\r\n";
constexpr const char* kIndent = "                ";  // 16 spaces

// The cast keeps bytes from $80 up positive where char is signed; otherwise they would sign-extend
// in the checksums. The index is not checked: callers stay within the offset and count from
// SplitRecords.
uint8_t ByteAt(const std::string& bytes, uint32_t i) { return static_cast<uint8_t>(bytes[i]); }

}  // namespace

// Digits are produced lowest first and reversed at the end; the do loop makes zero give "0". The
// value needs at most 16 digits and padding stops at 64, so buf cannot overflow. Digits is a
// minimum, never a cut: Hex(0x1A3, 2) gives "1A3", so callers mask values that must fit a fixed
// field.
std::string Hex(uint64_t v, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char buf[80];
  int n = 0;
  do {
    buf[n++] = kDigits[v & 15];
    v >>= 4;
  } while (v != 0 && n < 16);
  if (digits > 64) digits = 64;
  while (n < digits) buf[n++] = '0';
  std::string out(buf, buf + n);
  return std::string(out.rbegin(), out.rend());
}

std::string IntelHexText(uint32_t start, const std::string& bytes) {
  std::string out;
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  auto extended = [&](uint32_t upper) {
    // Sums the byte count 2, the record type 4 and both halves of upper; the address field is
    // zero. For upper = 0 the sum is 6 and the checksum $FA, giving ":020000040000FA".
    const uint8_t sum = static_cast<uint8_t>(2 + 4 + (upper >> 8) + (upper & 0xFF));
    out += ":02000004" + Hex(upper, 4) + Hex(static_cast<uint8_t>(0u - sum), 2) + kEol;
  };
  uint32_t upper = start >> 16;
  extended(upper);
  // Records end at multiples of 16, so none crosses a 64K boundary and testing the upper half at
  // the start of each is enough. A range of 4 bytes from $1FFFE gives 2 bytes, a new extended
  // record for upper 2, then 2 bytes at address 0000.
  SplitRecords(start, length, 16, [&](uint32_t address, uint32_t offset, uint32_t n) {
    if (address >> 16 != upper) {
      upper = address >> 16;
      extended(upper);
    }
    uint32_t sum = n + ((address >> 8) & 0xFF) + (address & 0xFF);
    out += ':';
    out += Hex(n, 2) + Hex(address & 0xFFFF, 4) + "00";
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t b = ByteAt(bytes, offset + i);
      sum += b;
      out += Hex(b, 2);
    }
    // The two's complement makes all bytes of the record, checksum included, add up to 0 modulo
    // 256. The type 00 adds nothing, so it is absent from the sum.
    out += Hex(static_cast<uint8_t>(0u - sum), 2) + kEol;
  });
  out += std::string(":00000001FF") + kEol;
  return out;
}

std::string SRecordText(uint32_t start, const std::string& bytes) {
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  // The end is exclusive and computed in 64 bits, so a range reaching the top of the 32-bit space
  // does not wrap to a small value.
  const uint64_t end = uint64_t{start} + length;
  // One address size serves the whole file, chosen by its highest address. From $FFF0, 16 bytes
  // end at $10000 and still use S1; 17 bytes make every data record S2.
  const int addressBytes = end <= 0x10000 ? 2 : end <= 0x1000000 ? 3 : 4;
  const char type = static_cast<char>('1' + addressBytes - 2);
  std::string out = "S00600004844521B";
  out += kEol;
  SplitRecords(start, length, 16, [&](uint32_t address, uint32_t offset, uint32_t n) {
    // The count covers the address, the data and the checksum byte itself: a full S1 record has 16
    // + 2 + 1 = 19, written as 13.
    const uint32_t count = n + static_cast<uint32_t>(addressBytes) + 1;
    uint32_t sum = count;
    for (int i = 0; i < addressBytes; ++i) sum += (address >> (8 * i)) & 0xFF;
    out += std::string("S") + type + Hex(count, 2) + Hex(address, 2 * addressBytes);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t b = ByteAt(bytes, offset + i);
      sum += b;
      out += Hex(b, 2);
    }
    // S-records use the one's complement here, unlike the two's complement of Intel HEX.
    out += Hex(static_cast<uint8_t>(~sum), 2) + kEol;
  });
  // The terminator has to match the data records: S9 closes S1, S8 closes S2 and S7 closes S3,
  // each with a zero address.
  static constexpr const char* kEnd[] = {"S9030000FC", "S804000000FB", "S70500000000FA"};
  out += std::string(kEnd[addressBytes - 2]) + kEol;
  return out;
}

std::string DbListingText(uint32_t start, const std::string& bytes) {
  std::string out = std::string(kIndent) + "org $" + Hex(start, 6) + kEol + kEol;
  // Lines break at multiples of 16, so a range from $8003 starts with a line of 13 bytes. An empty
  // range leaves just the org line and the blank line after it.
  SplitRecords(start, static_cast<uint32_t>(bytes.size()), 16, [&](uint32_t address, uint32_t offset, uint32_t n) {
    out += std::string(kIndent) + "db ";
    for (uint32_t i = 0; i < n; ++i) {
      if (i > 0) out += ',';
      out += '$';
      out += Hex(ByteAt(bytes, offset + i), 2);
    }
    out += " ; ";
    out += Hex(address, 6) + kEol;
  });
  return out;
}

std::string DhListingText(uint32_t start, const std::string& bytes, uint32_t width) {
  if (width == 0) width = 16;
  if (width > 1024) width = 1024;
  std::string out = std::string(kIndent) + "org $" + Hex(start, 6) + kEol + kEol;
  // Lines are aligned to multiples of width, which need not be a power of two: with width 10 and
  // start $8005 (32773) the first line holds 7 bytes.
  SplitRecords(start, static_cast<uint32_t>(bytes.size()), width, [&](uint32_t, uint32_t offset, uint32_t n) {
    out += std::string(kIndent) + "dh \"";
    for (uint32_t i = 0; i < n; ++i) out += Hex(ByteAt(bytes, offset + i), 2);
    out += std::string("\"") + kEol;
  });
  return out;
}

// Unlike the listings, lines are counted from start and not aligned: start $8005 with width 8 puts
// the second line at $800D.
std::string HexDumpText(uint32_t start, const std::string& bytes, uint32_t digits, uint32_t width) {
  std::string out, line;
  uint32_t address = start, count = 0;
  const int addressDigits = digits > 64 ? 64 : static_cast<int>(digits);
  for (char c : bytes) {
    // An empty line marks the start of a new one. With digits 0 it stays empty here, so the first
    // byte gets no leading space.
    if (line.empty() && digits != 0) line = Hex(address, addressDigits);
    if (!line.empty()) line += ' ';
    line += Hex(static_cast<uint8_t>(c), 2);
    ++address;
    // Testing with >= lets width 0 act like width 1; an equality test would never end a line for
    // 0.
    if (++count >= width) {
      out += line + kEol;
      line.clear();
      count = 0;
    }
  }
  if (!line.empty()) out += line + kEol;
  return out;
}

std::string TextFileText(const std::string& text) {
  std::string out;
  for (const std::string& line : platform::SplitLines(text)) out += line + kEol;
  return out;
}

}  // namespace tevo

// --- The keywords and writers of the plain formats ---

namespace tevo {

namespace {

// OUTPUT_BIN name, start, length [, offset]
void ReadBin(TOutputOperands& in, TFileKind) {
  std::string name;
  int32_t start = 0, length = 0;
  if (!in.Range(name, start, length)) return;
  // Left empty when the operand is absent, so OutputBin can tell no offset from an offset of 0.
  std::optional<int32_t> offset;
  if (in.More()) offset = in.NonNegative(nn::kOffset);
  in.Directives().OutputBin(name, start, length, offset);
}

// OUTPUT_INTEL, OUTPUT_SREC, OUTPUT_DB: name, start, length
void ReadRange(TOutputOperands& in, TFileKind kind) {
  std::string name;
  int32_t start = 0, length = 0;
  if (!in.Range(name, start, length)) return;
  in.Directives().OutputRange(kind, name, start, length);
}

// OUTPUT_DH name, start, length [, width]
void ReadDH(TOutputOperands& in, TFileKind) {
  std::string name;
  int32_t start = 0, length = 0;
  if (!in.Range(name, start, length)) return;
  std::optional<int32_t> width;
  if (in.More()) width = in.NonNegative(nn::kDataWidth);
  in.Directives().OutputDH(name, start, length, width);
}

// OUTPUT_HEX name, start, length [, digits [, width]]
void ReadHex(TOutputOperands& in, TFileKind) {
  std::string name;
  int32_t start = 0, length = 0;
  if (!in.Range(name, start, length)) return;
  std::optional<int32_t> digits, width;
  if (in.More()) {
    digits = in.NonNegative(nn::kAddrWidth);
    // Width is looked for only after digits, so it cannot be given alone.
    if (in.More()) width = in.NonNegative(nn::kDataWidth);
  }
  in.Directives().OutputHex(name, start, length, digits, width);
}

// OUTPUT_TEXT name, value {, value}
void ReadText(TOutputOperands& in, TFileKind) {
  std::string name, text;
  if (!in.FileName(name) || !in.Comma()) return;
  do {
    // The values are gathered in a local text and handed over only after the whole list is read,
    // so one bad value means nothing is recorded.
    if (!TOutputDirectives::AppendTextValue(in.Expression(), text)) {
      in.SyntaxError();
      return;
    }
  } while (in.More());
  in.Directives().OutputText(name, text);
}

// OUTPUT_QUELLIX base, length [, exec]
void ReadQuellix(TOutputOperands& in, TFileKind) {
  const int32_t base = in.NonNegative(nn::kBaseAddress);
  if (!in.Comma()) return;
  const int32_t length = in.NonNegative(nn::kLength);
  std::optional<int32_t> exec;
  if (in.More()) exec = in.NonNegative(nn::kExecAddress);
  in.Directives().OutputQuellix(base, length, exec);
}

}  // namespace

std::string PlainRangeBytes(const TWriterEnv& env, const TFILE_Def& e) {
  // Tested before the range is read, so an oversized length never causes a huge read. A length of
  // exactly kPlainBufferSize is accepted.
  if (e.Length > kPlainBufferSize)
    throw THostIoError(e.FileName, "a range of " + std::to_string(e.Length) + " bytes is larger than the " +
                                       std::to_string(kPlainBufferSize) + " bytes one output can hold");
  return env.Image().Range(e.Start, e.Length);
}

void RegisterPlainFormats(TFormatRegistry& r) {
  // The writers capture this pointer by value because they are called after this function has
  // returned. The registry's environment must therefore outlive them.
  const TWriterEnv* env = &r.Env();
  // A text made from the range's bytes, written whole.
  auto text = [env](std::string (*make)(const TFILE_Def&, const std::string&)) {
    // The bytes are fetched when the writer runs, not when it is registered. Since make is a plain
    // function pointer, the lambdas passed to text cannot capture anything.
    return [env, make](const TFILE_Def& e) {
      const std::string t = make(e, PlainRangeBytes(*env, e));
      env->WriteFile(e.FileName, t);
    };
  };
  r.Keyword(tOUTPUT_BIN, ftBinary, ReadBin);
  r.Writer(ftBinary, text([](const TFILE_Def&, const std::string& b) { return b; }));
  // This kind has no keyword of its own here; it differs from ftBinary in passing Param1 and the
  // bytes to InsertIntoFile instead of writing the file whole.
  r.Writer(ftBinaryInsert, [env](const TFILE_Def& e) {
    env->InsertIntoFile(e.FileName, e.Param1, PlainRangeBytes(*env, e));
  });
  r.Keyword(tOUTPUT_INTEL, ftIntelHex, ReadRange);
  r.Writer(ftIntelHex, text([](const TFILE_Def& e, const std::string& b) { return IntelHexText(e.Start, b); }));
  r.Keyword(tOUTPUT_SREC, ftSrecHex, ReadRange);
  r.Writer(ftSrecHex, text([](const TFILE_Def& e, const std::string& b) { return SRecordText(e.Start, b); }));
  r.Keyword(tOUTPUT_DB, ftHexDB, ReadRange);
  r.Writer(ftHexDB, text([](const TFILE_Def& e, const std::string& b) { return DbListingText(e.Start, b); }));
  r.Keyword(tOUTPUT_DH, ftHexDH, ReadDH);
  r.Writer(ftHexDH,
           text([](const TFILE_Def& e, const std::string& b) { return DhListingText(e.Start, b, e.Param2); }));
  r.Keyword(tOUTPUT_HEX, ftRawHex, ReadHex);
  r.Writer(ftRawHex, text([](const TFILE_Def& e, const std::string& b) {
             // Param1 holds the address digits and Param2 the bytes per line; OUTPUT_DH also takes
             // its width from Param2.
             return HexDumpText(e.Start, b, e.Param1, e.Param2);
           }));
  r.Keyword(tOUTPUT_TEXT, ftTextFile, ReadText);
  // The text travels in the entry's Comment and no memory range is read, so the kPlainBufferSize
  // limit does not apply.
  r.Writer(ftTextFile, [env](const TFILE_Def& e) {
    env->ForceFolder(e.FileName);
    WriteWholeFile(env->OutputPath(e.FileName), TextFileText(e.Comment));  // failures are ignored
  });
  // Recorded, never written.
  r.Keyword(tOUTPUT_QUELLIX, ftQuellix, ReadQuellix);
}

}  // namespace tevo
