// The format registration: every output keyword is registered once, with
// the kind it records, and every kind a keyword records has exactly one
// writer (OUTPUT_QUELLIX records an entry nothing writes); the statement
// loop's output keywords are exactly the registered ones.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "harness/Context.h"
#include "harness/Runner.h"
#include "output/Formats.h"
#include "output/OutputDirectives.h"

namespace tevo {
namespace {

class TRecordingRegistry final : public TFormatRegistry {
 public:
  using TFormatRegistry::TFormatRegistry;
  void Keyword(TToken t, TFileKind kind, TOperandReader read) override {
    ++keywordCount[t];
    kinds[t] = kind;
    EXPECT_NE(read, nullptr) << TokenSpelling(t);
  }
  void Writer(TFileKind kind, TEntryWriter write) override {
    ++writerCount[kind];
    EXPECT_TRUE(static_cast<bool>(write)) << int{kind};
  }
  std::map<TToken, int> keywordCount;
  std::map<TToken, TFileKind> kinds;
  std::map<int, int> writerCount;
};

TEST(OutputFormats, EachKeywordOnceEachRecordedKindOneWriter) {
  std::ostringstream out, err;
  test::TTempDir dir;
  TAssembler ctx{out, err, dir.Path()};
  TRecordingRegistry r(ctx.WriterEnv);
  RegisterOutputFormats(r);
  for (auto [t, n] : r.keywordCount) EXPECT_EQ(n, 1) << TokenSpelling(t);
  for (auto [k, n] : r.writerCount) EXPECT_EQ(n, 1) << "kind " << k;
  std::set<int> recorded;
  for (auto [t, kind] : r.kinds) recorded.insert(kind);
  recorded.erase(ftQuellix);
  // Written kinds no keyword records directly: OUTPUT_BIN with an offset.
  std::set<int> written;
  for (auto [k, n] : r.writerCount) written.insert(k);
  written.erase(ftBinaryInsert);
  EXPECT_EQ(recorded, written);

  // What the statement loop hands to the output module.
  const std::set<TToken> expected = {
      tOUTPUT_BIN, tOUTPUT_C, tOUTPUT_CPM, tOUTPUT_DB, tOUTPUT_DH, tOUTPUT_HEX, tOUTPUT_INTEL,
      tOUTPUT_LIST, tOUTPUT_MAP, tOUTPUT_QUELLIX, tOUTPUT_SNA, tOUTPUT_SREC, tOUTPUT_SZX, tOUTPUT_TAP,
      tOUTPUT_TAP_AUTO, tOUTPUT_TAP_BLOCK, tOUTPUT_TEXT, tOUTPUT_TZX, tOUTPUT_TZX_AUTO, tOUTPUT_TZX_BLOCK,
      tOUTPUT_UNIT, tOUTPUT_Z80, tEXPORT_SYM, tTEVOINVOKE, tTEVOCOPYFILE, tTEVOMOVEFILE, tTEVODELETEFILE,
      tOUTPUT_NEX, tOUTPUT_SLD};
  const std::vector<TToken> got = ctx.OutputDirectives.Keywords();
  EXPECT_EQ(std::set<TToken>(got.begin(), got.end()), expected);
  EXPECT_EQ(got.size(), r.keywordCount.size());
  EXPECT_FALSE(ctx.OutputDirectives.Statement(tOUTPUT_NEX_DATA));  // a NEX attachment, not a format
}

}  // namespace
}  // namespace tevo
