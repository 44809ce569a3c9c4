// The README is the user's manual: its reference names every directive of
// the keyword table, and every fenced block in it that is a tevo program
// assembles without an error. Blocks of shell commands or other text are
// fenced as ```sh or ```text and are not assembled.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "harness/Runner.h"
#include "lexer/Tokens.h"
#include "symbols/Predefined.h"

namespace tevo {
namespace {

std::string Readme() { return test::ReadFile(std::string(TEVO_SOURCE_DIR) + "/README.md"); }

// The text from the heading line `title` up to the next heading of the same
// or a higher level ("" when the heading is missing).
std::string Section(const std::string& text, const std::string& title) {
  const size_t at = text.find("\n" + title + "\n");
  if (at == std::string::npos) return "";
  const size_t level = title.find(' ');
  const size_t begin = at + 1 + title.size();
  size_t end = begin;
  while ((end = text.find('\n', end + 1)) != std::string::npos) {
    size_t hashes = 0;
    while (end + 1 + hashes < text.size() && text[end + 1 + hashes] == '#') ++hashes;
    if (hashes > 0 && hashes <= level && end + 1 + hashes < text.size() && text[end + 1 + hashes] == ' ') break;
  }
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// `name` in backticks, possibly followed by operands: "`LOOP`", "`LOOP 8`".
bool NamedInCode(const std::string& text, const std::string& name) {
  const std::string needle = "`" + name;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    const size_t after = at + needle.size();
    if (after < text.size() && !IdentChar(text[after])) return true;
  }
  return false;
}

// Every spelling of every keyword that is reserved as a directive (not as a
// register, condition, instruction, operator or function), upper case.
std::set<std::string> DirectiveSpellings() {
  TKeywordTable table;
  table.Build();
  std::set<std::string> out;
  for (size_t i = 0; i < table.EntryCount(); ++i) {
    const TTokenEntry& e = table.Entry(i);
    if (std::string(ReservedWordKind(static_cast<TToken>(e.Value))) != "a directive") continue;
    bool upper = true;
    for (char c : e.Name) upper = upper && !std::islower(static_cast<unsigned char>(c));
    if (upper) out.insert(e.Name);
  }
  return out;
}

TEST(Readme, ReferenceNamesEveryDirective) {
  const std::string reference = Section(Readme(), "### Directives");
  ASSERT_FALSE(reference.empty()) << "README.md has no \"### Directives\" section";
  const std::set<std::string> spellings = DirectiveSpellings();
  ASSERT_GT(spellings.size(), 150u);  // the table was read
  for (const std::string& name : spellings)
    EXPECT_TRUE(NamedInCode(reference, name)) << name << " is missing from the README's directive reference";
}

// Every option symbol has a row in the option table, with its default.
TEST(Readme, OptionTableGivesEveryOptionWithItsDefault) {
  const std::string options = Section(Readme(), "### Option symbols");
  ASSERT_FALSE(options.empty()) << "README.md has no \"### Option symbols\" section";
  for (const TOptionInfo& o : kOptionInfo) {
    const size_t at = options.find("`" + std::string(o.Name) + "`");
    ASSERT_NE(at, std::string::npos) << o.Name << " is missing from the README's option table";
    const size_t rowStart = options.rfind('\n', at) + 1;
    const std::string row = options.substr(rowStart, options.find('\n', at) - rowStart);
    // | names | default | effect |
    const size_t first = row.find(" | ");
    ASSERT_NE(first, std::string::npos) << row;
    const size_t second = row.find(" |", first + 3);
    EXPECT_EQ(row.substr(first + 3, second - first - 3), std::to_string(o.Default)) << row;
  }
}

// The anchor a heading gets on the project's web pages: lower case, blanks
// as "-", other punctuation but "-" and "_" dropped.
std::string Anchor(const std::string& heading) {
  std::string out;
  for (char c : heading) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '_' || c == '-') out += static_cast<char>(std::tolower(u));
    else if (c == ' ') out += '-';
  }
  return out;
}

// Every "](#anchor)" link of the README leads to one of its headings (fenced
// blocks are left out: a "#" line in them is no heading).
TEST(Readme, EveryLinkInThePageLeadsToAHeading) {
  const std::string text = Readme();
  std::set<std::string> anchors;
  bool inBlock = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    const std::string l = text.substr(pos, eol - pos);
    const size_t lead = l.find_first_not_of(' ');
    if (lead != std::string::npos && l.compare(lead, 3, "```") == 0) inBlock = !inBlock;
    const size_t hashes = l.find_first_not_of('#');
    if (!inBlock && hashes > 0 && hashes != std::string::npos && l[hashes] == ' ')
      anchors.insert(Anchor(l.substr(hashes + 1)));
    pos = eol + 1;
  }
  int links = 0;
  for (size_t at = text.find("](#"); at != std::string::npos; at = text.find("](#", at + 1)) {
    const size_t end = text.find(')', at);
    ASSERT_NE(end, std::string::npos);
    ++links;
    const std::string anchor = text.substr(at + 3, end - at - 3);
    EXPECT_EQ(anchors.count(anchor), 1u) << "#" << anchor << " names no heading of README.md";
  }
  EXPECT_GT(links, 20);
}

struct TBlock {
  int Line;          // of the opening fence
  std::string Info;  // the word after the fence
  std::string Text;  // with the fence's indentation removed
};

std::vector<TBlock> FencedBlocks(const std::string& text) {
  std::vector<TBlock> out;
  size_t pos = 0;
  int line = 0;
  TBlock* open = nullptr;
  size_t indent = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    const std::string l = text.substr(pos, eol - pos);
    ++line;
    const size_t lead = l.find_first_not_of(' ');
    const bool fence = lead != std::string::npos && l.compare(lead, 3, "```") == 0;
    if (open == nullptr && fence) {
      out.push_back({line, l.substr(lead + 3), ""});
      open = &out.back();
      indent = lead;
    } else if (open != nullptr && fence) {
      open = nullptr;
    } else if (open != nullptr) {
      open->Text += (l.size() >= indent ? l.substr(indent) : std::string()) + "\n";
    }
    pos = eol + 1;
  }
  EXPECT_EQ(open, nullptr) << "a fenced block is not closed";
  return out;
}

// Every program block assembles without an error, next to the files the
// README's snippets import.
TEST(Readme, EveryProgramAssembles) {
  const std::vector<TBlock> blocks = FencedBlocks(Readme());
  int programs = 0;
  for (const TBlock& b : blocks) {
    if (b.Info == "text" || b.Info == "sh" || b.Info == "json") continue;
    SCOPED_TRACE("README.md line " + std::to_string(b.Line));
    ASSERT_EQ(b.Info, "") << "fence as ``` (a tevo program), ```sh, ```json or ```text";
    ++programs;
    const test::TFiles files = {
        {"main.asm", b.Text},
        {"gfx.bin", std::string(300, '\x5A')},
        {"ref.bin", std::string(16, '\x00')},
        {"rom.hex", ":0400000001020304F2\n:00000001FF\n"},
    };
    const test::TRunResult r = test::RunTevo(files);
    EXPECT_EQ(r.ExitCode, 0) << b.Text << r.Out << r.Err;
    EXPECT_EQ(r.Err.find(": error:"), std::string::npos) << b.Text << r.Err;
  }
  EXPECT_GT(programs, 10);
}

}  // namespace
}  // namespace tevo
