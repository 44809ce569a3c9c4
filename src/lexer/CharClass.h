// Character classes and digit values shared by the scanner's files.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tevo::lexchar {

inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Identifier characters as a table: one load per character in the scanner's loop.
struct TIdentTable {
  bool T[256];
  constexpr TIdentTable() : T() {
    for (int c = 0; c < 256; ++c)
      T[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
             c == '%';
  }
};
inline constexpr TIdentTable kIdentTable{};
inline bool IsIdentChar(char c) { return kIdentTable.T[static_cast<uint8_t>(c)]; }
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline bool IsHexLetter(char u) { return u >= 'A' && u <= 'F'; }

inline int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  char u = Upper(c);
  return IsHexLetter(u) ? u - 'A' + 10 : -1;
}

}  // namespace tevo::lexchar
