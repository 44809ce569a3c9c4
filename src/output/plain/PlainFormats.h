// The text of the plain output formats, built from a range's bytes: Intel
// HEX, Motorola S-records, db and dh source listings, the hexadecimal dump
// and the text file. Pure functions; the writers that PlainFormats.cpp
// registers (with the keywords' readers) gather the bytes and write the result.
#pragma once
#include <cstdint>
#include <string>

namespace tevo {

// The records of a range: when start is not a multiple of width, the first
// record ends at the next multiple; every later one holds width bytes, the
// last the remainder. Calls f(address, offset into the range, count).
template <class F>
void SplitRecords(uint32_t start, uint32_t length, uint32_t width, F&& f) {
  if (width == 0) width = 16;
  uint32_t offset = 0;
  while (offset < length) {
    const uint32_t address = start + offset;
    uint32_t n = width - address % width;
    if (n > length - offset) n = length - offset;
    f(address, offset, n);
    offset += n;
  }
}

// Upper-case hexadecimal of v with at least digits digits.
std::string Hex(uint64_t v, int digits);

std::string IntelHexText(uint32_t start, const std::string& bytes);
std::string SRecordText(uint32_t start, const std::string& bytes);
std::string DbListingText(uint32_t start, const std::string& bytes);
// width: bytes per line; 0 means 16 and values above 1024 mean 1024.
std::string DhListingText(uint32_t start, const std::string& bytes, uint32_t width);
// digits: address column width (0: no address; at most 64 are used);
// width: bytes per line (0 and 1 give one byte per line).
std::string HexDumpText(uint32_t start, const std::string& bytes, uint32_t digits, uint32_t width);
// The text split at CR, LF or CR LF, every line ended with CR LF.
std::string TextFileText(const std::string& text);

}  // namespace tevo

namespace tevo {

class TWriterEnv;
struct TFILE_Def;

// The largest range one plain output can hold ($238000 bytes).
constexpr uint32_t kPlainBufferSize = 0x238000;

// The bytes of the entry's range (Start, Length) read through the machine's
// address mapping; a range longer than kPlainBufferSize throws THostIoError.
std::string PlainRangeBytes(const TWriterEnv& env, const TFILE_Def& e);

}  // namespace tevo
