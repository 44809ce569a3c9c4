// The source side of tevo-convert: the items of a line as the other
// assembler reads them (names, numbers, texts, operators), and its
// expressions as trees, written back in tevo's own spelling and precedence.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tevo::convert {

enum class TDialect { Pasmo, Z80asm, Gas };

enum class TTokKind { Ident, Number, Text, Op, Comment };

struct TTok {
  TTokKind Kind = TTokKind::Op;
  std::string Src;    // the characters as written
  std::string Bytes;  // a text's characters, escapes resolved; a number as tevo writes it
  uint64_t Value = 0;  // a number's value
  char Quote = 0;     // the quote of a text
  bool SpaceBefore = false;
  size_t Col = 0;     // where it starts in the line
};

// Splits a line into items. False (with a reason) for what the other
// assembler would not read either: an open text, a malformed number.
bool Tokenize(TDialect d, const std::string& line, std::vector<TTok>& out, std::string& why);

// Case-insensitive comparison with an upper-case word.
bool Is(const TTok& t, const char* upperWord);
std::string Upper(std::string s);

// A text as tevo data items: printable runs in double quotes (with "" and
// \\ for the quote and the backslash), other bytes as numbers.
std::string TevoTextItems(const std::string& bytes);

// What rendering an expression needs from the converter around it.
struct TExprEnv {
  TDialect Dialect = TDialect::Pasmo;
  // A name as tevo must read it (renamed when it would clash).
  std::function<std::string(const std::string&)> Name;
  // pasmo: whether a name is a label (an address, 0 to $FFFF).
  std::function<bool(const std::string&)> IsAddress;
  bool DataItem = false;   // a text may stand as a whole item (DB "abc")
  bool Condition = false;  // the value is only tested for truth (IF)
  int DollarOffset = 0;    // GNU as: "$" in a data list is the item's own address
  // Told each kind of change made (for the converter's report).
  std::function<void(const char*)> Note;
};

// Parses items [begin, end) as one expression and writes it in tevo's
// dialect: operators spelled and parenthesised for tevo's precedence, texts
// and numbers in tevo's forms. False with a reason when it cannot be written
// with the same meaning.
bool ConvertExpression(const std::vector<TTok>& toks, size_t begin, size_t end, const TExprEnv& env,
                       std::string& out, std::string& why);

// True when the items hold a binary operator outside texts.
bool HasBinaryOperator(TDialect d, const std::vector<TTok>& toks, size_t begin, size_t end);

}  // namespace tevo::convert
