// Little-endian appenders for the snapshot and NEX builders.
#pragma once
#include <cstdint>
#include <string>

namespace tevo::snapbytes {

inline void Put8(std::string& s, uint32_t v) { s.push_back(static_cast<char>(v & 0xFF)); }
// The low byte goes first: $1234 is appended as $34 $12.
inline void Put16(std::string& s, uint32_t v) {
  Put8(s, v);
  Put8(s, v >> 8);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v);
  Put16(s, v >> 16);
}
// Overwrites in place and never grows the string, so the position must already exist; Set16 needs
// two such bytes.
inline void Set8(std::string& s, size_t at, uint32_t v) { s[at] = static_cast<char>(v & 0xFF); }
inline void Set16(std::string& s, size_t at, uint32_t v) {
  Set8(s, at, v);
  Set8(s, at + 1, v >> 8);
}

}  // namespace tevo::snapbytes
