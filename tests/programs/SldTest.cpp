// The SLD file of OUTPUT_SLD, read back as the debugger reads it: on every
// kind of machine, every run of the listing maps to its own source line and
// every label to its value; instruction starts inside a line are traced;
// the memory model, header and keyword comments are as the debugger expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>

#include "harness/Runner.h"
#include "harness/SldReader.h"
#include "harness/Z80Forms.h"
#include "output/symbols/Sld.h"
#include "platform/Paths.h"

namespace tevo {
namespace {

using test::TSld;

std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// Physical cells of the image, as the machine's memory layout places them,
// written here from the layout itself: a (page, address) of the file and a
// logical address of the program.
constexpr uint32_t kBankCell[8] = {0xC000, 0x0000, 0x8000, 0x10000, 0x18000, 0x4000, 0x1C000, 0x14000};
enum TKind { kZX48, kZX128, kNext, kFlat };

uint32_t CellOfPlace(TKind k, int page, int address) {
  switch (k) {
    case kZX48: return address < 0x4000 ? 0x1E0000 + address : address;
    case kZX128: return kBankCell[page & 7] + (address & 0x3FFF);
    case kNext: return 0x40000 + page * 0x2000 + (address & 0x1FFF);
    default: return page * 0x10000 + address;
  }
}

// nextMap: the page in each 8K slot of the 64K view, or -1 for the default.
uint32_t CellOfValue(TKind k, int32_t v, const int (&nextMap)[8]) {
  switch (k) {
    case kZX48: return (v & 0xFFFF) < 0x4000 ? 0x1E0000 + (v & 0x3FFF) : v & 0xFFFF;
    case kZX128: {
      const int32_t a = v & 0x3FFFF;
      return a < 0x10000 ? a : kBankCell[(a - 0x10000) >> 14] + (a & 0x3FFF);
    }
    case kNext:
      if (v >= 0x10000) return v;
      if (nextMap[v >> 13] >= 0) return 0x40000 + nextMap[v >> 13] * 0x2000 + (v & 0x1FFF);
      // Banks 5, 2 and 0 as on the 128K, in the Next's page area.
      return 0x40000 + (v < 0x8000 ? 5 : v < 0xC000 ? 2 : 0) * 0x4000 + (v & 0x3FFF);
    default: return v;
  }
}

const char* const kZ48 = "pages.size:16384,pages.count:4,slots.count:4,slots.adr:0,16384,32768,49152";
const char* const kZ128 = "pages.size:16384,pages.count:8,slots.count:4,slots.adr:0,16384,32768,49152";
const char* const kZNext =
    "pages.size:8192,pages.count:224,slots.count:8,slots.adr:0,8192,16384,24576,32768,40960,49152,57344";
const char* const kZ64 = "pages.size:65536,pages.count:32,slots.count:1,slots.adr:0";

struct TPlaced {
  const char* Label;
  int Page, Address;
};

struct TModelCase {
  const char* Name;
  const char* Model;   // EMULATE_SPECTRUM operand
  TKind Kind;
  const char* Z;
  int Org;             // where the common part starts
  const char* Banked;  // code elsewhere in memory
  int NextMap[8];
  std::vector<TPlaced> Placed;  // labels whose page and address are known
};

// The common part: a constant, a macro with a label, a loop body, an include
// in a subfolder with two statements on one line, a procedure with a local
// label, an at-sign local label, and keyword comments.
std::string MainSource(const TModelCase& c) {
  return std::string("        EMULATE_SPECTRUM \"") + c.Model + "\"\n"
         "MAXLEN  EQU 10\n"
         "twice   MACRO (n)\n"
         "        ld a,n : add a,a\n"
         "again:  djnz again\n"
         "        MEND\n"
         "        ORG " + std::to_string(c.Org) + "\n"
         "; ASSERTION b < 11\n"
         "start:  ld b,MAXLEN\n"
         "        twice (3)\n"
         "        twice (4)\n"
         "        REPT 3\n"
         "        inc hl\n"
         "        LEND\n"
         "        call subr\n"
         "        include \"lib/inc.asm\"\n"
         "subr    PROC\n"
         "lp:     djnz lp\n"
         "        ret\n"
         "        PEND\n"
         "tail:   nop\n"
         "@loc:   ld hl,tail.loc\n"
         "buffer: ds 4           ; WPMEM\n"
         "        jr start\n" +
         c.Banked +
         "        OUTPUT_SLD \"out/main.sld\"\n"
         "        OUTPUT_LIST \"main.lst\"\n"
         "        EXPORT_SYM \"main.sym\", $A0\n";
}
const char* const kInclude = "incsub: ld de,1234 : incret: ret\n";

class SldModels : public ::testing::TestWithParam<TModelCase> {};

// Runs the program, reads the file back, and checks it against the listing
// and the symbol file of the same run.
TEST_P(SldModels, EveryRunAndLabelMapsBack) {
  const TModelCase& c = GetParam();
  const std::string main = MainSource(c);
  const test::TRunResult r = test::RunTevo({{"main.asm", main}, {"lib/inc.asm", kInclude}});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  ASSERT_TRUE(r.Written.count("out/main.sld")) << "no SLD written";
  const TSld sld = test::ReadSld(r.Written.at("out/main.sld"));
  ASSERT_EQ(sld.Error, "");
  EXPECT_EQ(sld.Version, 1);
  EXPECT_EQ(sld.Keywords, (std::vector<std::string>{"WPMEM", "LOGPOINT", "ASSERTION"}));
  EXPECT_EQ(sld.Models, std::vector<std::string>{c.Z});

  const std::map<std::string, std::vector<std::string>> sources = {
      {"main.asm", SplitLines(main)}, {"lib/inc.asm", SplitLines(kInclude)}};
  auto lineText = [&](const test::TSldRecord& t) -> std::string {
    std::string key = t.File;  // the sources are named with "/", the host may write "\\"
    std::replace(key.begin(), key.end(), '\\', '/');
    const auto f = sources.find(key);
    if (f == sources.end() || t.Line < 1 || static_cast<size_t>(t.Line) > f->second.size()) return "?";
    return f->second[t.Line - 1];
  };
  // The debugger's map: each cell to the first trace record naming it.
  std::map<uint32_t, test::TSldRecord> traced;
  for (const test::TSldRecord& t : sld.Traces) traced.emplace(CellOfPlace(c.Kind, t.Page, t.Value), t);

  int runs = 0;
  std::string file;
  for (const std::string& l : SplitLines(r.Written.at("main.lst"))) {
    if (l.rfind("# File ", 0) == 0)
      file = platform::IsAbsolute(l.substr(7)) ? l.substr(7) : test::HostPath(r.Dir + "/" + l.substr(7));
    if (l.empty() || l[0] == '#') continue;
    const uint32_t cell = static_cast<uint32_t>(std::strtoul(l.c_str(), nullptr, 16));
    const auto t = traced.find(cell);
    ASSERT_NE(t, traced.end()) << "listing line not traced: " << l;
    EXPECT_EQ(test::HostPath(r.Dir + "/" + t->second.File), file) << l;
    const std::string text = lineText(t->second);
    EXPECT_TRUE(l.size() > text.size() && l.compare(l.size() - text.size() - 1, std::string::npos, " " + text) == 0)
        << l << "\n  traced to " << t->second.File << ":" << t->second.Line << " " << text;
    ++runs;
  }
  EXPECT_GE(runs, 10);

  // Each instruction of a line that holds several is traced to that line.
  auto tracesOf = [&](const std::string& f, const std::string& text) {
    int n = 0;
    for (const test::TSldRecord& t : sld.Traces) n += t.File == test::HostPath(f) && lineText(t) == text;
    return n;
  };
  EXPECT_EQ(tracesOf("main.asm", "        twice (3)"), 3);  // the expansion, at its invocation
  EXPECT_EQ(tracesOf("main.asm", "        inc hl"), 3);     // the loop body, once per pass through it
  EXPECT_EQ(tracesOf("lib/inc.asm", std::string(kInclude).substr(0, std::string(kInclude).size() - 1)), 2);

  // Labels: tevo's names and values, constants apart.
  std::map<std::string, int32_t> symbols;
  for (const auto& [name, value] : test::ParseSymbolFile(r.Written.at("main.sym")))
    symbols[name] = static_cast<int32_t>(std::strtoul(value.c_str() + 1, nullptr, 16));
  std::set<std::string> named;
  for (const test::TSldLabel& label : sld.Labels) {
    named.insert(label.Name);
    const auto s = symbols.find(label.Name);
    ASSERT_NE(s, symbols.end()) << label.Name << " is no label of the program";
    if (label.Has("+equ")) {
      EXPECT_EQ(label.At.Page, -1) << label.Name;
      EXPECT_EQ(label.At.Value, s->second) << label.Name;
      continue;
    }
    EXPECT_EQ(CellOfPlace(c.Kind, label.At.Page, label.At.Value), CellOfValue(c.Kind, s->second, c.NextMap))
        << label.Name << " at page " << label.At.Page << " address " << label.At.Value;
    EXPECT_LT(label.At.Value, 0x10000) << label.Name;
    // Every label here stands on code or data: the debugger finds that
    // statement's trace at the label's page and address.
    EXPECT_TRUE(sld.FirstTrace.count({label.At.Page, label.At.Value})) << label.Name << " names no traced address";
  }
  for (const auto& [name, value] : symbols) EXPECT_TRUE(named.count(name)) << name << " has no label record";
  for (const char* name : {"MAXLEN", "start", "twice[000000].again", "twice[000001].again", "incsub", "incret",
                           "subr", "subr.lp", "tail", "tail.loc", "buffer"})
    EXPECT_TRUE(named.count(name)) << name;
  for (const test::TSldLabel& label : sld.Labels) {
    if (label.Name == "MAXLEN") {
      EXPECT_TRUE(label.Has("+equ") && label.Has("+used"));
    }
    if (label.Name == "incret") {
      // Inside a line: traced on its own, to that line.
      const auto t = sld.FirstTrace.find({label.At.Page, label.At.Value});
      ASSERT_NE(t, sld.FirstTrace.end());
      EXPECT_EQ(t->second.File, test::HostPath("lib/inc.asm"));
    }
    for (const TPlaced& p : c.Placed)
      if (label.Name == p.Label) {
        EXPECT_EQ(label.At.Page, p.Page) << p.Label;
        EXPECT_EQ(label.At.Value, p.Address) << p.Label;
      }
  }

  // Keyword comments: at their line's address, or the next line's.
  ASSERT_EQ(sld.Comments.size(), 2u);
  auto labelAt = [&](const char* name) {
    for (const test::TSldLabel& label : sld.Labels)
      if (label.Name == name) return std::make_pair(label.At.Page, label.At.Value);
    return std::make_pair(-2, -2);
  };
  EXPECT_EQ(sld.Comments[0].Data, "; ASSERTION b < 11");
  EXPECT_EQ(sld.Comments[0].Line, 8);
  EXPECT_EQ(std::make_pair(sld.Comments[0].Page, sld.Comments[0].Value), labelAt("start"));
  EXPECT_EQ(sld.Comments[1].Data, "; WPMEM");
  EXPECT_EQ(std::make_pair(sld.Comments[1].Page, sld.Comments[1].Value), labelAt("buffer"));
}

INSTANTIATE_TEST_SUITE_P(
    Sld, SldModels,
    ::testing::Values(
        TModelCase{"ZX48", "48K", kZX48, kZ48, 0x8000, "        ORG $6000\nlowpart: ld a,1\n",
                   {-1, -1, -1, -1, -1, -1, -1, -1},
                   {{"start", 2, 0x8000}, {"lowpart", 1, 0x6000}}},
        TModelCase{"ZX128", "128K", kZX128, kZ128, 0x8000,
                   "        ORG $10000 + 3 * $4000\nfar3:   ld a,3 : ret\n"
                   "        ORG $10000 + 4 * $4000\nfar4:   db 1,2,3\n        ld (ix+5),10\n"
                   "        ORG $6000\nscreen: ld a,5\n",
                   {-1, -1, -1, -1, -1, -1, -1, -1},
                   {{"start", 2, 0x8000}, {"far3", 3, 0xC000}, {"far4", 4, 0xC000}, {"screen", 5, 0x6000}}},
        TModelCase{"Next", "NEXT", kNext, kZNext, 0x6000,
                   "        ORG $40000 + 20 * $4000\nfar:    ld a,20\n"
                   "        ZXNEXTMAP -1,-1,-1,-1,-1,-1,50,51\n        ORG $C000\nhipart: ld a,50 : nextreg 7,2\n",
                   {-1, -1, -1, -1, -1, -1, 50, 51},
                   {{"start", 11, 0x6000}, {"far", 40, 0xC000}, {"hipart", 50, 0xC000}}},
        TModelCase{"CPM", "CPM", kFlat, kZ64, 0x100, "        ORG $12345\nfar:    ld a,1\n",
                   {-1, -1, -1, -1, -1, -1, -1, -1},
                   {{"start", 0, 0x100}, {"far", 1, 0x2345}}},
        TModelCase{"CPC", "CPC", kFlat, kZ64, 0x4000, "", {-1, -1, -1, -1, -1, -1, -1, -1}, {{"start", 0, 0x4000}}}),
    [](const ::testing::TestParamInfo<TModelCase>& i) { return std::string(i.param.Name); });

// The whole file for a small program, byte for byte: the record layout the
// debugger splits on "|", CR LF line ends, names relative to the first
// source's folder.
TEST(Sld, SmallProgramExactly) {
  const test::TRunResult r = test::RunSource(
      "        ORG $8000\n"
      "SIZE    EQU 2\n"
      "go:     ld a,SIZE : halt   ; LOGPOINT a is ${A}\n"
      "        jr go\n"
      "        OUTPUT_SLD \"main.sld\"\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(test::TextEq(
      "|SLD.data.version|1\r\n"
      "||K|KEYWORDS|WPMEM,LOGPOINT,ASSERTION\r\n"
      "main.asm|1||0|-1|-1|Z|pages.size:16384,pages.count:4,slots.count:4,slots.adr:0,16384,32768,49152\r\n"
      "main.asm|3||0|2|32768|T|\r\n"
      "main.asm|3||0|2|32770|T|\r\n"
      "main.asm|4||0|2|32771|T|\r\n"
      "main.asm|2||0|-1|2|L|,SIZE,,+equ,+used\r\n"
      "main.asm|3||0|2|32768|L|,go,,+used\r\n"
      "main.asm|3||0|2|32768|K|; LOGPOINT a is ${A}\r\n",
      r.Written.at("main.sld")));
}

// Run from another folder: the file lands beside the first source and
// names the sources relative to it; a name that is no text is refused.
TEST(Sld, NamesRelativeToTheFirstSource) {
  test::TRunOptions o;
  o.Args = {"src/main.asm"};
  const test::TRunResult r = test::RunTevo(
      {{"src/main.asm", "        ORG $8000\n        include \"part.asm\"\n        OUTPUT_SLD \"out/main.sld\"\n"},
       {"src/part.asm", "        nop\n"}},
      o);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  ASSERT_TRUE(r.Written.count("src/out/main.sld"));
  const TSld sld = test::ReadSld(r.Written.at("src/out/main.sld"));
  ASSERT_EQ(sld.Error, "");
  ASSERT_EQ(sld.Traces.size(), 1u);
  EXPECT_EQ(sld.Traces[0].File, "part.asm");

  const test::TRunResult bad = test::RunSource("        OUTPUT_SLD 5\n        nop\n");
  EXPECT_EQ(bad.ExitCode, 1);
  EXPECT_NE(test::ErrorLines(bad).find("main.asm:    1  : error: Syntax Error"), std::string::npos) << bad.Err;
}

// The instruction starts inside a line come from the instruction lengths:
// every form tevo encodes, one per line, gives as many trace records on its
// line as it has instructions (GNU as's spelling counts them).
TEST(Sld, EveryInstructionFormIsTracedAtEachInstruction) {
  std::string src = "        EMULATE_SPECTRUM \"NEXT\"\n        ORG $8000\n";
  std::vector<const test::TZ80Form*> forms;
  for (const test::TZ80Form& f : test::Z80Forms()) {
    if (f.Set == test::TZ80FormSet::fsDebug) continue;
    forms.push_back(&f);
    src += "        " + f.Tevo + "\n";
  }
  src += "        OUTPUT_SLD \"main.sld\"\n";
  const test::TRunResult r = test::RunSource(src);
  ASSERT_EQ(r.ExitCode, 0) << test::ErrorLines(r);
  const TSld sld = test::ReadSld(r.Written.at("main.sld"));
  ASSERT_EQ(sld.Error, "");
  std::map<int, int> perLine;
  for (const test::TSldRecord& t : sld.Traces) ++perLine[t.Line];
  for (size_t i = 0; i < forms.size(); ++i) {
    const test::TZ80Form& f = *forms[i];
    const int line = static_cast<int>(i) + 3;
    if (f.Gnu.empty()) {
      EXPECT_GE(perLine[line], 1) << f.Tevo;
      continue;
    }
    int instructions = 1;
    for (char ch : f.Gnu) instructions += ch == '\n';
    EXPECT_EQ(perLine[line], instructions) << f.Tevo << "  (GNU: " << f.Gnu << ")";
  }
}

TEST(Sld, InstructionLengths) {
  struct TCase {
    std::vector<uint8_t> Bytes;
    int Length;
  };
  const TCase cases[] = {
      {{0x00}, 1}, {{0x3E, 1}, 2}, {{0xCD, 0, 0x80}, 3}, {{0xCB, 0x11}, 2},
      {{0xED, 0xB0}, 2}, {{0xED, 0x43, 0, 0x80}, 4}, {{0xED, 0x91, 7, 2}, 4}, {{0xED, 0x27, 1}, 3},
      {{0xDD, 0x21, 0, 0}, 4}, {{0xDD, 0x36, 5, 10}, 4}, {{0xFD, 0xCB, 5, 0x46}, 4}, {{0xDD, 0x7E, 5}, 3},
      {{0xDD, 0xE9}, 2}, {{0xFD, 0x76}, 2}, {{0xDD, 0x74, 1}, 3},
      {{0xCD, 0}, 2},  // cut short by the end of the line's bytes
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Z80InstructionLength(c.Bytes.data(), static_cast<int>(c.Bytes.size())), c.Length)
        << test::BytesToHex(std::string(c.Bytes.begin(), c.Bytes.end()));
}

}  // namespace
}  // namespace tevo
