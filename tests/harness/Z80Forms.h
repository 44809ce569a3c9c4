// The table of every Z80 and Z80N instruction form tevo accepts, with
// representative operand values, for checking the encoder against GNU as.
// Each row gives tevo's spelling and, where GNU as spells it differently (or
// needs several real instructions for one of tevo's pseudo-instructions), the
// GNU spelling; forms GNU as cannot encode carry their bytes spelled out.
#pragma once
#include <string>
#include <vector>

namespace tevo::test {

// Which dialect a form needs from the assembler.
enum class TZ80FormSet {
  fsDocumented,  // the documented Z80 set: accepted in every mode
  fsExtended,    // undocumented instructions and tevo's conveniences: needs zoStrict 0
  fsNext,        // Z80N: needs zoSupportNext non-zero (and zoStrict 0)
  fsDebug,       // DBGBREAK / DBGEXIT: as fsNext, and zoDebug non-zero
};

// One row of the table. Operands in braces are placeholders, expanded over
// representative values (registers, conditions, and the boundaries of bytes,
// words, displacements, ports, bit numbers and relative offsets).
struct TZ80FormRow {
  const char* Tevo;   // tevo's spelling
  const char* Gnu;    // GNU as spelling; nullptr when it equals Tevo; "" when GNU as has none
  const char* Bytes;  // expected bytes in hex ("ED 77"); only for rows without placeholders
  TZ80FormSet Set;
};

// One concrete form: a row with every placeholder replaced.
struct TZ80Form {
  std::string Tevo;   // one tevo statement
  std::string Gnu;    // GNU as statements separated by "\n"; empty when GNU as has none
  std::string Bytes;  // raw expected bytes from the table; empty unless the row states them
  TZ80FormSet Set;
  size_t Row;         // index of the row it came from
};

// The rows, as written.
const std::vector<TZ80FormRow>& Z80FormRows();

// The rows expanded into concrete forms, in table order (built once).
const std::vector<TZ80Form>& Z80Forms();

// "ED 77" -> "\xED\x77". Stops at the first character that is not hex or a space.
std::string HexToBytes(const std::string& hex);
// "\xED\x77" -> "ED 77".
std::string BytesToHex(const std::string& bytes);

struct TZ80Expected {
  const TZ80Form* Form = nullptr;
  bool Ok = false;
  std::string Bytes;  // what the form must encode to
  std::string Error;  // why there are no expected bytes (GNU as rejected the GNU spelling)
};

// The expected encoding of every form in Z80Forms(), in the same order: GNU
// as's bytes for the GNU spelling where there is one, otherwise the bytes the
// table states. Runs GNU as once for the whole table; needs binutils-z80.
std::vector<TZ80Expected> ExpectedBytesFromGnuAs();

}  // namespace tevo::test
