// The pseudo-random generator of the expression language: the Mersenne
// Twister MT19937 in its 1998 reference form (624 words of state, seeded by
// the linear-congruential initialiser of that version, tempered output).
#pragma once
#include <cstdint>

namespace tevo {

class MT19937 {
 public:
  static constexpr int kN = 624;
  static constexpr uint32_t kDefaultSeed = 4357;  // used when never seeded

  // The 1998 initialiser: each word takes the high halves of two steps of
  // s := 69069 * s + 1. This is the seeding the assembler uses.
  void Seed(uint32_t seed);

  // The later (2002) initialiser, mt[i] = 1812433253 * (mt[i-1] ^ mt[i-1] >> 30) + i.
  // Not used by the assembler; it lets the shared twist and tempering be checked
  // against the widely published outputs of that seeding.
  void InitGenrand(uint32_t seed);

  // The next tempered 32-bit output.
  uint32_t NextWord();
  // The same as a signed 32-bit integer, as the language returns it.
  int32_t Next() { return static_cast<int32_t>(NextWord()); }

 private:
  void Twist();
  uint32_t mt_[kN] = {};
  int mti_ = kN + 1;  // kN + 1: not seeded yet
};

}  // namespace tevo
