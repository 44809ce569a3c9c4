/*
 * Builds test strings from a seeded generator, so equal arguments give equal bytes. The run and
 * repetitive builders append pieces until n is reached and then cut the surplus.
 */
#include "harness/ByteCorpus.h"

#include <random>

namespace tevo::test {

std::string RandomBytes(size_t n, uint32_t seed, int alphabet) {
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(g() % static_cast<uint32_t>(alphabet));
  return s;
}

std::string RunBytes(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  std::string s;
  while (s.size() < n) {
    const uint32_t pick = g() % 8;
    const char b = pick == 0 ? '\xAA' : pick == 1 ? '\xAB' : static_cast<char>(g());
    s += std::string(1 + g() % 600, b);
  }
  s.resize(n);
  return s;
}

std::string RepetitiveBytes(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  std::string s = RandomBytes(64, seed);
  while (s.size() < n) {
    switch (g() % 4) {
      case 0: s += std::string(1 + g() % 20, static_cast<char>(g())); break;
      case 1: s += RandomBytes(1 + g() % 8, g(), 4); break;
      default: {
        // s holds at least the 64 starting bytes, so the modulus is not zero and at lies inside s;
        // piece is therefore never empty, which the mutation below needs.
        const size_t len = 5 + g() % 300, at = g() % (s.size() - 1);
        std::string piece = s.substr(at, len);
        if (g() % 2) piece[g() % piece.size()] ^= 0x40;
        s += piece;
      }
    }
  }
  s.resize(n);
  return s;
}

}  // namespace tevo::test
