// The symbol file: value styles, the choice of symbols by option bits, the
// address and comma lists with sorting and de-duplication, the unreferenced
// section, and saving the file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "harness/Context.h"
#include "driver/Hooks.h"
#include "harness/Runner.h"
#include "platform/Paths.h"
#include "output/symbols/SymbolExport.h"
#include "output/symbols/SymbolExportFile.h"

namespace tevo {
namespace {

using TLines = std::vector<std::string>;

// The name field written out by hand: name, one space, spaces up to column 32.
std::string F(const std::string& name) {
  // Built here by hand rather than with SymbolNameField, so the expected text does not come from
  // the code under test. "start " has 6 characters and gets 26 more spaces; a name of 31 or more
  // characters keeps just its one space. The size test also keeps the unsigned subtraction from
  // wrapping.
  std::string s = name + " ";
  if (s.size() < 32) s.append(32 - s.size(), ' ');
  return s;
}

// Creates symbols straight in the context's table, with no source assembled, and then compares the
// lines built from them. The helpers return the symbol's record so that a test can go on to change
// its reference count, mode or value.
class SymbolExportTest : public ::testing::Test {
 protected:
  // The table is initialised before any symbol is declared, and the pass and line are set by hand
  // because no pass driver runs here to do it.
  SymbolExportTest() : ctx(out, err, dir.Path()) {
    ctx.Symbols.Initialise();
    ctx.Pass.PassNumber = 1;
    ctx.Lexer.ILine = 1;
  }
  pTRec Label(const std::string& name, int32_t value) {
    pTRec p = ctx.Symbols.Declare(name);
    ctx.Symbols.DefineAddress(p, value);
    return p;
  }
  pTRec Variable(const std::string& name, int32_t value) {
    pTRec p = ctx.Symbols.Declare(name);
    ctx.Symbols.DefinePassVariable(p, value);
    return p;
  }
  // Starts as an ordinary label and then gets the internal mark and a chosen reference count, the
  // two things that decide whether a predefined symbol is listed.
  pTRec Predefined(const std::string& name, int32_t value, int32_t refs) {
    pTRec p = Label(name, value);
    p->bInternal = true;
    p->RefCount = refs;
    return p;
  }
  static TpMacroParam Params(std::initializer_list<const char*> names) {
    // The tail pointer holds the address of the link to fill next, first head and then each node's
    // pNext, so the parameters keep their order without a special case for the first one. An empty
    // list returns null.
    TpMacroParam head = nullptr, *tail = &head;
    for (const char* n : names) {
      *tail = new TMacroParam;
      (*tail)->Name = n;
      tail = &(*tail)->pNext;
    }
    return head;
  }
  TLines Build(uint32_t w) { return BuildSymbolLines(ctx.WriterEnv, w); }

  // Members are constructed in the order they are declared, so the folder and the two streams must
  // stay above ctx, which is built from them.
  test::TTempDir dir;
  std::ostringstream out, err;
  TAssembler ctx;
};

// A limit of 1000 leaves both names whole: "start" gets 27 spaces to reach 32 columns, and a
// 40-character name still gets one space as separator. A limit of 3 cuts first and then pads,
// giving 3 + 29. Zero and negative limits are raised to one character, so the field is never
// blank.
TEST_F(SymbolExportTest, NameFieldPadsToThirtyTwoColumnsAndCuts) {
  EXPECT_EQ(SymbolNameField("start", 1000), "start" + std::string(27, ' '));
  const std::string longName(40, 'n');
  EXPECT_EQ(SymbolNameField(longName, 1000), longName + " ");
  EXPECT_EQ(SymbolNameField("abcdef", 3), "abc" + std::string(29, ' '));
  EXPECT_EQ(SymbolNameField("abcdef", 0), "a" + std::string(31, ' '));
  EXPECT_EQ(SymbolNameField("abcdef", -5), "a" + std::string(31, ' '));
}

// The limit is read from a symbol, and that symbol is itself exported under its own cut name,
// "Tev".
TEST_F(SymbolExportTest, MaxExportLengthSymbolCutsNames) {
  Label("TevoMaxSymbolExportLength", 3);
  Label("start", 0x8000);
  EXPECT_EQ(Build(0x80), (TLines{F("Tev") + "EQU $0003", F("sta") + "EQU $8000"}));
}

// The value may stand on either side of the name field, so each row gives both texts and leaves
// one of them empty.
struct TStyleCase {
  int32_t Value;
  uint32_t Options;
  const char* Before;  // text before the name field
  const char* After;   // text after it
};

// Bit 0x80 selects the label and the two lowest bits choose the notation. 0x10000 puts the value
// before the name and 0x20000 widens hexadecimal to eight digits. Four digits is a minimum, so
// 0x12345 is not cut. In the 0x notation an L follows once more than four digits are written.
// Negative values appear as 32-bit two's complement in hexadecimal and with a sign in decimal.
TEST_F(SymbolExportTest, ValueStyles) {
  const TStyleCase cases[] = {
      {0x8000, 0x00080, "", "EQU $8000"},     {0x8000, 0x00081, "", "$8000"},
      {0x8000, 0x00082, "", "EQU 32768"},     {0x8000, 0x00083, "", "32768"},
      {0x8000, 0x10080, "8000 ", ""},         {0x8000, 0x10081, "$8000 ", ""},
      {0x8000, 0x10082, "0x8000 ", ""},       {0x8000, 0x10083, "32768 ", ""},
      {0x8000, 0x20080, "", "EQU $00008000"}, {0x8000, 0x30082, "0x00008000L ", ""},
      {0x12, 0x00080, "", "EQU $0012"},       {0x12345, 0x00080, "", "EQU $12345"},
      {0x12345, 0x10082, "0x12345L ", ""},    {-1, 0x00080, "", "EQU $FFFFFFFF"},
      {-1, 0x00082, "", "EQU -1"},            {-2, 0x10082, "0xFFFFFFFEL ", ""},
      {-3, 0x10083, "-3 ", ""},
  };
  pTRec p = Label("start", 0);
  for (const auto& c : cases) {
    // Writing the value into the record reuses one symbol for all rows without defining it a
    // second time.
    p->Val.Int = c.Value;
    EXPECT_EQ(Build(c.Options), TLines{c.Before + F("start") + c.After})
        << std::hex << c.Value << " options " << c.Options;
  }
}

// One symbol of every kind, then two that no rule but the last describes.
class SymbolKindsTest : public SymbolExportTest {
 protected:
  // The order of creation is the order of the expected lines below. "later" and "k" must stay
  // last, because WithUnknown appends their lines at the end.
  SymbolKindsTest() {
    Predefined("true", 1, 0);
    Predefined("TRUE", 1, 1);
    Label("start", 0x8000);
    Label("start.loop", 0x8003);
    Label("TevoAP_x.y", 0x10);
    Variable("count", 7);
    ctx.Symbols.DefineFloat(ctx.Symbols.Declare("pi"), 1.5L);
    ctx.Symbols.DefineString(ctx.Symbols.Declare("greeting"), "hi");
    // A variable whose value is an error matches none of the integer, float or string bits; 0x100
    // lists it.
    pTRec broken = ctx.Symbols.Declare("broken");
    broken->Mode = T_VarVal;
    broken->Val = TExpRes::Error();
    pTRec mac = ctx.Symbols.Declare("mac");
    mac->Mode = T_Macro;
    mac->pMacroParams = Params({"a", "b"});
    pTRec al = ctx.Symbols.Declare("al");
    al->Mode = T_Alias;
    al->StartLex->Item = I_Ident;
    al->StartLex->ITxt = "foo";
    al->StartLex->SValid = true;
    al->StartLex->lTxt = "  foo bar";
    // Position 6 counts from one and is the space after "foo", so the rest of the line shown for
    // the alias is " bar".
    al->StartLex->LPos = 6;
    pTRec fn = ctx.Symbols.Declare("fn");
    fn->Mode = T_Function;
    fn->Val = TExpRes::Integer(0);
    fn->pMacroParams = Params({"x", "y"});
    pTRec seg = ctx.Symbols.Declare("seg");
    seg->Mode = T_Segment;
    // The symbol's value is the index of its segment. The estimated size comes from the segment's
    // own fields: $C010 - $C000 = $10.
    seg->Val = TExpRes::Integer(1);
    ctx.Machine.Segments[1].Define(0xC000, 0x1000);
    ctx.Machine.Segments[1].SegPC = 0xC010;
    ctx.Symbols.Declare("later");
    pTRec k = ctx.Symbols.Declare("k");
    k->Mode = T_FixedVal;
  }
  // The lines of the undefined symbols, which every option word lists.
  static TLines WithUnknown(TLines lines, const std::string& w) {
    // The option word is repeated inside the brackets, so the expected text has to be made anew
    // for each row.
    lines.push_back(F("later") + "unknown symbol 0000[Undef:" + w + "]");
    lines.push_back(F("k") + "unknown symbol 0000[const undef:" + w + "]");
    return lines;
  }
};

TEST_F(SymbolKindsTest, OptionBitsChooseSymbols) {
  struct TCase {
    uint32_t Options;
    TLines Lines;
  };
  // Rows with a combined word show what the extra bit adds: 0x1000 brings in "true", which has no
  // references, and 0x400 brings in the dotted TevoAP_ name that 0x20 alone leaves out. The last
  // row selects no kind, so just the two undefined symbols remain.
  const TCase cases[] = {
      {0x80, {F("TRUE") + "EQU $0001", F("start") + "EQU $8000"}},
      {0x1080, {F("true") + "EQU $0001", F("TRUE") + "EQU $0001", F("start") + "EQU $8000"}},
      {0x20, {F("start.loop") + "EQU $8003"}},
      {0x420, {F("start.loop") + "EQU $8003", F("TevoAP_x.y") + "EQU $0010"}},
      {0x04, {F("count") + "EQU $0007"}},
      {0x08, {F("pi") + "EQU 1.5"}},
      {0x10, {F("greeting") + "EQU \"hi\""}},
      {0x100, {F("broken") + "EQU $0000"}},
      {0x200,
       {F("mac") + "MACRO (a[],b[])", F("al") + "is an ALIAS. it points at this: Ident {foo} true [ bar]",
        F("fn") + "FUNCTION (x,y)"}},
      {0x40, {F("seg") + "EQU $00C000; Length = $001000, Final PC = $00C010, Est. size = $000010"}},
      {0x02, {}},
  };
  for (const auto& c : cases) {
    char w[16];
    // Four digits with leading zeros, as in the brackets of the unknown lines: 0x80 gives "0080".
    std::snprintf(w, sizeof w, "%04X", c.Options);
    EXPECT_EQ(Build(c.Options), WithUnknown(c.Lines, w)) << std::hex << c.Options;
  }
}

// Zero is a special case: even the undefined symbols, listed for the other words, are left out.
TEST_F(SymbolKindsTest, ZeroOptionsGiveNoLines) { EXPECT_TRUE(Build(0).empty()); }

TEST_F(SymbolKindsTest, PredefinedSegmentNeedsTheUnreferencedBit) {
  pTRec seg = ctx.Symbols.Find("seg", false);
  seg->bInternal = true;
  seg->RefCount = 5;  // references do not make a predefined segment visible
  EXPECT_EQ(Build(0x40), WithUnknown({}, "0040"));
  // Only the first line is compared, because the two undefined symbols still follow it.
  EXPECT_EQ(Build(0x1040).front(), F("seg") + "EQU $00C000; Length = $001000, Final PC = $00C010, Est. size = $000010");
}

TEST_F(SymbolExportTest, KindTexts) {
  TRec r;
  const std::pair<VarType, TExpRes> cases[] = {
      {T_Undef, TExpRes::Error()},     {T_Addr, TExpRes::Integer(1)},         {T_VarVal, TExpRes::Integer(1)},
      {T_VarVal, TExpRes::String("")}, {T_FixedVal, TExpRes::FloatValue(1)}, {T_FixedVal, TExpRes::Error()},
      {T_Macro, TExpRes::Error()},     {T_Function, TExpRes::Integer(0)},     {T_Segment, TExpRes::Integer(1)},
  };
  const char* const expected[] = {"Undef",       "Addr",        "var int", "var str", "const float",
                                  "const undef", "Macro",       "Function", "Segment"};
  // Variables and constants are described by mode and value sort together, the other kinds by mode
  // alone. A constant holding an error therefore reads "const undef", not "Undef".
  for (size_t i = 0; i < std::size(cases); ++i) {
    r.Mode = cases[i].first;
    r.Val = cases[i].second;
    EXPECT_EQ(SymbolKindText(r), expected[i]);
  }
}

TEST_F(SymbolExportTest, UnknownSymbolShowsLowSixteenBits) {
  pTRec p = ctx.Symbols.Declare("odd");
  p->Val.Int = 0x12345678;
  EXPECT_EQ(Build(0x8), (TLines{F("odd") + "unknown symbol 5678[Undef:0008]"}));
}

TEST_F(SymbolExportTest, FloatsInShortestForm) {
  EXPECT_EQ(ShortestFloatText(1.5L), "1.5");
  EXPECT_EQ(ShortestFloatText(0.1L), "0.1");
  EXPECT_EQ(ShortestFloatText(-2.0L), "-2");
  EXPECT_EQ(ShortestFloatText(1e30L), "1e+30");
  // A value that needs every digit of the extended format still reads back exactly.
  const long double third = 1.0L / 3;
  // The shortest text must still parse to exactly the same value. The literal expected next rests
  // on a long double with a 64-bit significand.
  EXPECT_EQ(std::strtold(ShortestFloatText(third).c_str(), nullptr), third);
  EXPECT_EQ(ShortestFloatText(third), "0.33333333333333333334");
}

TEST_F(SymbolExportTest, AddressListSortedKeepsOneNamePerAddress) {
  Label("b", 0x8000);
  Label("c", 0x7000);
  Label("a", 0x8000);
  Label("x.y", 0x8000);  // dotted names are left out
  Label("neg", -1);      // so are negative values
  Variable("v", 0x10000);
  Variable("v2", 0x10001);  // a five-digit address is not confused with its neighbour
  ctx.Symbols.AssignValue(ctx.Symbols.Declare("w"), TExpRes::Integer(0x12), true);
  ctx.Symbols.Declare("undefined");
  Predefined("TRUE", 1, 1);
  // Without sorting, c stands between b and a, so both names at $8000 stay. With 0x8000 added the
  // two become neighbours and a, first in order, is kept. The order is that of the text, not of
  // the number, which is why L10000 comes before L7000.
  EXPECT_EQ(Build(0x4000), (TLines{"L8000 b", "L7000 c", "L8000 a", "L10000 v", "L10001 v2", "L0012 w"}));
  EXPECT_EQ(Build(0xC000), (TLines{"L0012 w", "L10000 v", "L10001 v2", "L7000 c", "L8000 a"}));
}

// A line is dropped when its address equals that of the line before it. "second" follows "first"
// at $8000 and goes; "fourth" has the same address but comes after $9000, so it stays.
TEST_F(SymbolExportTest, AddressListDropsRepeatsOnlyWhenAdjacent) {
  Label("first", 0x8000);
  Label("second", 0x8000);
  Label("third", 0x9000);
  Label("fourth", 0x8000);
  EXPECT_EQ(Build(0x4000), (TLines{"L8000 first", "L9000 third", "L8000 fourth"}));
}

// The cut-off for addresses lies below zero: 0 is a valid address and is listed, while -1 is not.
TEST_F(SymbolExportTest, AddressListKeepsAddressZero) {
  Label("reset", 0);  // a reset entry at ORG 0
  Label("start", 0x8000);
  EXPECT_EQ(Build(0x4000), (TLines{"L0000 reset", "L8000 start"}));
}

TEST_F(SymbolExportTest, CommaListOfVariables) {
  Label("start", 0x8000);
  Variable("count", 7);
  Variable("neg", -2);
  Variable("a.b", 1);
  ctx.Symbols.DefineString(ctx.Symbols.Declare("s"), "x");
  pTRec opt = Variable("zoStrict", 0);
  opt->bInternal = true;
  // Just the integer variables of the source remain; the label, the dotted name, the string and
  // the internal option are left out. Values have eight hexadecimal digits, so -2 becomes
  // FFFFFFFE.
  EXPECT_EQ(Build(0x2000), (TLines{"count,00000007", "neg,FFFFFFFE"}));
}

// "ABC" and "abc" compare equal and keep their order of creation, so the sort has to be stable.
// The values run against the name order, which shows that they play no part.
TEST_F(SymbolExportTest, SortIgnoresCaseAndKeepsOrderOfEquals) {
  Label("beta", 1);
  Label("ABC", 2);
  Label("Alpha", 3);
  Label("abc", 4);
  EXPECT_EQ(Build(0x8083), (TLines{F("ABC") + "2", F("abc") + "4", F("Alpha") + "3", F("beta") + "1"}));
}

TEST_F(SymbolExportTest, UnreferencedSection) {
  ctx.Files.Clear();
  ctx.Files.LoadSource("main.asm");
  ctx.Files.LoadSource("a_really_long_include_name.asm");
  ctx.Lexer.ILine = 12;
  Label("start", 0x8000);
  ctx.Lexer.ILine = 13;
  Label("used", 0x8001)->RefCount = 2;
  ctx.Files.cSourceListPos = 1;
  ctx.Lexer.ILine = 3;
  Label("inner", 0x8002);
  ctx.Lexer.ILine = 0;
  Label("made_by_assembler", 1);
  // The position is padded to 31 columns before the space and the name: "main.asm" with its line
  // takes 18, so 13 spaces follow. The longer file name already exceeds that width and gets the
  // single space alone.
  EXPECT_EQ(Build(0x100000), (TLines{"", "Unreferenced labels", "",
                                     "\"main.asm\":   12 :" + std::string(13, ' ') + " start",
                                     "\"a_really_long_include_name.asm\":    3 : inner"}));
  EXPECT_EQ(Build(0x100080).front(), F("start") + "EQU $8000");
}

TEST_F(SymbolExportTest, WritesCrLfFileIntoMissingFolders) {
  Label("start", 0x8000);
  Label("end", 0x8010);
  WriteSymbolFile(ctx.WriterEnv, "sub/dir/out.sym", 0x80);
  EXPECT_TRUE(test::BytesEq(F("start") + "EQU $8000\r\n" + F("end") + "EQU $8010\r\n",
                            test::ReadFile(dir.Path() + "/sub/dir/out.sym")));
  // With no lines to write, the file is still created, with a length of zero.
  WriteSymbolFile(ctx.WriterEnv, "empty.sym", 0);
  EXPECT_TRUE(platform::FileExists(dir.Path() + "/empty.sym"));
  EXPECT_EQ(test::ReadFile(dir.Path() + "/empty.sym"), "");
}

TEST_F(SymbolExportTest, FailedSaveIsReportedAndLeavesNothing) {
  Label("start", 0x8000);
  ASSERT_TRUE(platform::CreateFolders(dir.Path() + "/blocked"));
  // A folder of that name: the failure reaches the top as a host I/O error.
  EXPECT_THROW(WriteSymbolFile(ctx.WriterEnv, "blocked", 0x80), THostIoError);
  // An empty name must return without throwing. The checks after it show that the failed save left
  // the folder in place and no partial file beside it, and that the failure travelled by exception
  // without a message on the error stream.
  WriteSymbolFile(ctx.WriterEnv, "", 0x80);  // no name: built, not saved
  EXPECT_TRUE(platform::DirectoryExists(dir.Path() + "/blocked"));
  EXPECT_FALSE(platform::FileExists(dir.Path() + "/blocked.tevo-part"));
  EXPECT_TRUE(err.str().empty());
}

// Covers two ways for the host to refuse, a folder in place of the file and a file in place of the
// folder, and then an absolute name, which must not be joined to the work folder.
TEST_F(SymbolExportTest, SaveTextFileReportsHostFailure) {
  ASSERT_TRUE(platform::CreateFolders(dir.Path() + "/blocked"));
  EXPECT_THROW(SaveTextFile(ctx.WriterEnv, "blocked", "x\r\n"), THostIoError);
  std::ofstream(dir.Path() + "/plain") << "x";
  EXPECT_THROW(SaveTextFile(ctx.WriterEnv, "plain/out.sym", "x"), THostIoError);  // folder part is a file
  SaveTextFile(ctx.WriterEnv, dir.Path() + "/abs.sym", "a\r\n");                  // absolute names stay as they are
  EXPECT_EQ(test::ReadFile(dir.Path() + "/abs.sym"), "a\r\n");
}

// Each line gets its own CR LF, the last one included, so an empty line in the middle shows as two
// in a row. The width given to HexText is a minimum: 0x123 with width 2 keeps its three digits.
TEST(SymbolExportText, JoinAndHex) {
  EXPECT_EQ(JoinTextLines({}), "");
  EXPECT_EQ(JoinTextLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(HexText(0xab, 4), "00AB");
  EXPECT_EQ(HexText(0xFFFFFFFF, 4), "FFFFFFFF");
  EXPECT_EQ(HexText(0x123, 2), "123");
}

}  // namespace
}  // namespace tevo
