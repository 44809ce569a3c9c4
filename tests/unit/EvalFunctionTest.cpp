// Built-in functions: every form of the table with its argument rules,
// results and messages, the key table, Morse, Roman numerals, bit patterns,
// screen addresses, memory sums, the value stack and the random generator.
#include <gtest/gtest.h>

#include "expr/TextFunctions.h"
#include "unit/EvalFixture.h"

namespace tevo {
namespace {

using test::TEvalFixture;

// One row of a table. Expected is the whole text from Calc, so a row without " !" also demands
// that no error was reported.
struct TCase {
  const char* Text;
  const char* Expected;  // value and " !" first error, as TEvalFixture::Calc gives them
};

class EvalFunctionTest : public ::testing::Test, public TEvalFixture {
 protected:
  // Calc runs each row in its default pass 2, because errors print only after pass 1. EXPECT_EQ
  // lets the loop go on after a mismatch, and the streamed text names the row that differed.
  void Check(const TCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(cases[i].Expected, Calc(cases[i].Text)) << cases[i].Text;
  }
};

// ROUND takes halves to the even neighbour (2.5 gives 2, 3.5 gives 4) and keeps the low 32 bits,
// so 4294967297.0 (2^32 + 1) gives 1. INT and FRAC cut toward zero and stay floats. Arguments
// outside a function's domain, as in SQRT(-1), give integer 0 without a message, while a wrong
// type or a missing bracket is a syntax error.
TEST_F(EvalFunctionTest, NumericFunctions) {
  static const TCase kCases[] = {
      {"ABS(-5)", "5"},
      {"ABS(-2147483648)", "-2147483648"},
      {"ABS(-1.5)", "f:1.5"},
      {"ABS", "0"},
      {"ABS + 1", "1"},
      {"ROUND(2.5)", "2"},
      {"ROUND(3.5)", "4"},
      {"ROUND(-2.5)", "-2"},
      {"ROUND(7)", "7"},
      {"ROUND(4294967297.0)", "1"},
      {"ROUND(1.0E30)", "0"},
      {"FLT(3)", "f:3"},
      {"INT(-2.7)", "f:-2"},
      {"FRAC(-2.75)", "f:-0.75"},
      {"ABS(\"a\")", "0 !Syntax Error"},
      {"SQRT(-1)", "0"},
      {"LN(0)", "0"},
      {"EXP(100000)", "0"},
      {"SQRT(16)", "f:4"},
      {"LOG(1000)", "f:3"},
      {"LN(1)", "f:0"},
      {"EXP(0)", "f:1"},
      {"SIN(0) + COS(0)", "f:1"},
      {"ATAN(1) * 4 > 3.14159", "1"},
      {"ASIN(2)", "0"},
      {"SQRT 4", "0 !Syntax Error"},
      {"SQRT(\"x\")", "0 !Syntax Error"},
      {"SQRT(4", "0 !Syntax Error"},
  };
  Check(kCases, std::size(kCases));
}

// Without brackets the argument reaches to the end of the expression; with them it ends at the
// closing bracket. LOW $12FF + 1 is the low byte of $1300, so 0, but LOW ($12FF) + 1 is $FF + 1 =
// 256.
TEST_F(EvalFunctionTest, ByteAndWordFunctionsTakeAWholeExpression) {
  static const TCase kCases[] = {
      {"LOW $1234 + 1", "53"},   {"LOW ($1234) + 1", "53"}, {"LOW ($12FF) + 1", "256"},
      {"LOW $12FF + 1", "0"},    {"HIGH -1", "255"},        {"HIGH $1234", "18"},
      {"WORD -1", "65535"},      {"LOW \"A\"", "65"},       {"HIGH 2.5 * 256", "2"},
      {"LOW \"AB\"", "0 !Syntax Error"},
  };
  Check(kCases, std::size(kCases));
}

// CHR keeps the low byte (321 - 256 = 65, "A"). TOHEX pads to two digits unless a width is given.
// In MORSE a space adds two blanks to the one that ends each sign, and a character without a code
// is dropped. The doubled quotes in the ROMAN(100001) row are the message's own plus the pair that
// Show adds.
TEST_F(EvalFunctionTest, StringFunctions) {
  static const TCase kCases[] = {
      {"LENGTH(\"abc\")", "3"},
      {"LENGTH(\"\")", "0"},
      {"LENGTH(5)", "0 !Syntax Error"},
      {"ORD(\"AB\")", "65"},
      {"ORD(\"\")", "0"},
      {"ORD(CHR(233))", "233"},  // a byte above 127 is not sign-extended
      {"CHR(321)", "\"A\""},
      {"CHR(65) + CHR(66)", "\"AB\""},
      {"TOSTR(-12)", "\"-12\""},
      {"TOHEX(255)", "\"FF\""},
      {"TOHEX(5)", "\"05\""},
      {"TOHEX(10, 4)", "\"000A\""},
      {"TOHEX(-1)", "\"FFFFFFFF\""},
      {"TOHEX($1234, 0)", "\"1234\""},
      {"TOHEX(1, -5)", "\"1\""},
      {"LOWERCASE(\"AbC1\")", "\"abc1\""},
      {"UPPERCASE(\"AbC1\")", "\"ABC1\""},
      {"TITLECASE(\"hello WORLD o'neil\")", "\"Hello World O'Neil\""},
      {"MORSE(\"SOS\")", "\"... --- ... \""},
      {"MORSE(\"a b\")", "\".-   -... \""},
      {"MORSE(12)", "\".---- ..--- \""},
      {"MORSE(\"?#\")", "\"..--.. \""},
      {"ROMAN(1994)", "\"MCMXCIV\""},
      {"ROMAN(0)", "\"nihil\""},
      {"ROMAN(-1)", "\"Ego operor non agnosco\""},
      {"ROMAN(100001)", "\"\"Romans they go houses?\"\""},
      {"ROMAN(4)", "\"IV\""},
      {"TOSTR(5) - \"5\"", "0"},
      {"TOHEX(255) - \"x\"", "\"FF\""},
      {"LENGTH", "0"},
  };
  Check(kCases, std::size(kCases));
  // These four checks use Eval, not Calc, to get at the bare string without the quotes Show adds.
  EXPECT_EQ(1000000u, Eval("TOHEX(1, 1000000)").Str.size());
  // 100000 is the largest number still converted, as 100000 / 1000 = 100 letters M; the table
  // shows 100001 getting the joke text instead.
  EXPECT_EQ(std::string(100, 'M'), Eval("ROMAN(100000)").Str);
  EXPECT_EQ("\"Romans they go houses?\"", Eval("ROMAN(2147483647)").Str);
  EXPECT_EQ("Ego operor non agnosco", Eval("ROMAN(-2147483648)").Str);
}

// DEF asks whether a name has a value, so "zero" counts and the merely declared "undef" does not.
// ENABLED also wants that value to be other than 0, 0.0 or an empty string. DEF takes just the
// name, so DEF one + 1 is 1 + 1.
TEST_F(EvalFunctionTest, DefinedAndEnabled) {
  auto setup = [&] {
    DefineAddr("one", 1);
    DefineAddr("zero", 0);
    DefineValue("empty", TExpRes::String(""));
    DefineValue("text", TExpRes::String("x"));
    DefineValue("fzero", TExpRes::FloatValue(0));
    ctx.Symbols.Declare("undef");
  };
  static const TCase kCases[] = {
      {"DEF one", "1"},          {"DEFINED zero", "1"},     {"DEF undef", "0"},
      {"DEF nosuch", "0"},       {"DEF(one)", "1"},         {"ENABLED one", "1"},
      {"ENABLED zero", "0"},     {"ENABLED empty", "0"},    {"ENABLED text", "1"},
      {"ENABLED fzero", "0"},    {"ENABLED nosuch", "0"},   {"DEF 5", "0 !Syntax Error"},
      {"DEF one + 1", "2"},
  };
  // Check passes no setup, so the loop is written out here; the symbols are defined anew after
  // each row's pass start.
  for (const TCase& c : kCases) EXPECT_EQ(c.Expected, Calc(c.Text, 3, setup)) << c.Text;
  // Asking about an unknown name must not count as an undefined reference.
  Calc("DEF nosuch", 3);
  EXPECT_EQ(0, ctx.Pass.UndefCount);
}

// Addresses of several keys are combined with AND and masks with OR: "AQ" gives $FDFE & $FBFE =
// $F9FE, and "[sym][shift]" gives 2 | 1 = 3. TEVOKEYBIT needs exactly one mask bit, so "AS" (1 | 2
// = 3) is refused. After an unknown key the result still holds the keys before it: "A[X" keeps
// mask 1, and 35 ("#") leaves the starting address $FFFE.
TEST_F(EvalFunctionTest, KeyTable) {
  static const TCase kCases[] = {
      {"TEVOKEYADDR(\"A\")", "65022"},        // $FDFE
      {"TEVOKEYADDR(\"AQ\")", "63998"},       // $F9FE
      {"TEVOKEYADDR(\"a\")", "65022"},
      {"TEVOKEYADDR(65)", "65022"},
      {"TEVOKEYMASK(\"[SYM]M\")", "6"},
      {"TEVOKEYMASK(\"[sym][shift]\")", "3"},
      {"TEVOKEYADDR(\"[ENTER]\")", "49150"},  // $BFFE
      {"TEVOKEYMASK(\" \")", "1"},
      {"TEVOKEYMASK(\"[SPACE]\")", "1"},
      {"TEVOKEYBIT(\"T\")", "4"},
      {"TEVOKEYBIT(\"6\")", "4"},
      {"TEVOKEYBIT(\"AS\")", "0 !Illegal String"},
      {"TEVOKEYBIT(\"\")", "0 !Illegal String"},
      {"TEVOKEYMASK(\"A[X\")", "1 !Illegal String"},
      {"TEVOKEYADDR(35)", "65534 !Illegal String"},
      {"TEVOKEYADDR(1.5)", "0 !Syntax Error"},
  };
  Check(kCases, std::size(kCases));
}

// For (8, 9) the address is 16384 + 256 (second pixel line of its cell) + 32 (second character
// row) + 1 (second column) = 16673. Limits are x 0 to 255 and y 0 to 191.
TEST_F(EvalFunctionTest, ScreenAddresses) {
  static const TCase kCases[] = {
      {"ZXPIXELADDR(0, 0)", "16384"},        {"ZXPIXELADDR(255, 191)", "22527"},
      {"ZXPIXELADDR(8, 9)", "16673"},        {"ZXATTRADDR(255, 191)", "23295"},
      {"ZXATTRADDR(0, 0)", "22528"},         {"ZXATTRADDR(256, 0)", "0 !Range Error"},
      {"ZXPIXELADDR(0, 192)", "0 !Range Error"}, {"ZXPIXELADDR(-1, 0)", "0 !Range Error"},
      {"ZXPIXELADDR(0)", "0 !Syntax Error"},
  };
  Check(kCases, std::size(kCases));
}

// BITMAP sets a bit for H or for a hex digit equal to the second argument, in either case.
// INVBITMAP collects L and the matching digit, then inverts all 32 bits: "..HH..11" with 1
// collects 3 and gives ~3 = -4. Lengths must be a multiple of 8, and bits pushed past bit 31 are
// lost, as the leading H of the long row shows. An unknown character leaves its bit clear and
// reports an error.
TEST_F(EvalFunctionTest, BitPatterns) {
  static const TCase kCases[] = {
      {"BITMAP(\"..HH..11\", 1)", "51"},
      {"INVBITMAP(\"..HH..11\", 1)", "-4"},
      {"BITMAP(\"hhhhhhhh\", 0)", "255"},
      {"BITMAP(\"AAAAAAAA\", 10)", "255"},
      {"BITMAP(\"aBaBaBaB\", 11)", "85"},
      {"BITMAP(\"H.......H.......\", 0)", "32896"},
      {"BITMAP(\"H\" + \"...............................\" + \"........\" + \"......HH\", 0)", "3"},
      {"BITMAP(\"HHH\", 0)", "0 !Bit mapping error"},
      {"INVBITMAP(\"HHH\", 0)", "-1 !Range Error"},
      {"BITMAP(\"H#HHHHHH\", 0)", "191 !Bit mapping error"},
      {"INVBITMAP(\"L#LLLLLL\", 0)", "-192 !Range Error"},
      {"BITMAP(\"\", 0)", "0 !Bit mapping error"},
      {"BITMAP(\"HHHHHHHH\")", "0 !Syntax Error"},
  };
  Check(kCases, std::size(kCases));
  // 72 is a multiple of 8, so this text is refused for being too long, not for an uneven length.
  const std::string longer(72, 'H');
  EXPECT_EQ("0 !Bit mapping error", Calc("BITMAP(\"" + longer + "\", 0)"));
}

TEST_F(EvalFunctionTest, PassAndRunValues) {
  EXPECT_EQ("3", Calc("TEVOPASS", 3));
  EXPECT_EQ("0", Calc("TEVOOUTPUTPASS", 3));
  // Load hands the current bFinalPass on to the next pass start, so the check that expects 0 has
  // to come before this one sets the flag.
  EXPECT_EQ("1", Calc("TEVOOUTPUTPASS", 3, [&] { ctx.Pass.bFinalPass = true; }));
  EXPECT_EQ("2", Calc("MULTIPASS", 3, [&] { ctx.MultipassIndex = 2; }));
}

// The seed is set in the setup step, after the pass start, so nothing there can disturb it. The
// first value must equal the generator's own first output, unscaled.
TEST_F(EvalFunctionTest, RandomNumbersRepeatForTheSameSeed) {
  auto seed = [&] { ctx.Random.Seed(12345); };
  const TExpRes a = Eval("TEVORAND", 2, seed);
  const TExpRes b = Eval("TEVORAND", 2, seed);
  EXPECT_EQ(a.Int, b.Int);
  MT19937 ref;
  ref.Seed(12345);
  EXPECT_EQ(ref.Next(), a.Int);
  // Two reads in one expression must draw two numbers; a value held for the line would give 0.
  EXPECT_NE(Eval("TEVORAND - TEVORAND", 2, seed).Int, 0);
}

// Load runs once, and the three evaluations move along the same line, with Take stepping over each
// comma. The third pop finds the stack empty and gives 0 with a message.
TEST_F(EvalFunctionTest, ValueStackPopsInReverseOrder) {
  Load("ZPOP, ZPOP, ZPOP", 2);
  ctx.Eval.PushValue(TExpRes::Integer(1));
  ctx.Eval.PushValue(TExpRes::String("two"));
  EXPECT_EQ("\"two\"", Show(ctx.Eval.EvalExpression()));
  ctx.Lexer.Take();
  EXPECT_EQ("1", Show(ctx.Eval.EvalExpression()));
  ctx.Lexer.Take();
  EXPECT_EQ("0", Show(ctx.Eval.EvalExpression()));
  EXPECT_EQ("Out of stack resource", ErrText());
}

TEST_F(EvalFunctionTest, MemoryFunctions) {
  // The flag must be set before BeginPass and the cells stored after it, or the clearing would
  // wipe them. The bytes add up to 16 + 243 + 1 = 260 and XOR to $E2 = 226.
  auto setup = [&] {
    ctx.Pass.bFinalPass = true;  // the image is cleared and mapped in a final pass
    ctx.Machine.BeginPass();
    ctx.Machine.StoreCell(0x8000, 0x10, false, 0, true);
    ctx.Machine.StoreCell(0x8001, 0xF3, false, 0, true);
    ctx.Machine.StoreCell(0x8002, 0x01, false, 0, true);
  };
  EXPECT_EQ("260", Calc("SUM_MEM($8000, 3)", 2, setup));
  EXPECT_EQ("226", Calc("XOR_MEM($8000, 3)", 2, setup));
  EXPECT_EQ("0", Calc("SUM_MEM($8000, 0)", 2, setup));
  EXPECT_EQ("0", Calc("SUM_MEM($8000, -5)", 2, setup));
  // On the 48K the view repeats every 64K but the tape-parameter area
  // does not: twice round the view and once through the area.
  auto withArea = [&] {
    setup();
    ctx.Machine.StoreCell(0x8800, 5, false, 0, true);
    ctx.Machine.StoreCell(0x238800, 7, false, 0, true);
  };
  EXPECT_EQ("532", Calc("SUM_MEM($230000, $20000)", 2, withArea));  // 2 x 260 + 5 + 7
  // The three base cells are met twice and cancel out, leaving 5 ^ 7 = 2.
  EXPECT_EQ("2", Calc("XOR_MEM($230000, $20000)", 2, withArea));
  EXPECT_EQ("1966080", Calc("TEVOROM(0)"));   // $1E0000
  EXPECT_EQ("2326528", Calc("TEVOROM(-2)"));  // $238000
  EXPECT_EQ("0", Calc("TEVOROM(7)"));
  EXPECT_EQ("0", Calc("TEVOPAGE(9)"));
  const std::string mmu = Calc("TEVOMMU(1)");
  // Only the start of the text is compared, so the wording of the message is left open.
  EXPECT_EQ(0u, mmu.find("270336"));  // $42000, with the machine's message
}

TEST_F(EvalFunctionTest, FileLength) {
  dir.Write("data.bin", std::string(37, 'x'));
  EXPECT_EQ("37", Calc("TEVOGETFILELENGTH(\"data.bin\")"));
  // A missing file gives -1 with no error message.
  EXPECT_EQ("-1", Calc("TEVOGETFILELENGTH(\"none.bin\")"));
}

TEST_F(EvalFunctionTest, OutputNexDataWithoutOutputs) {
  EXPECT_EQ("0 !File Not Found", Calc("OUTPUT_NEX_DATA(\"game.nex\")"));
  struct TOneNex : IExprOutputs {
    bool NexDataSize(const std::string& name, int32_t& size) override {
      size = 42;
      return name == "game.nex";
    }
  } outputs;
  ctx.Eval.SetOutputs(&outputs);
  EXPECT_EQ("42", Calc("OUTPUT_NEX_DATA(\"game.nex\")"));
  // The evaluator holds the address of a local object, so it is detached before that object goes
  // away.
  ctx.Eval.SetOutputs(nullptr);
}

TEST_F(EvalFunctionTest, ScopeStackAndUserFunctions) {
  struct TScopes : IExprScopes {
    int32_t ProcDepth() const override { return 2; }
    // The array is indexed unchecked, so entry must stay within 0 to ProcDepth(). One ^^ in an
    // expression asks for entry 2, each further pair for one less, and the fourth pair must be
    // refused before it gets here.
    std::string_view PreviousPrefix(int32_t entry) const override {
      static const char* kPrefixes[] = {"", "outer.", "outer.inner."};
      return kPrefixes[entry];
    }
    int32_t MacroDepth() const override { return 0; }
  } scopes;
  struct TFunctions : IExprFunctions {
    // A local is found ahead of a symbol of the same name, so par gives "local"; the :: prefix
    // skips this lookup and reaches the symbol's 9.
    const TExpRes* FindLocal(std::string_view name) override { return name == "par" ? &value : nullptr; }
    // Consumes nothing from the line, so in "fn + 1" the evaluator goes on at the plus and gets 77
    // + 1 = 78.
    TExpRes Call(pTRec) override { return TExpRes::Integer(77); }
    TExpRes value = TExpRes::String("local");
  } functions;
  ctx.Eval.SetScopes(&scopes);
  ctx.Eval.SetFunctions(&functions);
  auto setup = [&] {
    DefineAddr("x", 1);
    DefineAddr("outer.x", 2);
    DefineAddr("outer.inner.x", 3);
    DefineAddr("par", 9);
    ctx.Symbols.DefineAddress(ctx.Symbols.Declare("fn"), 0);
    ctx.Symbols.Find("fn", false)->Mode = T_Function;
  };
  EXPECT_EQ("3", Calc("^^x", 2, setup));
  EXPECT_EQ("2", Calc("^^^^x", 2, setup));
  EXPECT_EQ("1", Calc("^^^^^^x", 2, setup));
  EXPECT_EQ("0 !Nesting Error - can't nest procedure or macro definitions, sorry", Calc("^^^^^^^^x", 2, setup));
  EXPECT_EQ("\"local\"", Calc("par", 2, setup));
  EXPECT_EQ("9", Calc("::par", 2, setup));
  EXPECT_EQ("78", Calc("fn + 1", 2, setup));
  EXPECT_EQ("0 !Syntax Error", Calc("::fn", 2, setup));
  Load("[^^lbl] 1", 2);  // one level further out than in an expression
  ctx.Eval.EvalInteger();
  EXPECT_EQ("outer.lbl", ctx.Eval.SMCLabel);
  ctx.Eval.SetScopes(nullptr);
  ctx.Eval.SetFunctions(nullptr);
}

// Z (2) and X (4) share the row $FEFE, giving mask 6. Had the scan gone on past "?", Q would have
// changed both mask and address. MaskBit returns -1 when no bit is set.
TEST(TextFunctionsTest, KeyScanStopsAtTheFirstUnknownText) {
  const TKeyScan k = ScanKeys("ZX?Q");
  EXPECT_FALSE(k.bComplete);
  EXPECT_EQ(6, k.Mask);
  EXPECT_EQ(0xFEFE, k.Addr);
  EXPECT_EQ(-1, MaskBit(0));
  EXPECT_EQ(7, MaskBit(128));
}

// Each sign ends with one blank, the last included, so the expected text is the plain joining of
// the codes in input order.
TEST(TextFunctionsTest, MorseCoversLettersDigitsAndPunctuation) {
  EXPECT_EQ("--.. ----. ", MorseCode("z9"));
  EXPECT_EQ("-.-.-- .-..-. ...-..- .-... .----. -.--. -.--.- .-.-. --..-- -....- .-.-.- -..-. ---... -.-.-. -...- "
            "..--.. .--.-. ..--.- ",
            MorseCode("!\"$&'()+,-./:;=?@_"));
}

}  // namespace
}  // namespace tevo
