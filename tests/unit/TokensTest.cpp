// Keyword table: ordinals, spellings and masks, case rules, and the name hash
// (checked against zlib's CRC-32, which differs only in its start and end).
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "lexer/Tokens.h"

namespace tevo {
namespace {

TEST(TokensTest, OrdinalsFollowTheEnumerationOrder) {
  EXPECT_EQ(tA, 0);
  EXPECT_EQ(tAFPRIME, 6);
  EXPECT_EQ(tokBITMAP, 16);
  EXPECT_EQ(tDEF, 49);
  EXPECT_EQ(tHASHDEFINE, 96);
  EXPECT_EQ(tIXH, 117);
  EXPECT_EQ(tLD, 126);
  EXPECT_EQ(tNil, 173);
  EXPECT_EQ(tZ, 295);
  EXPECT_EQ(tTEVOPASS, 296);
  EXPECT_EQ(tTEVO_MEM, 333);
  EXPECT_EQ(tOUTPUT_MAP, 339);
  EXPECT_EQ(tSL1, 341);
  EXPECT_EQ(tOUTPUT_SLD, 342);
}

TEST(TokensTest, HashOfKnownSpellings) {
  EXPECT_EQ(NameHash("abc"), 0xC89D0064u);
  EXPECT_EQ(NameHash("abc") & 0xFF, 100u);
  EXPECT_EQ(NameHash(""), 0xFFFFFFFFu);
}

TEST(TokensTest, HashAgreesWithCrc32StartedFromTheLength) {
  // zlib complements on entry and exit: starting it from the length gives our
  // start value (the complement of the length), and complementing its result
  // removes the final complement that we do not apply.
  std::mt19937 rng(7);
  for (int i = 0; i < 200; ++i) {
    std::string s(rng() % 40, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    uint32_t z = static_cast<uint32_t>(
        crc32(static_cast<uLong>(s.size()), reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
    EXPECT_EQ(NameHash(s), ~z) << "length " << s.size();
    // The scanner's form: the CRC from a zero start, a few bytes a step, and
    // the part of the length apart.
    if (s.size() < kLengthHashes.kCount) {
      EXPECT_EQ(CrcFromZero(s.data(), s.size()) ^ kLengthHashes.T[s.size()], ~z) << "length " << s.size();
    }
  }
}

class KeywordTableTest : public ::testing::Test {
 protected:
  void SetUp() override { table.Build(); }
  TKeywordTable table;
};

TEST_F(KeywordTableTest, LookupsWithCaseAndMask) {
  struct TCase {
    const char* Spelling;
    uint8_t Mask;
    TToken Expected;
  };
  const TCase cases[] = {
      {"ld", 1, tLD},         {"LD", 1, tLD},           {"Ld", 1, tNil},         {"lD", 1, tNil},
      {"ld", 2, tNil},        {"XH", 1, tIXH},          {"xh", 1, tIXH},         {"HX", 1, tIXH},
      {"hx", 1, tIXH},        {"IXH", 1, tIXH},         {"ixh", 1, tIXH},        {"yl", 1, tIYL},
      {"BEGIN", 1, tNil},     {"BEGIN", 2, tBEGIN},     {"begin", 3, tBEGIN},    {"IF", 1, tIF},
      {"IF", 2, tIF},         {"DEFINED", 1, tDEF},     {"DEFINED", 2, tDEF},    {"DEF", 1, tDEF},
      {"DEF", 2, tNil},       {"TEVO_MEM", 1, tNil},    {"TEVOMEM", 1, tTEVO_MEM}, {"AF", 1, tAF},
      {"AF'", 1, tNil},       {"AFPRIME", 3, tNil},     {"HASHDEFINE", 3, tNil}, {"#define", 3, tNil},
      {"Nil", 3, tNil},       {"NIL", 3, tNil},         {"BITMAP", 1, tokBITMAP}, {"endm", 1, tMEND},
      {"ENDMACRO", 1, tMEND}, {"edup", 1, tLEND},       {"DUP", 1, tLOOP},       {"OUTPUT_MOTOROLA", 1, tOUTPUT_SREC},
      {"TEVOEMULATE", 1, tEMULATE_SPECTRUM},            {"malignend", 1, tMALIGNED}, {"DEFF", 1, tDF},
      {"defg", 1, tDG},       {"ENDW", 1, tWEND},       {"endp", 1, tPEND},      {"tevopass", 2, tTEVOPASS},
      {"PRINT", 1, tNil},     {"print", 2, tPRINT},     {"SL1", 1, tSL1},        {"sll", 1, tSLL},
      {"", 3, tNil},          {"L", 1, tL},             {"LDIRSCALE", 1, tLDIRSCALE},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(table.TokenOf(c.Spelling, c.Mask), c.Expected) << c.Spelling << " mask " << int(c.Mask);
}

TEST_F(KeywordTableTest, MaskGroupsAndEntryShape) {
  int byMask[4] = {0, 0, 0, 0};
  size_t listed = 0;
  for (int32_t i = table.AllTokensHead(); i >= 0; i = table.Entry(i).AllTokensNext) {
    const TTokenEntry& e = table.Entry(i);
    ++listed;
    ASSERT_LE(e.TokenMask, 3);
    ++byMask[e.TokenMask];
    EXPECT_EQ(e.Len, static_cast<int32_t>(e.Name.size()));
    EXPECT_EQ(static_cast<uint32_t>(e.CRC), NameHash(e.Name));
    // Each entry is found through its own bucket under its own mask.
    EXPECT_EQ(table.Find(e.Name, e.TokenMask)->Value, e.Value) << e.Name;
    bool upper = true, lower = true;
    for (char c : e.Name) {
      if (c >= 'a' && c <= 'z') upper = false;
      if (c >= 'A' && c <= 'Z') lower = false;
    }
    EXPECT_TRUE(upper || lower) << e.Name;
  }
  // 361 spellings (360 and OUTPUT_SLD), each in upper and lower case.
  EXPECT_EQ(listed, 722u);
  EXPECT_EQ(table.EntryCount(), 722u);
  EXPECT_EQ(byMask[3], 2 * 65);
  EXPECT_EQ(byMask[2], 2 * 8);
  EXPECT_EQ(byMask[1], 722 - 2 * 65 - 2 * 8);
}

TEST_F(KeywordTableTest, RegisteringTwiceKeepsOneEntryAndReleaseEmpties) {
  table.Register("LD", tLD, 1);
  EXPECT_EQ(table.EntryCount(), 722u);
  table.Register("Frob", tNOP, 2);  // mixed case is registered as FROB and frob only
  EXPECT_EQ(table.TokenOf("FROB", 2), tNOP);
  EXPECT_EQ(table.TokenOf("frob", 2), tNOP);
  EXPECT_EQ(table.TokenOf("Frob", 2), tNil);
  table.RunTearDown();
  EXPECT_EQ(table.TokenOf("LD", 1), tNil);
  EXPECT_EQ(table.EntryCount(), 0u);
  table.RunSetUp();
  EXPECT_EQ(table.TokenOf("LD", 1), tLD);
  EXPECT_EQ(table.TokenOf("FROB", 2), tNil);
}

}  // namespace
}  // namespace tevo
