// The helper that finds, for each line, the last earlier line of the same
// text: within a source, across sources, for the lines that may be shared
// only, and stopped or cleared while it works.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asm/TextTwins.h"

namespace tevo {
namespace {

// A source's lines and the table its twins are written into (by line number, from 1).
struct TSource {
  explicit TSource(const std::vector<std::string_view>& lines) : Lines(lines.begin(), lines.end()), Twins(Lines.size() + 1, 0) {}
  TSourceLines Lines;
  std::vector<uint32_t> Twins;
};

int AddTo(TTextTwins& t, TSource& s) { return t.Add(&s.Lines, s.Twins.data(), sizeof(uint32_t)); }

// "s:n" for a twin at line n of source s, "-" for none.
std::string Shown(TTextTwins& t, int source, TSource& s) {
  std::string out;
  for (uint32_t line = 1; line <= s.Lines.size(); ++line) {
    t.Wait(source, line);
    const uint32_t c = s.Twins[line];
    out += c == 0 ? std::string("-")
                  : std::to_string(TTextTwins::SourceOf(c)) + ":" + std::to_string(TTextTwins::LineOf(c));
    out += line < s.Lines.size() ? " " : "";
  }
  return out;
}

TEST(TextTwins, TheLastEarlierLineOfTheSameTextWithinAndAcrossSources) {
  TSource a({" LD A,1", " NOP", " LD A,1", "lbl LD A,1", "", "", " LD A,1 ", "\tNOP", " NOP", ";c", ";c", " LD A,1"});
  TSource b({" NOP", " LD A,1", " LD  A,1", "\tNOP", " ld a,1"});
  TTextTwins t;
  const int sa = AddTo(t, a), sb = AddTo(t, b);
  ASSERT_EQ(0, sa);
  ASSERT_EQ(1, sb);
  // Lines that start with a name or a comment, and empty ones, are no one's
  // twin and have none; the text must match to the last blank and letter.
  EXPECT_EQ("- - 0:1 - - - - - 0:2 - - 0:3", Shown(t, sa, a));
  EXPECT_EQ("0:9 0:12 - 0:8 -", Shown(t, sb, b));
}

TEST(TextTwins, AfterTheTableIsDroppedANewSourceFindsTwinsOnlyInItself) {
  TSource a({" NOP", " NOP"});
  TSource b({" NOP", " HALT", " NOP"});
  TTextTwins t;
  const int sa = AddTo(t, a);
  t.DropTexts();
  const int sb = AddTo(t, b);
  EXPECT_EQ("- 0:1", Shown(t, sa, a));
  EXPECT_EQ("- - 1:1", Shown(t, sb, b));
}

TEST(TextTwins, ClearedWhileAtWorkThenUsedAgain) {
  // Many lines, few texts: the helper is still at work when Clear comes, and
  // lets go of the texts and tables before Clear returns (the sanitizer
  // builds would see a late write into a table freed just after).
  const std::vector<std::string> texts = {" LD A,(IX+1)", " DB 1,2,3", " RET", " PUSH HL"};
  std::vector<std::string_view> many;
  for (int i = 0; i < 400000; ++i) many.emplace_back(texts[static_cast<size_t>(i * 7 % 4)]);
  TTextTwins t;
  for (int round = 0; round < 20; ++round) {
    auto big = std::make_unique<TSource>(many);
    AddTo(t, *big);
    t.Clear();
    big.reset();
  }
  TSource small({" RET", " RET"});
  const int s = AddTo(t, small);
  EXPECT_EQ(0, s);
  EXPECT_EQ("- 0:1", Shown(t, s, small));
}

TEST(TextTwins, NoMoreSourcesThanTheCodesCanName) {
  std::vector<std::unique_ptr<TSource>> sources;
  TTextTwins t;
  for (int i = 0; i < TTextTwins::kMaxSources; ++i) {
    sources.push_back(std::make_unique<TSource>(std::vector<std::string_view>{" NOP"}));
    ASSERT_EQ(i, AddTo(t, *sources.back()));
  }
  TSource last({" NOP"});
  EXPECT_EQ(-1, AddTo(t, last));
  EXPECT_EQ(std::to_string(TTextTwins::kMaxSources - 2) + ":1", Shown(t, TTextTwins::kMaxSources - 1, *sources.back()));
}

}  // namespace
}  // namespace tevo
