// The items of the other assemblers' lines: each reads names, numbers, texts
// and their escapes its own way; numbers and texts are given here in the
// form tevo reads with the same value.
#include "convert/Syntax.h"

#include <cctype>

namespace tevo::convert {

namespace {

// Splits one source line into items by the rules of its dialect, rewriting numbers for tevo and
// resolving escapes on the way. Tokenize goes from left to right and tries comment, number, name,
// text and then operator. The order matters, since $, #, % and & open a number in some places and
// not in others, judged by the next character and the items already read. The number and text
// readers take a start position and hand back the end; a failure travels up as false with a
// reason. TevoTextItems works the other way, from bytes to data items.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexVal(char c) { return IsDigit(c) ? c - '0' : (std::toupper(static_cast<unsigned char>(c)) - 'A' + 10); }

bool IdentStart(TDialect d, char c) {
  if (IsLetter(c) || c == '_') return true;
  if (c == '.') return true;  // dotted names (and gas directives)
  return d == TDialect::Pasmo && (c == '?' || c == '@');
}
// In pasmo and GNU as $ may stand inside a name but cannot open it; in front it belongs to a
// number or stands alone.
bool IdentChar(TDialect d, char c) {
  if (IsLetter(c) || IsDigit(c) || c == '_' || c == '.') return true;
  if (d == TDialect::Pasmo) return c == '?' || c == '@' || c == '$';
  return d == TDialect::Gas && c == '$';
}

// Digits in a base, with the value; false when a digit is out of range.
bool DigitsValue(const std::string& digits, int base, uint64_t& v) {
  if (digits.empty()) return false;
  v = 0;
  for (char c : digits) {
    if (!IsHex(c)) return false;
    const int k = HexVal(c);
    if (k >= base) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(k);
    // Checked after every digit, so v is within 32 bits before each step and the 64-bit product
    // cannot wrap. $100000000 is refused.
    if (v > 0xFFFFFFFFull) return false;
  }
  return true;
}

std::string HexText(uint64_t v) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string s;
  // Runs at least once, so 0 gives $00. Digits are padded to an even count: $123 becomes $0123.
  do {
    s.insert(s.begin(), kDigits[v & 15]);
    v >>= 4;
  } while (v);
  if (s.size() % 2) s.insert(s.begin(), '0');
  return "$" + s;
}

// A number as tevo writes it: hexadecimal stays hexadecimal, binary stays
// binary, everything else is decimal (tevo reads a leading 0 as octal).
std::string NumberText(uint64_t v, int base, const std::string& digits) {
  if (base == 16) return HexText(v);
  // The digits are used and not the value, which keeps leading zeros: 0011b becomes %0011.
  if (base == 2) return "%" + digits;
  return std::to_string(v);
}

// Reads a number at `i`; true with its tevo text and the end position.
bool ReadNumber(TDialect d, const std::string& s, size_t i, size_t& end, std::string& text, uint64_t& v) {
  auto isSep = [&](char c) { return d == TDialect::Pasmo && c == '$'; };
  v = 0;
  std::string digits;
  const char c0 = s[i];
  if (c0 == '$' || c0 == '#' || c0 == '&' || c0 == '%') {
    size_t j = i + 1;
    int base = c0 == '%' ? 2 : 16;
    if (c0 == '&') {
      const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(s[j])));
      // B selects binary only in z80asm; in pasmo it is a hexadecimal digit, so &B1 is 177 there.
      if (k == 'H' || k == 'X') base = 16, ++j;
      else if (k == 'O' || k == 'Q') base = 8, ++j;
      else if (k == 'B' && d == TDialect::Z80asm) base = 2, ++j;
    }
    // Hexadecimal digits are gathered whatever the base, so %102 is refused as a whole by
    // DigitsValue and not read as %10 followed by 2.
    while (j < s.size() && (IsHex(s[j]) || isSep(s[j]))) {
      if (!isSep(s[j])) digits += s[j];
      ++j;
    }
    if (!DigitsValue(digits, base, v)) return false;
    end = j;
    text = NumberText(v, base, digits);
    return true;
  }
  size_t j = i;
  while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || isSep(s[j]))) {
    if (!isSep(s[j])) digits += s[j];
    ++j;
  }
  end = j;
  std::string u = Upper(digits);
  int base = 10;
  // Prefixes are tried before suffixes, and H before B and D: 0x1D is 29 and not a decimal number
  // ending in D, and 1BH is hexadecimal.
  if (u.size() > 2 && u[0] == '0' && u[1] == 'X') {
    base = 16, u = u.substr(2);
  } else if (u.size() > 2 && u[0] == '0' && u[1] == 'B' && d == TDialect::Gas) {
    base = 2, u = u.substr(2);
  } else if (u.size() > 1 && u.back() == 'H') {
    base = 16, u.pop_back();
  } else if (u.size() > 1 && (u.back() == 'O' || u.back() == 'Q')) {
    base = 8, u.pop_back();
  } else if (u.size() > 1 && u.back() == 'B' && d != TDialect::Gas && DigitsValue(u.substr(0, u.size() - 1), 2, v)) {
    base = 2, u.pop_back();
  } else if (u.size() > 1 && u.back() == 'D') {
    // The base stays 10, and since this comes before the octal case, z80asm's 010D is ten.
    u.pop_back();
  } else if (u.size() > 1 && u[0] == '0' && d == TDialect::Z80asm) {
    base = 8;  // a leading zero is octal there, as in C
  }
  if (!DigitsValue(u, base, v)) return false;
  text = NumberText(v, base, u);
  return true;
}

// A C-like escape after a backslash at s[j]; advances j past it.
bool ReadEscape(TDialect d, const std::string& s, size_t& j, std::string& bytes) {
  // On failure j is not advanced, so ReadText can quote the unknown character in its reason.
  if (j >= s.size()) return false;
  const char c = s[j];
  switch (c) {
    case 'n': bytes += '\n'; ++j; return true;
    case 'r': bytes += '\r'; ++j; return true;
    case 't': bytes += '\t'; ++j; return true;
    case 'a': bytes += '\a'; ++j; return true;
    case 'b': if (d == TDialect::Pasmo) return false; bytes += '\b'; ++j; return true;
    case 'f': if (d == TDialect::Pasmo) return false; bytes += '\f'; ++j; return true;
    case '\\': case '"': case '\'': bytes += c; ++j; return true;
    case 'x': case 'X': {
      // At most two digits are taken: \x414 is the byte $41 followed by the character 4.
      size_t k = j + 1;
      unsigned v = 0;
      int n = 0;
      while (k < s.size() && IsHex(s[k]) && n < 2) v = v * 16 + static_cast<unsigned>(HexVal(s[k])), ++k, ++n;
      if (n == 0) return false;
      bytes += static_cast<char>(v);
      j = k;
      return true;
    }
    default:
      if (c >= '0' && c <= '7') {
        size_t k = j;
        unsigned v = 0;
        int n = 0;
        while (k < s.size() && s[k] >= '0' && s[k] <= '7' && n < 3) v = v * 8 + static_cast<unsigned>(s[k] - '0'), ++k, ++n;
        bytes += static_cast<char>(v & 0xFF);
        j = k;
        return true;
      }
      return false;
  }
}

// Reads a quoted text at s[i]; true with its bytes and the end position.
bool ReadText(TDialect d, const std::string& s, size_t i, size_t& end, std::string& bytes, std::string& why) {
  const char q = s[i];
  // pasmo's '...' has no escapes; a doubled quote is one quote.
  const bool escapes = !(d == TDialect::Pasmo && q == '\'');
  size_t j = i + 1;
  while (j < s.size()) {
    const char c = s[j];
    if (c == q) {
      // Only without escapes: 'it''s' gives it's. Elsewhere the first bare quote closes the text.
      if (!escapes && j + 1 < s.size() && s[j + 1] == q) {
        bytes += q;
        j += 2;
        continue;
      }
      end = j + 1;
      return true;
    }
    if (c == '\\' && escapes) {
      ++j;
      if (!ReadEscape(d, s, j, bytes)) {
        why = "an escape in a text that tevo-convert does not know: " + s.substr(i, j + 1 - i);
        return false;
      }
      continue;
    }
    bytes += c;
    ++j;
  }
  // GNU as also writes a character as 'c without the closing quote.
  if (d == TDialect::Gas && q == '\'' && i + 1 < s.size()) {
    // Reached when no closing quote came before the end of the line. What the loop gathered is
    // replaced, so 'a+1 gives the text a and leaves +1 to be read next.
    bytes = s.substr(i + 1, 1);
    end = i + 2;
    return true;
  }
  why = "a text without its closing quote";
  return false;
}

}  // namespace

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// word must be in upper case, as only the item is folded. Numbers, texts and comments do not
// match.
bool Is(const TTok& t, const char* word) {
  return (t.Kind == TTokKind::Ident || t.Kind == TTokKind::Op) && Upper(t.Src) == word;
}

bool Tokenize(TDialect d, const std::string& s, std::vector<TTok>& out, std::string& why) {
  out.clear();
  size_t i = 0;
  bool space = true;
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      space = true;
      ++i;
      continue;
    }
    TTok t;
    t.SpaceBefore = space;
    t.Col = i;
    space = false;
    // In GNU as # opens a comment only as the first item of the line; later on it is an operator
    // item.
    const bool gasLineComment = d == TDialect::Gas && c == '#' && out.empty();
    if (c == ';' || gasLineComment || (c == '/' && i + 1 < s.size() && s[i + 1] == '/' && d == TDialect::Gas)) {
      t.Kind = TTokKind::Comment;
      t.Src = s.substr(i);
      out.push_back(t);
      return true;
    }
    size_t end = i;
    std::string text;
    const char n1 = i + 1 < s.size() ? s[i + 1] : '\0';
    bool number = IsDigit(c);
    // $ with a hexadecimal digit after it is a number; otherwise it falls through to the
    // operators, and the expression parser takes it as the current address.
    if (c == '$' && IsHex(n1)) number = true;
    if (c == '#' && d == TDialect::Pasmo && IsHex(n1)) number = true;
    if (c == '%' && d != TDialect::Gas && (n1 == '0' || n1 == '1')) {
      // A binary number where an operand starts, else the remainder operator.
      const TTok* p = out.empty() ? nullptr : &out.back();
      // After a number, a ) or a $, the % is the remainder, so 5%10 gives three items. After a
      // name it opens a number only if that name is the line's sole item so far, as in DB %101.
      number = !p || p->Kind == TTokKind::Op ? (!p || (p->Src != ")" && p->Src != "$")) : p->Kind == TTokKind::Ident && out.size() == 1;
    }
    if (c == '&' && d != TDialect::Gas && std::isalnum(static_cast<unsigned char>(n1))) {
      const TTok* p = out.empty() ? nullptr : &out.back();
      // The same rule for &: in LD A,&3F the comma before it makes a number, in 5&3 it stays the
      // operator.
      const bool operand = !p || (p->Kind == TTokKind::Op && p->Src != ")" && p->Src != "$") ||
                           (p->Kind == TTokKind::Ident && out.size() == 1);
      const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(n1)));
      number = operand && (IsHex(n1) || k == 'H' || k == 'O' || k == 'X' || k == 'Q');
    }
    if (number) {
      if (!ReadNumber(d, s, i, end, text, t.Value)) {
        size_t j = i + 1;
        while (j < s.size() && std::isalnum(static_cast<unsigned char>(s[j]))) ++j;
        const std::string text = s.substr(i, j - i);
        const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
        // ReadNumber takes no B suffix for GNU as, and F is no decimal digit, so 1b and 1f fail
        // there and get a reason of their own.
        why = d == TDialect::Gas && (last == 'B' || last == 'F') && text.size() > 1
                  ? "a reference to GNU as's numbered local label: " + text
                  : "a number tevo-convert cannot read: " + text;
        return false;
      }
      t.Kind = TTokKind::Number;
      t.Src = s.substr(i, end - i);
      t.Bytes = text;
      out.push_back(t);
      i = end;
      continue;
    }
    if (IdentStart(d, c)) {
      size_t j = i + 1;
      while (j < s.size() && IdentChar(d, s[j])) ++j;
      t.Kind = TTokKind::Ident;
      t.Src = s.substr(i, j - i);
      // Without this the quote of AF' would open a text.
      if (Upper(t.Src) == "AF" && j < s.size() && s[j] == '\'') t.Src += s[j++];
      t.Bytes = t.Src;
      if (d == TDialect::Pasmo) {
        std::string k;
        for (char ch : t.Src)
          if (ch != '$') k += ch;
        t.Bytes = k;  // pasmo ignores "$" inside a name
      }
      out.push_back(t);
      i = j;
      continue;
    }
    if (c == '"' || c == '\'') {
      if (!ReadText(d, s, i, end, text, why)) return false;
      t.Kind = TTokKind::Text;
      t.Src = s.substr(i, end - i);
      t.Bytes = text;
      t.Quote = c;
      out.push_back(t);
      i = end;
      continue;
    }
    // A pair wins over its first character alone, so <= is one item. A character that fits nothing
    // above still becomes an operator item, which Primary refuses inside an expression.
    static const char* kPairs[] = {"<<", ">>", "<=", ">=", "==", "!=", "<>", "&&", "||", "##"};
    t.Kind = TTokKind::Op;
    t.Src = std::string(1, c);
    for (const char* p : kPairs)
      if (c == p[0] && n1 == p[1]) t.Src = p;
    out.push_back(t);
    i += t.Src.size();
  }
  return true;
}

std::string TevoTextItems(const std::string& bytes) {
  std::string out;
  // True while a quoted run is being written. The bytes A, 10, B give "A", 10, "B"; an empty text
  // gives an empty string.
  bool open = false;
  for (unsigned char c : bytes) {
    // c is unsigned, so bytes from $80 up pass this test and stay inside the quotes.
    if (c >= 0x20 && c != 0x7F) {
      if (!open) {
        if (!out.empty()) out += ", ";
        out += '"';
        open = true;
      }
      if (c == '"') out += "\"\"";
      else if (c == '\\') out += "\\\\";
      else out += static_cast<char>(c);
    } else {
      if (open) out += '"', open = false;
      if (!out.empty()) out += ", ";
      out += std::to_string(c);
    }
  }
  if (open) out += '"';
  return out;
}

}  // namespace tevo::convert
