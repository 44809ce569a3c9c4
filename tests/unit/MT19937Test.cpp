// The random generator: the twist and tempering against the standard
// library's mt19937 and the published outputs of the 2002 seeding, and the
// 1998 initialiser the assembler seeds with.
#include "expr/MT19937.h"

#include <gtest/gtest.h>

#include <random>

namespace tevo {
namespace {

TEST(MT19937Test, CoreMatchesPublishedOutputsOfDefaultSeed) {
  MT19937 m;
  m.InitGenrand(5489);
  EXPECT_EQ(m.NextWord(), 3499211612u);
  EXPECT_EQ(m.NextWord(), 581869302u);
  EXPECT_EQ(m.NextWord(), 3890346734u);
  for (int i = 4; i < 10000; ++i) m.NextWord();
  EXPECT_EQ(m.NextWord(), 4123659995u);  // the 10000th output
}

TEST(MT19937Test, CoreMatchesStandardLibraryOverSeveralTwists) {
  for (uint32_t seed : {0u, 1u, 4357u, 0xFFFFFFFFu}) {
    MT19937 m;
    m.InitGenrand(seed);
    std::mt19937 ref(seed);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(m.NextWord(), static_cast<uint32_t>(ref())) << seed << " at " << i;
  }
}

// Outputs of the 1998 initialiser (high halves of two 69069 * s + 1 steps per
// word), computed by a separate transcription of that routine.
TEST(MT19937Test, Seed1998Initialiser) {
  MT19937 m;
  m.Seed(4357);
  const uint32_t expected[] = {2867219139u, 1585203162u, 3113124129u, 2953900839u, 2463794868u};
  for (uint32_t e : expected) EXPECT_EQ(m.NextWord(), e);

  MT19937 unseeded;  // never seeded: behaves as seeded with 4357
  EXPECT_EQ(unseeded.NextWord(), 2867219139u);
}

TEST(MT19937Test, ReseedingRepeatsTheSequenceAndNextIsSigned) {
  MT19937 a;
  a.Seed(12345);
  int32_t first[700];
  for (auto& v : first) v = a.Next();
  a.Seed(12345);
  for (int i = 0; i < 700; ++i) ASSERT_EQ(a.Next(), first[i]);

  MT19937 b;
  b.Seed(4357);
  EXPECT_EQ(b.Next(), static_cast<int32_t>(2867219139u));
  EXPECT_LT(static_cast<int32_t>(2867219139u), 0);
}

}  // namespace
}  // namespace tevo
