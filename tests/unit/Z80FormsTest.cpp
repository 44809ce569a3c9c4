// The instruction-form table is ready for the encoder comparison: it is well
// formed, GNU as accepts every GNU spelling in it with a plausible size, and
// where the table states bytes of its own GNU as agrees with them.
#include <gtest/gtest.h>

#include <set>

#include "harness/GnuAs.h"
#include "harness/Runner.h"
#include "harness/Z80Forms.h"

namespace tevo::test {
namespace {

TEST(Z80FormsTest, TableIsWellFormed) {
  const std::vector<TZ80Form>& forms = Z80Forms();
  std::set<std::string> seen;
  for (const TZ80Form& f : forms) {
    EXPECT_EQ(f.Tevo.find('{'), std::string::npos) << "unexpanded placeholder: " << f.Tevo;
    EXPECT_EQ(f.Gnu.find('{'), std::string::npos) << "unexpanded placeholder: " << f.Gnu;
    EXPECT_TRUE(seen.insert(f.Tevo).second) << "listed twice: " << f.Tevo;
    EXPECT_TRUE(!f.Gnu.empty() || !f.Bytes.empty()) << "no way to know the bytes of " << f.Tevo;
  }
  for (const TZ80FormRow& row : Z80FormRows()) {
    if (row.Bytes) {
      EXPECT_EQ(std::string(row.Tevo).find('{'), std::string::npos)
          << "stated bytes cannot follow placeholders: " << row.Tevo;
      EXPECT_EQ(BytesToHex(HexToBytes(row.Bytes)), row.Bytes) << "malformed bytes for " << row.Tevo;
    }
  }
  // Spot checks of the expansion: boundaries and both index registers appear.
  for (const char* form : {"LD (IX+127),-128", "LD (IY-128),0xFF", "LD A,(IX)", "RES 7,(IY-1),L",
                           "JR NZ,$+129", "DJNZ $-126", "LD IYH,IYL", "ADD IY,IY", "RST 0x38"})
    EXPECT_TRUE(seen.count(form)) << "missing: " << form;
}

TEST(Z80FormsTest, GnuAsAcceptsEveryGnuSpelling) {
  TEVO_REQUIRE_GNU_AS();
  std::vector<TZ80Expected> expected = ExpectedBytesFromGnuAs();
  ASSERT_EQ(expected.size(), Z80Forms().size());
  for (const TZ80Expected& e : expected) {
    const TZ80Form& f = *e.Form;
    if (!e.Ok) {
      ADD_FAILURE() << f.Tevo << " (GNU: " << f.Gnu << "): " << e.Error;
      continue;
    }
    if (!f.Bytes.empty()) {
      EXPECT_TRUE(BytesEq(f.Bytes, e.Bytes)) << f.Tevo << " (GNU: " << f.Gnu << ")";
      continue;
    }
    size_t statements = 1 + static_cast<size_t>(std::count(f.Gnu.begin(), f.Gnu.end(), '\n'));
    EXPECT_GE(e.Bytes.size(), statements) << f.Tevo << " -> " << BytesToHex(e.Bytes);
    EXPECT_LE(e.Bytes.size(), 4 * statements) << f.Tevo << " -> " << BytesToHex(e.Bytes);
  }
}

}  // namespace
}  // namespace tevo::test
