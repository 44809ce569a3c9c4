// Lexer items: the kinds, texts and values of numbers, strings and operators,
// the warnings and their final-pass rule, escapes under their option, the
// parsing helpers, descriptions, and scanning of hostile bytes.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "harness/Context.h"
#include "harness/Runner.h"
#include "lexer/Parser.h"

namespace tevo {
namespace {

// Drives the lexer over small source texts and compares what it hands out as readable strings.
// Load starts a fresh pass over a text; LineItems and AllItems call it, then take items and join
// their descriptions with " | ". Tests that change lexer settings, such as the radix or skipping,
// do so after Load, because a new pass resets the lexer. Warnings collect in out and errors in
// err, and only out is emptied by Load.
class LexerTest : public ::testing::Test {
 protected:
  // The file must exist before LoadSource reads it, and Clear drops the previous source so that
  // one test can load many texts. Restart comes after the pass has begun, when the scan can start
  // at the new text. Emptying out last leaves only the warnings of the scan that follows.
  void Load(const std::string& text) {
    dir.Write("main.asm", text);
    lex.Keywords.Build();
    ctx.Files.Clear();
    ctx.Files.LoadSource("main.asm");
    ctx.Files.BeginPass();
    ctx.BeginPass();
    lex.BeginPass(0);
    lex.Restart();
    out.str("");
  }

  // Texts are shown with control and high bytes as \xNN.
  static std::string Visible(const std::string& s) {
    std::string r;
    char buf[8];
    // The loop variable must be unsigned: as a negative char, 0x9C would be widened with sign bits
    // and print as a long run of F digits instead of \x9C.
    for (unsigned char c : s) {
      if (c < 32 || c >= 127) {
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        r += buf;
      } else {
        r += static_cast<char>(c);
      }
    }
    return r;
  }

  std::string Describe() const {
    switch (lex.Item) {
      case I_Integer: return "Int " + Visible(lex.ITxt) + "=" + std::to_string(lex.INumVal);
      // Floats need their own case because ItemDescription has no text for them, as the
      // Descriptions test shows. Integers show both text and value, so a wrong value cannot hide
      // behind the right spelling.
      case I_Float: {
        std::ostringstream s;
        s << "Float " << lex.ITxt << "=" << static_cast<double>(lex.IFloatVal);
        return s.str();
      }
      case I_String: return "Str " + Visible(lex.ITxt);
      default: return lex.ItemDescription();
    }
  }

  // The items of the first line, up to its end.
  std::string LineItems(const std::string& line) {
    // Each call loads afresh, so a bracket or radix left open by one case cannot reach the next.
    // The guard ends the loop even if the lexer never hands out an end.
    Load(line + "\n");
    std::string r;
    for (int guard = 0; guard < 100; ++guard) {
      lex.Take();
      if (lex.Item == I_EOL || lex.Item == I_Null) break;
      if (!r.empty()) r += " | ";
      r += Describe();
    }
    return r;
  }

  // Every item to the end of the source.
  std::string AllItems(const std::string& text) {
    // Unlike LineItems, this keeps the EOL and Null items, so tests can see how line ends are
    // merged.
    Load(text);
    std::string r;
    for (int guard = 0; guard < 1000; ++guard) {
      lex.Take();
      if (!r.empty()) r += " | ";
      r += Describe();
      if (lex.Item == I_Null) break;
    }
    return r;
  }

  // The order of these members matters: ctx takes references to the streams and the folder's path,
  // and lex takes parts of ctx. Members are built from top to bottom and destroyed in reverse, so
  // what lex uses outlives it.
  std::ostringstream out, err;
  test::TTempDir dir;
  TAssembler ctx{out, err, dir.Path()};
  TLexer lex{ctx.Msg, ctx.Pass, ctx.Files, ctx.Machine, ctx.Watch};
};

struct TItemCase {
  const char* Source;
  const char* Items;
};

TEST_F(LexerTest, ItemsKindsTextsAndValues) {
  // In hexadecimal and binary numbers "_" only separates digits, but in a decimal number it counts
  // as a zero digit: $1_0 is 16, while 1_0 is 100 and 1_000 is 10000. The letters x and z also
  // stand for zero, so %1x1z is binary 1010, which is 10.
  const TItemCase cases[] = {
      // Keywords, identifiers, case.
      {"ld a,b", "Token {ld} | Token {a} | Char {,} | Token {b}"},
      {"LD A,B", "Token {LD} | Token {A} | Char {,} | Token {B}"},
      {"Ld", "Ident {Ld}"},
      {"ex af,af'", "Token {ex} | Token {af} | Char {,} | Token {af'}"},
      {"EX AF,AF'", "Token {EX} | Token {AF} | Char {,} | Token {AF'}"},
      {"a%b loop$ _x1", "Ident {a%b} | Ident {loop$} | Ident {_x1}"},
      {"begin", "Ident {begin}"},
      // Hexadecimal.
      {"$FF,#FF,0xFF,0FFh,0FFH", "Int $FF=255 | Char {,} | Int #FF=255 | Char {,} | Int 0xFF=255 | Char {,} | "
       "Int 0FF=255 | Char {,} | Int 0FF=255"},
      {"$12 34,", "Int $12 34=4660 | Char {,}"},
      {"$ff", "Int $ff=255"},
      {"$ +", "Char {$} | Char {+}"},
      {"$ 12", "Int $ 12=18"},
      {"$1_0", "Int $1_0=16"},
      {"0x", "Int 0=0 | Ident {x}"},
      {"0xg", "Int 0=0 | Ident {xg}"},
      {"12_34h", "Int 12_34=4660"},
      {"1Xh", "Int 1X=16"},
      {"9abch 1FFFFFFFFh 0cH", "Int 9ABC=39612 | Int 1FFFFFFFF=-1 | Int 0C=12"},
      // Binary.
      {"%1010_0101", "Int %1010_0101=165"},
      {"%10100101b", "Int %10100101b=165"},
      {"%101b", "Int %101b=5"},
      {"%1x1z", "Int %1x1z=10"},
      {"% 3", "Char {%} | Int 3=3"},
      {"%2", "Char {%} | Int 2=2"},
      {"101b", "Int 101B=5"},
      {"12b", "Unknown {12B}"},
      // Octal.
      {"17q 17o 17Q", "Int 17=15 | Int 17=15 | Int 17=15"},
      {"18q", "Unknown {18}"},
      {"018", "Unknown {018}"},
      {"010", "Int 010=8"},
      {"007", "Int 007=7"},
      // Decimal and floats.
      {"1_000", "Int 1_000=10000"},
      {"1_0 1x 1z", "Int 1_0=100 | Int 1X=10 | Int 1Z=10"},
      {"4294967297", "Int 4294967297=1"},
      {"1.5", "Float 1.5=1.5"},
      {"1.5E-3", "Float 1.5E-3=0.0015"},
      {"2.5e+3", "Float 2.5e=2.5 | Char {+} | Int 3=3"},
      {"1..5", "Int 1=1 | Char {..} | Int 5=5"},
      {"1E5", "Unknown {1E5}"},
      {"1a.5", "Unknown {1A} | Char {.} | Int 5=5"},
      // Roman numerals.
      {"0r12", "Int 0=0 | Ident {r12}"},
      {"0rXIV", "Int XIV=14"},
      {"0rmcmxciv", "Int mcmxciv=1994"},
      {"0RIIII", "Int IIII=4"},
      // Character constants and strings.
      {"'AB'", "Int 'AB=16706"},
      {"'A'", "Int 'A=65"},
      {"''", "Int '=0"},
      {"''''", "Int ''=39"},
      {"'ABCDE'", "Int 'ABCDE=1111704645"},
      {"\"ab\"\"c\"", "Str ab\"c"},
      {"\"\"", "Str "},
      {"@\"a\\nb\"", "Str a\\nb"},
      {"@'it''s'", "Str it's"},
      {"@x", "Char {@} | Ident {x}"},
      // Operators.
      {"<= <> >= && << >> */ != .. == := :: || ^^",
       "Char {<=} | Char {<>} | Char {>=} | Char {&&} | Char {<<} | Char {>>} | Char {*/} | Char {!=} | "
       "Char {..} | Char {==} | Char {:=} | Char {::} | Char {||} | Char {^^}"},
      {"< = > & * ! . : | ^ ( ) + - ~ ?",
       "Char {<} | Char {=} | Char {>} | Char {&} | Char {*} | Char {!} | Char {.} | Char {:} | Char {|} | "
       "Char {^} | Char {(} | Char {)} | Char {+} | Char {-} | Char {~} | Char {?}"},
      {"/* / */", "Char {/*} | Char {/} | Char {*/}"},
      {"x // b", "Ident {x}"},
      {"x ; b", "Ident {x}"},
      {"\\", "Char {\\}"},
      // #define and a stray #.
      {"#define x", "Token {#define} | Ident {x}"},
      {"#DEFINE\tx", "Token {#define} | Ident {x}"},
      {"#definex", "Int #def=3567 | Ident {inex}"},
      {"#define", "Int #def=3567 | Ident {ine}"},
      {"#", "Unknown {#}"},
      {"#g", "Unknown {#} | Ident {g}"},
      // The function-language brackets are never handed out.
      {"]] x", "Ident {x}"},
      {"[[ begin ]] begin", "Token {begin} | Ident {begin}"},
  };
  // Values keep their low 32 bits: 4294967297 gives 1, and 'ABCDE' keeps only its last four
  // characters, $42434445. A shorter constant packs its first character highest, so 'AB' is $41 *
  // 256 + $42 = 16706. The source is printed on failure to tell the cases apart.
  for (const TItemCase& c : cases) EXPECT_EQ(LineItems(c.Source), c.Items) << c.Source;
}

// Both spellings of af' must give the same token value, although the item text keeps the case of
// the source.
TEST_F(LexerTest, KeywordValues) {
  Load("ld af' AF' Ld\n");
  lex.Take();
  EXPECT_EQ(lex.ITokVal, tLD);
  lex.Take();
  EXPECT_EQ(lex.ITokVal, tAFPRIME);
  lex.Take();
  EXPECT_EQ(lex.ITokVal, tAFPRIME);
  Load("#define\n");
  lex.Take();
  // With nothing after it on the line, "#define" is not the keyword: "#" starts a hexadecimal
  // number, and d, e and f are its digits.
  EXPECT_EQ(lex.Item, I_Integer);
  Load("#define x\n");
  lex.Take();
  EXPECT_EQ(lex.ITokVal, tHASHDEFINE);
}

TEST_F(LexerTest, LinesCommentsAndEndOfSource) {
  // A comment gives an end of line of its own, and the line ends after it merge into one more, so
  // three line ends yield two EOL items here.
  EXPECT_EQ(AllItems("x ; c\n\n\ny\n"), "Ident {x} | EOL | EOL | Ident {y} | EOL | Null");
  EXPECT_EQ(AllItems(""), "Null");
  // A last line without a line end still gives its EOL before Null, so a statement can rely on
  // being closed.
  EXPECT_EQ(AllItems("x"), "Ident {x} | EOL | Null");
  Load("a\n\n\nb c\n");
  lex.Take();
  EXPECT_EQ(lex.ILine, 1);
  lex.Take();
  // The three line ends after "a" come out as a single EOL, so the third Take already returns "b",
  // with ILine counting the blank lines.
  lex.Take();
  EXPECT_EQ(lex.ITxt, "b");
  EXPECT_EQ(lex.ILine, 4);
  lex.Take();
  EXPECT_EQ(lex.LastLPos, 2);  // where the scan began, before the blank
}

// Blank runs of every length up to past two words, with tabs at every place
// in them, before, between and after items: each item starts where the
// characters say, and a line that is only blanks gives no item.
TEST_F(LexerTest, BlankRunsWithTabsAnywhere) {
  for (int len = 1; len <= 19; ++len) {
    // The value -1 stands for a run of spaces without a tab; the other values put the single tab
    // at each place in turn.
    for (int tab = -1; tab < len; ++tab) {
      std::string blanks(static_cast<size_t>(len), ' ');
      if (tab >= 0) blanks[static_cast<size_t>(tab)] = '\t';
      SCOPED_TRACE("len " + std::to_string(len) + " tab " + std::to_string(tab));
      EXPECT_EQ(LineItems(blanks + "ld" + blanks + "a" + blanks + "," + blanks + "b" + blanks),
                "Token {ld} | Token {a} | Char {,} | Token {b}");
      Load(blanks + "x");
      lex.Take();
      EXPECT_EQ(lex.LastLPos, 1);
      // Columns count from 1: with three blanks the "x" is in column 4 and LPos is 5, while
      // LastLPos stays at column 1, where the scan began.
      EXPECT_EQ(lex.LPos, len + 2);  // just after the "x"
      EXPECT_EQ(AllItems(blanks + "\n" + blanks + "\t\t" + blanks), "EOL | Null");
    }
  }
  EXPECT_EQ(LineItems(std::string(9, '\t') + "x" + std::string(17, '\t') + "y"), "Ident {x} | Ident {y}");
}

TEST_F(LexerTest, LeadingZeroWarningsOnlyInTheFinalPassAndWhenEnabled) {
  const std::string expected =
      "main.asm:    1  : warning: The leading-zero in \"010\" means it's an octal number...\n"
      "main.asm:    0  : warning: To avoid this warning add an O (oh) or \"Q\" so I know it's deliberate -> 10Q "
      "for example\n";
  ctx.Pass.StatementLine = 1;
  ctx.Pass.bFinalPass = false;
  LineItems("010");
  EXPECT_EQ(out.str(), "");
  ctx.Pass.bFinalPass = true;
  LineItems("010");
  EXPECT_EQ(out.str(), expected);
  // These numbers have the same value in octal and in decimal, so they give no warning even in the
  // final pass.
  LineItems("007 0 00");
  EXPECT_EQ(out.str(), "");
  int32_t off = 0, on = 1;
  // The first cell controls escapes and the second the leading-zero warning. The lexer keeps the
  // addresses and reads the cells while scanning, so these locals must live as long as it uses
  // them.
  lex.SetOptionCells(&on, &off);
  LineItems("010");
  EXPECT_EQ(out.str(), "");
  // Without cells the warning is on again, as at the start of the test, so the silence below comes
  // from bSkipping alone. The value is still worked out: 010 gives 8.
  lex.SetOptionCells(nullptr, nullptr);
  Load("010\n");
  lex.bSkipping = true;
  lex.Take();
  EXPECT_EQ(lex.INumVal, 8);
  EXPECT_EQ(out.str(), "");
}

// The suffixes b, w and l call for exactly 8, 16 and 32 binary digits, and both too few and too
// many give a warning. Separators and blanks are not counted, and a number without a suffix has no
// expected size.
TEST_F(LexerTest, BinarySizeWarnings) {
  ctx.Pass.bFinalPass = true;
  struct TCase {
    const char* Source;
    const char* Warning;
  };
  const TCase cases[] = {
      {"%101b", "main.asm:    1  : warning: The binary byte value \"%101b\" doesn't contain 8 bits\n"},
      {"%10100101b", ""},
      {"%100000001b", "main.asm:    1  : warning: The binary byte value \"%100000001b\" doesn't contain 8 bits\n"},
      {"%1W", "main.asm:    1  : warning: The binary word value \"%1W\" doesn't contain 16 bits\n"},
      {"%1111_0000 1111_0000w", ""},
      {"%1l", "main.asm:    1  : warning: The binary long value \"%1l\" doesn't contain 32 bits\n"},
      {"%101", ""},
  };
  for (const TCase& c : cases) {
    LineItems(c.Source);
    // The comparison can be exact because Load empties out before every case.
    EXPECT_EQ(out.str(), c.Warning) << c.Source;
  }
  ctx.Pass.bFinalPass = false;
  LineItems("%101b");
  EXPECT_EQ(out.str(), "");
}

// An escape reads its digits on past one byte and keeps the low eight bits: \1234 is octal for
// $29C and gives $9C, and \X4142 gives $42. A \x without digits gives a zero byte, and an unknown
// escape gives the character itself.
TEST_F(LexerTest, EscapesFollowTheOption) {
  const TItemCase on[] = {
      {"\"a\\nb\"", "Str a\\x0Ab"},
      {"\"\\a\\B\\e\\f\\n\\r\\t\\v\\z\"", "Str \\x07\\x08\\x1B\\x0C\\x0A\\x0D\\x09\\x0B\\x00"},
      {"\"\\x41\\x\\X4142\"", "Str A\\x00B"},
      {"\"\\101\\7\\0\\1234\"", "Str A\\x07\\x00\\x9C"},
      {"\"\\q\\\\\"", "Str q\\"},
      {"\"say \\\"hi\\\"\" x", "Str say \"hi\" | Ident {x}"},
      {"\"abc\\\"", "Str abc"},
      {"'\\n'", "Int '\\x0A=10"},
      {"'\\''", "Int ''=39"},
      {"'\\'' x", "Int ''=39 | Ident {x}"},
      {"@\"\\n\"", "Str \\n"},
  };
  for (const TItemCase& c : on) EXPECT_EQ(LineItems(c.Source), c.Items) << c.Source;
  // With escapes off the backslash is an ordinary character. It no longer hides a quote, and '\n'
  // becomes a two-character constant: $5C * 256 + $6E = 23662.
  int32_t off = 0, warn = 1;
  lex.SetOptionCells(&off, &warn);
  const TItemCase offCases[] = {
      {"\"a\\nb\"", "Str a\\nb"},
      {"\"a\\\" x", "Str a\\ | Ident {x}"},
      {"'\\n'", "Int '\\n=23662"},
  };
  for (const TItemCase& c : offCases) EXPECT_EQ(LineItems(c.Source), c.Items) << c.Source;
  off = 1;  // the cell is read at every item
  EXPECT_EQ(LineItems("\"a\\nb\""), "Str a\\x0Ab");
}

TEST_F(LexerTest, UnterminatedConstantsAreIllegalStrings) {
  ctx.Pass.bPostLoop = true;
  ctx.Pass.PassNumber = 2;
  for (const char* src : {"db \"abc", "ld a,'x", "db @\"x", "db @'x", "'", "\""}) {
    // Load leaves err alone, so it is emptied here; otherwise the messages of earlier sources
    // would add up and the exact comparison below would fail.
    err.str("");
    Load(std::string(src) + "\nnxt\n");
    ctx.Pass.StatementLine = 1;
    std::string items;
    for (int i = 0; i < 10; ++i) {
      lex.Take();
      if (lex.Item == I_Null) break;
      items += Describe() + " | ";
    }
    EXPECT_EQ(err.str(), "main.asm:    1  : error: Illegal String\n") << src;
    // The count is 1 for every source, not a running total, because Load begins a new pass.
    EXPECT_EQ(ctx.Pass.ErrorCount, 1) << src;
    // The faulty item is dropped with the rest of its statement.
    EXPECT_NE(items.find("EOL | Ident {nxt} | EOL | "), std::string::npos) << items;
    EXPECT_EQ(items.find("Str"), std::string::npos) << items;
  }
}

// Only a number with a leading zero is read in the chosen radix: in radix 16, 0FF is 255 while 17
// stays 17. Reading stops at the first character that is no digit of the radix, so in radix 2 the
// text 0102 splits into 010 and 2.
TEST_F(LexerTest, RadixReaderAfterSetRadix) {
  const struct {
    int32_t Radix;
    const char* Source;
    const char* Items;
  } cases[] = {
      {16, "0FF FF 12h 101b 1.5 17 1.", "Int 0FF=255 | Ident {FF} | Int 12=18 | Int 101B=5 | Float 1.5=1.5 | Int 17=17 | "
                                     "Int 1=1 | Char {.}"},
      {2, "0101 0102", "Int 0101=5 | Int 010=2 | Int 2=2"},
      {0, "012 1_0", "Int 012=12 | Int 1=1 | Ident {_0}"},
      {36, "0z", "Int 0z=35"},
      {-3, "07", "Int 0=0 | Int 7=7"},
  };
  for (const auto& c : cases) {
    Load(std::string(c.Source) + "\n");
    // The radix must be set after Load, since starting a pass ends the radix mode.
    lex.SetRadix(c.Radix);
    std::string r;
    for (lex.Take(); lex.Item != I_EOL; lex.Take()) {
      if (!r.empty()) r += " | ";
      r += Describe();
    }
    EXPECT_EQ(r, c.Items) << c.Radix << " " << c.Source;
  }
  EXPECT_EQ(LineItems("010 1_0"), "Int 010=8 | Int 1_0=100");  // the radix mode ends with the pass
}

TEST_F(LexerTest, Descriptions) {
  struct TCase {
    const char* Source;
    const char* Description;
  };
  const TCase cases[] = {
      {"ld", "Token {ld}"},       {"abc", "Ident {abc}"},  {"<=", "Char {<=}"},  {"$1F", "Integer {$1F}"},
      {"\"hi\"", "String \"hi\""}, {"1E5", "Unknown {1E5}"}, {"1.5", "WTF ?"},
  };
  for (const TCase& c : cases) {
    Load(std::string(c.Source) + "\n");
    // Peek makes the item current without consuming it, which is enough for ItemDescription.
    lex.Peek();
    EXPECT_EQ(lex.ItemDescription(), c.Description) << c.Source;
  }
  EXPECT_EQ(TLexer::DescribeItem(I_Null, ""), "Null");
  EXPECT_EQ(TLexer::DescribeItem(I_EOL, ""), "EOL");
  Load("ld a,b\n");
  lex.Take();
  lex.Peek();
  TLexPos pos;
  lex.SavePos(pos);
  // The description holds the item, whether it is still pending, and the rest of the line. Peek
  // leaves the item pending, so the flag is true; taking it turns the flag false but does not move
  // the scan position, so the rest stays ",b".
  EXPECT_EQ(TLexer::DescribePos(pos), "Token {a} true [,b]");
  lex.Take();
  lex.SavePos(pos);
  EXPECT_EQ(TLexer::DescribePos(pos), "Token {a} false [,b]");
  // A position past the end of the line must give an empty rest instead of reading outside the
  // text.
  pos.LPos = 99;
  EXPECT_EQ(TLexer::DescribePos(pos), "Token {a} false []");
}

// The Is helpers look at the next item and leave it pending. The Opt helpers consume it only on a
// match, so a false result costs nothing, and the Expect helpers consume it and report an error if
// it is wrong. The sequence below depends on this: each failed question leaves the item for the
// next line.
TEST_F(LexerTest, ParsingHelpers) {
  Load("x , ( ) .. := = : y\n\n\n  { begin [[ begin ]] } end else until z\n");
  lex.Take();
  EXPECT_TRUE(lex.IsComma());
  EXPECT_FALSE(lex.OptOpenParen());
  EXPECT_TRUE(lex.ExpectComma());
  EXPECT_TRUE(lex.OptOpenParen());
  EXPECT_FALSE(lex.OptComma());
  EXPECT_TRUE(lex.OptCloseParen());
  EXPECT_TRUE(lex.IsRange());
  EXPECT_TRUE(lex.ExpectRange());
  EXPECT_TRUE(lex.IsAssignment());
  lex.Take();
  EXPECT_TRUE(lex.IsAssignment());
  lex.Take();
  // A colon ends a statement just as an end of line does, so both questions are true for the same
  // pending item.
  EXPECT_TRUE(lex.IsColon());
  EXPECT_TRUE(lex.IsEndOfStatement());
  EXPECT_TRUE(lex.ExpectColon());
  EXPECT_FALSE(lex.IsEndOfStatement());
  EXPECT_TRUE(lex.IsIdentifier());
  lex.Take();
  EXPECT_TRUE(lex.IsEndOfStatement());
  EXPECT_TRUE(lex.IsBegin());  // over the blank lines to "{"
  // IsBegin passes over line ends to find its item, so the statement line has to move along with
  // it, or later messages would name the line before the gap.
  EXPECT_EQ(ctx.Pass.StatementLine, 4);
  EXPECT_TRUE(lex.TakeBegin());
  EXPECT_FALSE(lex.IsBegin());  // BEGIN is reserved only in function blocks
  lex.Take();
  EXPECT_TRUE(lex.TakeBegin());  // inside [[ ]]
  EXPECT_TRUE(lex.IsEnd());
  lex.Take();
  EXPECT_TRUE(lex.IsEnd());
  lex.Take();
  EXPECT_TRUE(lex.IsElse());
  lex.Take();
  EXPECT_TRUE(lex.IsUntil());
  lex.Take();
  EXPECT_FALSE(lex.IsEndOfSource());
  lex.Take();
  lex.Take();
  EXPECT_TRUE(lex.IsEndOfSource());
  // The failed Is and Opt questions above must not have counted as errors.
  EXPECT_EQ(ctx.Pass.ErrorCount, 0);
}

TEST_F(LexerTest, ExpectedCharacterMissingIsSyntaxErrorAndSkips) {
  Load("a b c d\nnxt\n");
  ctx.Pass.StatementLine = 1;
  lex.Take();
  // The helper takes "b" as the faulty item and the error skips "c d", leaving the end of the line
  // pending for the caller.
  EXPECT_FALSE(lex.ExpectComma());
  EXPECT_EQ(ctx.Pass.ErrorCount, 1);
  lex.Peek();
  EXPECT_EQ(lex.Item, I_EOL);
  lex.Take();
  lex.Take();
  EXPECT_EQ(lex.ITxt, "nxt");
  // An end of line that was taken as the faulty item is not skipped past.
  Load("a\nnxt\n");
  ctx.Pass.StatementLine = 5;
  lex.Take();
  // Here the faulty item is the end of the line itself. Skipping on from it would lose the whole
  // next line, so "nxt" must be the very next item.
  EXPECT_FALSE(lex.ExpectComma());
  EXPECT_EQ(ctx.Pass.ErrorCount, 1);
  lex.Take();
  EXPECT_EQ(lex.ITxt, "nxt");
}

TEST_F(LexerTest, HostileBytesScanToTheEnd) {
  std::string hostile;
  // The explicit length keeps the zero byte and the "b" after it; a plain literal would end at the
  // zero.
  hostile += std::string("a\0b", 3) + "\n";
  for (int c = 0x80; c <= 0xFF; ++c) hostile += static_cast<char>(c);
  hostile += "\n'\n\"\n@\"\n@'\nab'\n$\n#\n%\n0x\n0r\n1.\n1.e\n\\\n[[\n]]\n]]]]\n";
  hostile += std::string(100000, 'a') + "\n";
  hostile += std::string(100000, '9') + "\n";
  hostile += std::string(100000, '"') + "\n";
  hostile += '%';
  hostile.append(100000, '1').append("b\n\"");
  hostile.append(100000, '\\').append("\n");
  // A fixed seed makes the random lines the same in every run, so a failure can be repeated.
  std::mt19937 rng(3);
  for (int i = 0; i < 300; ++i) {
    std::string line(rng() % 60, '\0');
    for (char& c : line) c = static_cast<char>(rng() % 256);
    for (char& c : line)
      if (c == '\n' || c == '\r') c = ' ';
    hostile += line + "\n";
  }
  Load(hostile);
  int items = 0;
  do {
    lex.Take();
    // The limit turns a lexer that stops advancing into a failed check on I_Null instead of a test
    // that never ends.
    ++items;
  } while (lex.Item != I_Null && items < 1000000);
  EXPECT_EQ(lex.Item, I_Null);
  // The same bytes with escapes off and in radix mode.
  int32_t off = 0;
  lex.SetOptionCells(&off, &off);
  Load(hostile);
  lex.SetRadix(36);
  items = 0;
  do {
    lex.Take();
    ++items;
  } while (lex.Item != I_Null && items < 1000000);
  EXPECT_EQ(lex.Item, I_Null);
}

TEST_F(LexerTest, LongLineScansInLinearTime) {
  std::string line;
  for (int i = 0; i < 25000; ++i) line += "a,b ";
  Load(line + "\n");
  int items = 0;
  do {
    lex.Take();
    ++items;
  } while (lex.Item != I_EOL);
  // Each of the 25000 groups gives three items, "a", the comma and "b", which makes 75000, and the
  // end of the line is one more.
  EXPECT_EQ(items, 75001);
}

// The hash kept from the scan is the symbol table's hash of the item text, for
// short and long names; items that are not identifiers have none, nor does an
// identifier brought back by a rewind.
TEST_F(LexerTest, IdentifierHashMatchesItsText) {
  // Every length the hash is worked out for in pieces of eight and the rest,
  // up to the longest that takes the shortcut and past it.
  std::string names;
  for (int n = 1; n <= 70; ++n) {
    std::string name;
    // The first character shifts with the length, so the names differ in more than size. Length 1
    // starts with "_" and length 2 with "Z", but length 3 starts with "9" and is therefore scanned
    // as a number first.
    for (int i = 0; i < n; ++i) name += "q_Z9a"[(n + i) % 5];
    names += name + " ";
  }
  const std::string longName(70, 'q');
  Load("abc ld _x9 " + names + longName + " 12 abc\n");
  int idents = 0;
  for (int guard = 0; guard < 100; ++guard) {
    lex.Take();
    // The hash belongs to the pending item, so each round takes the old item and peeks the next
    // one before asking. The very first "abc" is consumed unchecked.
    lex.Peek();
    if (lex.Item == I_EOL || lex.Item == I_Null) break;
    uint32_t h = 0;
    const bool has = lex.IdentHash(h);
    EXPECT_EQ(has, lex.Item == I_Ident) << lex.ITxt;
    if (has) {
      ++idents;
      EXPECT_EQ(h, NameHash(lex.ITxt)) << lex.ITxt;
    }
  }
  EXPECT_GE(idents, 70);  // the names (a few are keywords), the long one and the short ones
  Load("first second\n");
  lex.Peek();
  TLexMark mark;
  lex.Mark(mark);
  lex.Take();
  lex.Peek();
  lex.Rewind(mark);
  uint32_t h = 0;
  EXPECT_EQ(lex.ITxt, "first");
  // After the rewind the hash scanned last is that of "second". Handing it out with the text
  // "first" would look up the wrong symbol, so the lexer may report no hash or the right one, but
  // not the stale one.
  if (lex.IdentHash(h)) {
    EXPECT_EQ(h, NameHash(lex.ITxt));
  }
}

}  // namespace
}  // namespace tevo
