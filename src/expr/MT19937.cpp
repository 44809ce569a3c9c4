// MT19937 in its 1998 reference form; see MT19937.h.
#include "expr/MT19937.h"

namespace tevo {

namespace {
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
}  // namespace

void MT19937::Seed(uint32_t seed) {
  for (int i = 0; i < kN; ++i) {
    mt_[i] = seed & 0xFFFF0000u;
    seed = 69069u * seed + 1u;
    mt_[i] |= (seed & 0xFFFF0000u) >> 16;
    seed = 69069u * seed + 1u;
  }
  // Marking every word as used makes the next NextWord run Twist first, so raw seed words are
  // never handed out.
  mti_ = kN;
}

void MT19937::InitGenrand(uint32_t seed) {
  mt_[0] = seed;
  for (int i = 1; i < kN; ++i)
    mt_[i] = 1812433253u * (mt_[i - 1] ^ (mt_[i - 1] >> 30)) + static_cast<uint32_t>(i);
  mti_ = kN;
}

void MT19937::Twist() {
  auto mix = [](uint32_t hi, uint32_t lo, uint32_t far) {
    uint32_t y = (hi & kUpperMask) | (lo & kLowerMask);
    return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
  };
  int k = 0;
  // Works in place: up to k = 226 the word kM ahead is still old; from 227 the index wraps back to
  // words this pass has already renewed, so the ascending order matters.
  for (; k < kN - kM; ++k) mt_[k] = mix(mt_[k], mt_[k + 1], mt_[k + kM]);
  for (; k < kN - 1; ++k) mt_[k] = mix(mt_[k], mt_[k + 1], mt_[k + (kM - kN)]);
  mt_[kN - 1] = mix(mt_[kN - 1], mt_[0], mt_[kM - 1]);
  mti_ = 0;
}

uint32_t MT19937::NextWord() {
  if (mti_ >= kN) {
    // Only a generator never seeded holds kN + 1; both initialisers leave kN.
    if (mti_ == kN + 1) Seed(kDefaultSeed);
    Twist();
  }
  uint32_t y = mt_[mti_++];
  // Tempering changes only the copy; the state must stay untempered for the next Twist.
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

}  // namespace tevo
