// Operator levels and type rules of the evaluator in both precedence orders,
// the conditional, selection, the entry points with their ranges and
// messages, undefined symbols across passes, and hostile nesting.
#include <gtest/gtest.h>

#include "unit/EvalFixture.h"

namespace tevo {
namespace {

using test::TEvalFixture;

// Checks how the evaluator combines operands and what it leaves behind. Table rows pass through
// Check, which sets the precedence option in the setup step of Calc and compares the value and
// first message as one string. Other tests call Load and then an entry point directly, so they can
// inspect the lexer's current item, the error text, the pass counters or SMCLabel. Symbols,
// prefixes and segment counters are set after Load has begun the pass. A failed operator generally
// still yields a value, usually its left operand, which is why many expected strings hold both a
// value and an error.
struct TCase {
  const char* Text;
  const char* Expected;  // TEvalFixture::Calc form: value and " !" first error
};

class EvalOperatorTest : public ::testing::Test, public TEvalFixture {
 protected:
  // The option is set in the setup step, so it is in force before the first operator is read;
  // without an argument the high-priority order applies.
  void Check(const TCase* cases, size_t n, int32_t highPri = 1) {
    for (size_t i = 0; i < n; ++i) {
      const std::string got = Calc(cases[i].Text, 2, [&] { SetOption(zoLogicOperatorsHighPri, highPri); });
      EXPECT_EQ(cases[i].Expected, got) << cases[i].Text;
    }
  }
};

// Shifts bind tighter than "+", so 1 << 2 + 1 is 4 + 1 = 5. Shift counts wrap at 32: 33 acts as 1,
// and "A" (65) also as 1. Right shifts fill with zeros, so -1 >> 28 is 15. Binary "!" is left *
// 256 + right and does not cut the right side to a byte: 1 ! 256 is 512. -2147483648 / -1 must
// wrap and its remainder be 0, since plain C++ int arithmetic leaves both undefined. On a zero
// divisor or a type mismatch the left operand stays as the value.
TEST_F(EvalOperatorTest, ArithmeticAndPrecedence) {
  static const TCase kCases[] = {
      {"2 + 3 * 4", "14"},
      {"1 << 2 + 1", "5"},
      {"2 * 1 << 3", "16"},
      {"10 - 2 - 3", "5"},
      {"7 / 2", "3"},
      {"-7 / 2", "-3"},
      {"-7 % 2", "-1"},
      {"-7 MOD 2", "-1"},
      {"7 / 2.0", "f:3.5"},
      {"7.0 / 2", "f:3.5"},
      {"2.5 * 2", "f:5"},
      {"$7FFFFFFF + 1", "-2147483648"},
      {"$10000 * $10000", "0"},
      {"-2147483648 / -1", "-2147483648"},
      {"-2147483648 % -1", "0"},
      {"--5", "5"},
      {"-+-5", "5"},
      {"- -2147483648", "-2147483648"},
      {"INV 0", "-1"},
      {"!0", "1"},
      {"NOT 7", "0"},
      {"!0.0", "1"},
      {"-1 >> 28", "15"},
      {"-1 >> 31", "1"},
      {"1 << 33", "2"},
      {"1 SHL 4", "16"},
      {"256 SHR 4", "16"},
      {"1 << 2.5", "4"},
      {"1 << \"A\"", "2"},
      {"$12 ! $34", "4660"},
      {"1 ! 256", "512"},
      {"1 ! \"A\"", "321"},
      {"1 ! 0.5", "f:256.5"},
      {"5 / 0", "5 !Divide By Zero"},
      {"5 % 0", "5 !Divide By Zero"},
      {"5.0 / 0", "f:5 !Divide By Zero"},
      {"5 / \"\"", "5 !Type Mismatch"},
      {"5 % 1.5", "5 !Type Mismatch"},
      {"\"AB\" * 2", "\"AB\" !Type Mismatch"},
      {"\"A\" * 2", "130"},
      {"\"A\" * 0.5", "f:32.5"},
      {"1 ! \"AB\"", "1 !Type Mismatch"},
      {"1 << \"AB\"", "1 !Type Mismatch"},
      {"-\"A\"", "-65"},
      {"+\"A\"", "65"},
      {"-\"AB\"", "\"AB\" !Type Mismatch"},
      {"!\"A\"", "\"A\" !Type Mismatch"},
      {"INV 1.5", "f:1.5 !Type Mismatch"},
      {"-1.5", "f:-1.5"},
  };
  Check(kCases, std::size(kCases));
}

// A one-character string acts as its code in arithmetic, but two strings joined by "+" always
// concatenate. Between strings, minus subtracts codes if both have one character and otherwise
// removes a suffix, where "?" matches any character and case counts. Comparisons ignore case and
// do not mix strings with numbers. For bitwise operators the sides differ: an unfit left operand
// comes back unchanged without a message, while an unfit right operand is a type mismatch.
TEST_F(EvalOperatorTest, StringRules) {
  static const TCase kCases[] = {
      {"\"A\" + 1", "66"},
      {"\"A\" - 1", "64"},
      {"1 + \"A\"", "66"},
      {"\"A\" + 0.5", "f:65.5"},
      {"\"AB\" + 1", "\"AB\" !Type Mismatch"},
      {"1 + \"AB\"", "1 !Type Mismatch"},
      {"\"AB\" + \"C\"", "\"ABC\""},
      {"\"A\" + \"B\"", "\"AB\""},
      {"\"A\" - \"B\"", "-1"},
      {"\"abc.asm\" - \".asm\"", "\"abc\""},
      {"\"game.bin\" - \".???\"", "\"game\""},
      {"\"abc\" - \"x\"", "\"abc\""},
      {"\"abc\" - \"ABC\"", "\"abc\""},
      {"\"ab\" - \"abc\"", "\"ab\""},
      {"\"abc\" - \"\"", "\"abc\""},
      {"\"abc\" = \"ABC\"", "1"},
      {"\"abc\" < \"abd\"", "1"},
      {"\"ab\" < \"abc\"", "1"},
      {"\"abc\" <> \"abc\"", "0"},
      {"\"[\" > \"a\"", "1"},  // "a" folds to "A" (65) below "[" (91)
      {"\"A\" = 65", "\"A\" !Type Mismatch"},
      {"65 = \"A\"", "65 !Type Mismatch"},
      {"\"A\" & 1", "1"},
      {"\"A\" | \"B\"", "67"},
      {"\"AB\" & 1", "\"AB\""},
      {"1 & \"AB\"", "1 !Type Mismatch"},
      {"1.5 & 1", "f:1.5"},
      {"1 & 1.5", "1 !Type Mismatch"},
  };
  Check(kCases, std::size(kCases));
}

TEST_F(EvalOperatorTest, ComparisonsWithFloatsRoundTiesToEven) {
  static const TCase kCases[] = {
      {"2 = 2.4", "1"}, {"3 = 2.5", "0"},  {"2 = 2.5", "1"},  {"1.5 = 1.5", "1"},
      {"2.5 = 2", "1"}, {"3.5 = 4", "1"},  {"1 < 2 < 3", "1"}, {"3 > 2 > 1", "0"},
      {"1 == 1", "1"},  {"1 != 2", "1"},   {"1 <> 1", "0"},   {"2 >= 2", "1"},
      {"2 <= 1", "0"},  {"-1 < 0", "1"},   {"1.25 < 1.5", "1"}, {"5 < 1.0E30", "1"},
  };
  Check(kCases, std::size(kCases));
}

// The same texts under both settings: 1 + 2 & 2 is 1 + (2 & 2) = 3 in the high order and (1 + 2) &
// 2 = 2 in the low one. In the low order comparisons rise above "+", so 2 + 2 == 4 becomes 2 + 0 =
// 2. The high order even puts bitwise above "*": 2 * (3 | 1) is 6, against 7. 1 | 2 ^ 3 is 0 in
// both because the two operators share a level and run left to right.
TEST_F(EvalOperatorTest, BothPrecedenceOrders) {
  // Bitwise above "+", comparisons below it; then the two groups swapped.
  static const TCase kHigh[] = {
      {"1 + 2 & 2", "3"}, {"6 & 3 == 2", "1"}, {"2 + 2 == 4", "1"}, {"1 | 2 ^ 3", "0"},
      {"1 @ 2", "3"},     {"2 * 3 | 1", "6"},  {"1 = 1 & 2", "0"},
      // "~" is INV, a unary operator binding tighter than either group.
      {"~1 & 255", "254"}, {"~0 == -1", "1"},  {"1 + ~1", "-1"}, {"~~7", "7"}, {"~\"A\"", "\"A\" !Type Mismatch"},
  };
  static const TCase kLow[] = {
      {"1 + 2 & 2", "2"}, {"6 & 3 == 2", "0"}, {"2 + 2 == 4", "2"}, {"1 | 2 ^ 3", "0"},
      {"2 * 3 | 1", "7"}, {"1 = 1 & 2", "0"},  {"3 & 1 = 1", "1"},
      {"~1 & 255", "254"}, {"~0 == -1", "1"},  {"1 + ~1", "-1"}, {"~~7", "7"},
  };
  Check(kHigh, std::size(kHigh), 1);
  Check(kLow, std::size(kLow), 0);
  // "@" is OR only in the high-priority order.
  EXPECT_EQ(1, Eval("1 @ 2", 2, [&] { SetOption(zoLogicOperatorsHighPri, 0); }).Int);
}

// Both expressions stand on one loaded line and the option changes between them. An evaluator that
// fixed its precedence order when the pass began would return 3 twice.
TEST_F(EvalOperatorTest, OptionIsReadAtTheMomentOfUse) {
  Load("1 + 2 & 2, 1 + 2 & 2");
  EXPECT_EQ(3, ctx.Eval.EvalInteger());
  ASSERT_TRUE(ctx.Lexer.IsComma());
  ctx.Lexer.Take();
  SetOption(zoLogicOperatorsHighPri, 0);
  EXPECT_EQ(2, ctx.Eval.EvalInteger());
}

// Conditionals nest in either branch and group to the right, so 1 ? 0 ? 5 : 6 : 7 picks the inner
// conditional and its second branch, 6. The branches may differ in type. A string is no condition,
// and a missing ":" keeps the value already chosen along with the error.
TEST_F(EvalOperatorTest, Conditional) {
  static const TCase kCases[] = {
      {"1 ? 2 : 3", "2"},
      {"0 ? 2 : 0 ? 3 : 4", "4"},
      {"1 ? 0 ? 5 : 6 : 7", "6"},
      {"\"x\" ? 1 : 2", "\"x\" !Syntax Error"},
      {"1 ? 2", "2 !Syntax Error"},
      {"0 ? \"a\" : 2.5", "f:2.5"},
  };
  Check(kCases, std::size(kCases));
}

// String positions count from 1 and ranges include both ends; parts outside the text are dropped,
// so 4..99 gives "lo". The row with the two extreme int32 values guards the length calculation,
// whose result does not fit in 32 bits. On numbers the index picks a byte counted from 0, lowest
// first: $12345678[0] is $78 = 120, and indexes outside 0 to 3 give 0.
TEST_F(EvalOperatorTest, Selection) {
  static const TCase kCases[] = {
      {"\"hello\"[2]", "\"e\""},
      {"\"hello\"[2..4]", "\"ell\""},
      {"\"hello\"[9]", "\"\""},
      {"\"hello\"[4..2]", "\"\""},
      {"\"hello\"[0..2]", "\"hel\""},  // a start before the first keeps the count
      {"\"hello\"[4..99]", "\"lo\""},
      {"\"hello\"[-2147483648..2147483647]", "\"hello\""},
      {"\"hello\"[2147483647]", "\"\""},
      {"$12345678[0]", "120"},
      {"$12345678[3]", "18"},
      {"$12345678[4]", "0"},
      {"$12345678[-1]", "0"},
      {"1.0[3]", "63"},  // IEEE single 0x3F800000
      {"1.0[0]", "0"},
      {"\"hello\"[2", "\"hello\" !Syntax Error"},
      {"\"hello\"[2]+\"x\"", "\"ex\""},
  };
  Check(kCases, std::size(kCases));
  // The option moves strings to counting from 0, so position 2 is now the third character.
  EXPECT_EQ("\"l\"", Calc("\"hello\"[2]", 2, [&] { SetOption(zoStringIndexFromZero, 1); }));
}

TEST_F(EvalOperatorTest, NotOperatorsEndTheExpression) {
  // "&&" and "||" arrive as one item each, which no level takes.
  for (const char* text : {"1 && 2", "1 || 2"}) {
    Load(text);
    // The value before the operator is returned and the two-character item stays current for the
    // caller to deal with.
    EXPECT_EQ(1, ctx.Eval.EvalInteger()) << text;
    EXPECT_EQ(I_Char, ctx.Lexer.Item);
    EXPECT_EQ(2u, ctx.Lexer.ITxt.size());
  }
}

// An open parenthesis lets the expression run over a line end; without one, the line end finishes
// it and stays as the current item, and the dangling "+" still yields 1.
TEST_F(EvalOperatorTest, ParenthesesSpanLines) {
  Load("(1 +\n 2) * 3\n");
  EXPECT_EQ(9, ctx.Eval.EvalInteger());
  Load("1 +\n 2");
  EXPECT_EQ(1, ctx.Eval.EvalExpression().Int);
  EXPECT_EQ(I_EOL, ctx.Lexer.Item);
}

// Each entry point is tried at both limits and one step beyond. EvalByte and EvalWord accept
// signed and unsigned readings together, hence -128 to 255 and -32768 to 65535. Outside the range
// the Eval functions return 0 and print an error, whereas the Try functions return 0, set the flag
// and print nothing, leaving the report to the caller.
TEST_F(EvalOperatorTest, RangeCheckedEntryPoints) {
  struct TRange {
    int32_t (TEvaluator::*Fn)();
    int32_t Lo, Hi;
  };
  const TRange kRanges[] = {
      {&TEvaluator::EvalByte, -128, 255},         {&TEvaluator::EvalSignedByte, -128, 127},
      {&TEvaluator::EvalUnsignedByte, 0, 255},    {&TEvaluator::EvalWord, -32768, 65535},
      {&TEvaluator::EvalBitNumber, 0, 7},
  };
  for (const TRange& r : kRanges) {
    for (int32_t v : {r.Lo, r.Hi, r.Lo - 1, r.Hi + 1}) {
      Load(std::to_string(v), 2);
      const int32_t got = (ctx.Eval.*r.Fn)();
      const bool inside = v >= r.Lo && v <= r.Hi;
      EXPECT_EQ(inside ? v : 0, got) << v;
      EXPECT_EQ(inside ? "" : "Range Error", ErrText()) << v;
    }
  }
  struct TTry {
    int32_t (TEvaluator::*Fn)(bool&);
    int32_t Lo, Hi;
  };
  const TTry kTries[] = {{&TEvaluator::TrySignedByte, -128, 127},
                         {&TEvaluator::TryNegatedDisplacement, -127, 128},
                         {&TEvaluator::TryWord, -32768, 65535}};
  for (const TTry& r : kTries) {
    for (int32_t v : {r.Lo, r.Hi, r.Lo - 1, r.Hi + 1}) {
      Load(std::to_string(v), 2);
      // Starts as false, so the rows inside the range prove that the call does not raise the flag,
      // not that it clears one left set.
      bool out = false;
      const int32_t got = (ctx.Eval.*r.Fn)(out);
      const bool inside = v >= r.Lo && v <= r.Hi;
      EXPECT_EQ(inside ? v : 0, got) << v;
      EXPECT_EQ(!inside, out) << v;
      EXPECT_EQ("", ErrText()) << v;
    }
  }
}

// Integer conversion accepts a single character and rounds floats with ties to even: 2.5 gives 2
// and -3.5 gives -4. Larger floats keep their low 32 bits, so 2^32 + 1 gives 1. EvalString does
// not turn a number into text, but EvalFloat accepts an integer.
TEST_F(EvalOperatorTest, ConversionsOfTheEntryPoints) {
  Load("\"A\"", 2);
  EXPECT_EQ(65, ctx.Eval.EvalInteger());
  Load("\"AB\"", 2);
  EXPECT_EQ(0, ctx.Eval.EvalInteger());
  EXPECT_EQ("Syntax Error", ErrText());
  Load("2.5", 2);
  EXPECT_EQ(2, ctx.Eval.EvalInteger());
  Load("4294967297.0", 2);
  EXPECT_EQ(1, ctx.Eval.EvalInteger());
  Load("-3.5", 2);
  EXPECT_EQ(-4, ctx.Eval.EvalInteger());
  Load("3", 2);
  EXPECT_TRUE(ctx.Eval.EvalBoolean());
  Load("12", 2);
  EXPECT_EQ("", ctx.Eval.EvalString());
  EXPECT_EQ("Syntax Error", ErrText());
  Load("\"ab\" + \"c\"", 2);
  EXPECT_EQ("abc", ctx.Eval.EvalString());
  Load("3", 2);
  EXPECT_EQ(3.0L, ctx.Eval.EvalFloat());
  Load("\"x\"", 2);
  EXPECT_EQ(0.0L, ctx.Eval.EvalFloat());
  EXPECT_EQ("Syntax Error", ErrText());
  Load("1.25", 2);
  EXPECT_EQ(1.25L, ctx.Eval.EvalFloat());
}

// An error value stored in a symbol has its own message, different from the "Syntax Error" that a
// longer string gets from the same entry point.
TEST_F(EvalOperatorTest, IntegerExpectedForAnErrorValue) {
  Load("ev", 2);
  DefineValue("ev", TExpRes::Error());
  EXPECT_EQ(0, ctx.Eval.EvalInteger());
  EXPECT_EQ("Integer Expected", ErrText());
}

// A name in brackets before the expression is stored in SMCLabel with the current procedure
// prefix, "p." + "lbl", unless "::" asks for the bare name. The expression after it evaluates as
// usual.
TEST_F(EvalOperatorTest, SMCLabelPrefix) {
  Load("[lbl] 5", 2);
  EXPECT_EQ(5, ctx.Eval.EvalInteger());
  EXPECT_EQ("lbl", ctx.Eval.SMCLabel);
  Load("[lbl] 5", 2);
  ctx.Lexer.ProcPrefix = "p.";
  EXPECT_EQ(5, ctx.Eval.EvalInteger());
  EXPECT_EQ("p.lbl", ctx.Eval.SMCLabel);
  Load("[::lbl] 7", 2);
  ctx.Lexer.ProcPrefix = "p.";
  EXPECT_EQ(7, ctx.Eval.EvalInteger());
  EXPECT_EQ("lbl", ctx.Eval.SMCLabel);
  // Outside any procedure one "^^" already reaches past the outermost entry.
  Load("[^^lbl] 7", 2);
  EXPECT_EQ(0, ctx.Eval.EvalInteger());
  EXPECT_EQ("Nesting Error - can't nest procedure or macro definitions, sorry", ErrText());
  Load("[5] 7", 2);
  ctx.Eval.EvalInteger();
  EXPECT_EQ("Syntax Error", ErrText());
  Load("[lbl 7", 2);
  ctx.Eval.EvalInteger();
  EXPECT_EQ("Syntax Error", ErrText());
  // The next operand clears it; a nested evaluation leaves it alone.
  Load("\"ab\"[1]", 2);
  // A planted leftover, so that the empty string afterwards can come only from the evaluation.
  ctx.Eval.SMCLabel = "old";
  EXPECT_EQ("a", ctx.Eval.EvalString());
  EXPECT_EQ("", ctx.Eval.SMCLabel);
}

// In passes 1 and 2 an undefined name counts as 0 without a message, so fwd + 1 - fwd is 1.
// UndefCount rises once per use, here by 2, and in pass 3 it still does, although the line reports
// a single error.
TEST_F(EvalOperatorTest, UndefinedSymbolsAcrossPasses) {
  for (int pass : {1, 2}) {
    EXPECT_EQ("1", Calc("fwd + 1 - fwd", pass)) << pass;
    EXPECT_EQ(2, ctx.Pass.UndefCount);
  }
  EXPECT_EQ("0 !Label Not Found : \"fwd\"", Calc("fwd + fwd", 3));
  EXPECT_EQ(2, ctx.Pass.UndefCount);
  EXPECT_EQ(1, ctx.Pass.ErrorCount);  // once for the line
  // The message does not skip: the expression goes on.
  EXPECT_EQ("5 !Label Not Found : \"fwd\"", Calc("fwd + 5", 3));
  // A name that is a keyword in another case gets a suggestion.
  EXPECT_EQ("0 !Label Not Found : \"Ld\" - did you mean \"LD\" or \"ld\"?", Calc("Ld", 3));
  EXPECT_EQ("0 !Label Not Found : \"Print\" - did you mean \"PRINT\" or \"print\"?", Calc("Print", 3));
  EXPECT_EQ("0 !Label Not Found : \"Ld\"", Calc("::Ld", 3));
}

// A name is tried with the procedure prefix first and then bare: under "p.", aa finds p.aa = 20,
// while player.x has no prefixed form and falls back to 30. "::" and "^^" skip the current prefix.
// "@" joins the name to the last main label, or to _global if there is none. LABEL and VARIABLE
// follow the same lookup with a computed name. Macros, segments and keywords are no operands.
TEST_F(EvalOperatorTest, SymbolKindsAndLookupOrder) {
  auto setup = [&] {
    DefineAddr("aa", 10);
    DefineAddr("p.aa", 20);
    DefineAddr("player.x", 30);
    DefineAddr("_global.loc", 40);
    DefineAddr("main.loc", 50);
    DefineValue("s", TExpRes::String("str"));
    DefineValue("fl", TExpRes::FloatValue(1.5L));
    ctx.Symbols.Declare("m")->Mode = T_Macro;
    ctx.Symbols.Declare("seg")->Mode = T_Segment;
  };
  EXPECT_EQ("10", Calc("aa", 2, setup));
  EXPECT_EQ("20", Calc("aa", 2, [&] { setup(); ctx.Lexer.ProcPrefix = "p."; }));
  EXPECT_EQ("10", Calc("::aa", 2, [&] { setup(); ctx.Lexer.ProcPrefix = "p."; }));
  EXPECT_EQ("30", Calc("player.x", 2, [&] { setup(); ctx.Lexer.ProcPrefix = "p."; }));
  EXPECT_EQ("30", Calc("::player.x", 2, setup));
  EXPECT_EQ("40", Calc("@loc", 2, setup));
  EXPECT_EQ("50", Calc("@loc", 2, [&] { setup(); ctx.Lexer.sLastMainLabel = "main"; }));
  EXPECT_EQ("\"str\"", Calc("s", 2, setup));
  EXPECT_EQ("f:1.5", Calc("fl", 2, setup));
  EXPECT_EQ("20", Calc("LABEL(\"p.\" + \"aa\")", 2, setup));
  EXPECT_EQ("20", Calc("VARIABLE(\"aa\")", 2, [&] { setup(); ctx.Lexer.ProcPrefix = "p."; }));
  EXPECT_EQ("10", Calc("::LABEL(\"aa\")", 2, [&] { setup(); ctx.Lexer.ProcPrefix = "p."; }));
  EXPECT_EQ("10", Calc("^^aa", 2, [&] { setup(); ctx.Lexer.ProcPrefix = "p."; }));
  EXPECT_EQ("10", Calc("^^LABEL(\"aa\")", 2, setup));
  EXPECT_EQ("0 !Nesting Error - can't nest procedure or macro definitions, sorry", Calc("^^^^aa", 2, setup));
  EXPECT_EQ("0 !Syntax Error", Calc("m", 2, setup));
  EXPECT_EQ("0 !Syntax Error", Calc("seg", 2, setup));
  EXPECT_EQ("0 !Syntax Error", Calc("player.", 2, setup));
  EXPECT_EQ("0 !Syntax Error", Calc("@5", 2, setup));
  EXPECT_EQ("0 !Syntax Error", Calc("LD", 2, setup));
}

// The counters get different values so that a mix-up shows: "$" reads the statement start $8000 =
// 32768, "." and "*" the item start $8002 = 32770. In "* * 1" the position decides, the first star
// being an operand and the second the multiplication.
TEST_F(EvalOperatorTest, AddressOperands) {
  auto setup = [&] {
    TSegment& s = ctx.Machine.Segments.Current();
    s.SegPC = 0x8003;
    s.SegStmtPC = 0x8000;
    s.SegItemPC = 0x8002;
    s.SegDisp = 0x100;
  };
  EXPECT_EQ("32768", Calc("$", 2, setup));
  EXPECT_EQ("32770", Calc(".", 2, setup));
  EXPECT_EQ("32770", Calc("*", 2, setup));
  EXPECT_EQ("32770", Calc("* * 1", 2, setup));
  EXPECT_EQ("256", Calc("DISP", 2, setup));
  EXPECT_EQ("32769", Calc("$ + 1", 2, setup));
}

// With a macro expansion open, a keyword operand becomes a string with its spelling kept; HL =
// "hl" holds because string comparison ignores case.
TEST_F(EvalOperatorTest, KeywordsAreStringsInsideMacroExpansions) {
  // One macro expansion open.
  struct TOneExpansion final : IExprScopes {
    int32_t ProcDepth() const override { return 0; }
    std::string_view PreviousPrefix(int32_t) const override { return {}; }
    int32_t MacroDepth() const override { return 1; }
  } expansion;
  const auto inside = [&] { ctx.Eval.SetScopes(&expansion); };
  EXPECT_EQ("\"hl\"", Calc("hl", 2, inside));
  EXPECT_EQ("1", Calc("HL = \"hl\"", 2, inside));
  // Goes back to the context's own macro object before the local stub disappears; with no
  // expansion open, the keyword is an error again.
  ctx.Eval.SetScopes(&ctx.Macros);
  EXPECT_EQ("0 !Syntax Error", Calc("hl", 2));
}

// Recursion has to stop at a counted depth with a message before it can exhaust the native stack.
// Searching for "!" directly before the text shows that it is the first error of the line.
TEST_F(EvalOperatorTest, DeepNestingEndsInAnError) {
  const std::string parens = std::string(10000, '(') + "1" + std::string(10000, ')');
  EXPECT_NE(std::string::npos, Calc(parens).find("!Ran out of resources - endless loop?"));
  const std::string minus = std::string(10000, '-') + "1";
  EXPECT_NE(std::string::npos, Calc(minus).find("!Ran out of resources - endless loop?"));
  // Nesting through function arguments and selection positions is counted too.
  std::string calls;
  // The calls are left unclosed on purpose: the depth error must come on the way in, before a
  // missing ")" could be reported.
  for (int i = 0; i < 10000; ++i) calls += "LOW(";
  EXPECT_NE(std::string::npos, Calc(calls + "1").find("!Ran out of resources - endless loop?"));
  std::string picks;
  for (int i = 0; i < 10000; ++i) picks += "\"ab\"[";
  EXPECT_NE(std::string::npos, Calc(picks + "1").find("!Ran out of resources - endless loop?"));
  std::string labels;
  for (int i = 0; i < 10000; ++i) labels += "LABEL(";
  EXPECT_NE(std::string::npos, Calc(labels + "\"x\"").find("!Ran out of resources - endless loop?"));
  // Sets the lower bound for the limit: 498 parentheses around a unary minus must still evaluate.
  const std::string fine = std::string(498, '(') + "-1" + std::string(498, ')');
  EXPECT_EQ("-1", Calc(fine));
}

TEST_F(EvalOperatorTest, IntegerOnlyValuesLeaveNoText) {
  // The value is produced with no tree; a long chain of operators works.
  std::string text = "0";
  // Operators of one level must not use up nesting depth. The chain has 2000 additions, far more
  // than the parentheses above, and the sum is 2000 * 2001 / 2 = 2001000.
  for (int i = 1; i <= 2000; ++i) text += " + " + std::to_string(i);
  EXPECT_EQ("2001000", Calc(text));
}

TEST_F(EvalOperatorTest, KeywordPasteEvaluatesAnExpression) {
  Load("\"L\" + \"D\" , 5", 2);
  std::string text;
  // The lexer reaches the evaluator through this hook, so the test stops here if it is not set.
  // The hook evaluates up to the comma and succeeds for strings; the number 5 makes it return
  // false.
  ASSERT_TRUE(ctx.Lexer.PasteExpression);
  EXPECT_TRUE(ctx.Lexer.PasteExpression(text));
  EXPECT_EQ("LD", text);
  Load("5", 2);
  EXPECT_FALSE(ctx.Lexer.PasteExpression(text));
}

TEST_F(EvalOperatorTest, ValueStack) {
  Load("1", 2);
  ctx.Eval.PushValue(TExpRes::Integer(1));
  // Starts at 1 because one integer is already on the stack, so the loop fills it exactly. The
  // next push must report the error and leave the count unchanged, and BeginPass then empties the
  // stack.
  for (int i = 1; i < TEvaluator::kValueStackSize; ++i) ctx.Eval.PushValue(TExpRes::String("x"));
  EXPECT_EQ("", ErrText());
  ctx.Eval.PushValue(TExpRes::Integer(2));
  EXPECT_EQ("Out of stack resource", ErrText());
  EXPECT_EQ(TEvaluator::kValueStackSize, ctx.Eval.ValueStackCount());
  ctx.Eval.BeginPass();
  EXPECT_EQ(0, ctx.Eval.ValueStackCount());
}

}  // namespace
}  // namespace tevo
