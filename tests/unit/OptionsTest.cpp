// Option cells and the option-declaration statements: cells read 0 until the
// option symbols exist, follow assignments at once, return to the defaults at
// every pass start and fall back to 0 when the symbols are released.
#include <gtest/gtest.h>

#include <sstream>

#include "harness/Context.h"
#include "symbols/Predefined.h"

namespace tevo {
namespace {

class OptionsTest : public ::testing::Test {
 protected:
  OptionsTest() : ctx(out, err, "/tmp"), table(ctx.Msg, ctx.Pass, ctx.Files), pre(ctx.Msg, ctx.Pass, ctx.Files, ctx.WorkDir, table) { table.Initialise(); }
  void StartPass(int n) {
    ctx.Pass.PassNumber = n;
    ctx.Pass.ErrorCount = 0;
    ctx.Pass.LastErrorLine = -1;
    pre.DefinePredefinedSymbols();
  }
  std::ostringstream out, err;
  TAssembler ctx;
  TSymbolTable table;
  TPredefinedSymbols pre;
};

TEST_F(OptionsTest, CellsFollowTheOptionSymbols) {
  const TOptionCells& o = pre.Options();
  for (int i = 0; i < kOptionCount; ++i) EXPECT_EQ(o.Value(static_cast<TOptionId>(i)), 0);  // before pass 1

  StartPass(1);
  for (int i = 0; i < kOptionCount; ++i)
    EXPECT_EQ(o.Value(static_cast<TOptionId>(i)), kOptionInfo[i].Default) << kOptionInfo[i].Name;
  EXPECT_TRUE(o.On(zoLogicOperatorsHighPri));
  EXPECT_FALSE(o.On(zoStringIndexFromZero));

  // Assignments by the source, in the forms the statements use.
  table.AssignValue(table.Find("zoSupportStringEscapes", false), TExpRes::Integer(0), false);
  table.DefineAddress(table.Find("zoStringIndexFromZero", false), 1);
  table.DefineAddress(table.Find("zoDebug", false), 5);
  EXPECT_FALSE(o.On(zoSupportStringEscapes));
  EXPECT_TRUE(o.On(zoStringIndexFromZero));
  EXPECT_EQ(o.Value(zoDebug), 5);
  // A non-integer leaves whatever integer field the value carries.
  TExpRes s = TExpRes::String("text");
  s.Int = 0;
  table.AssignValue(table.Find("zoStrict", false), s, false);
  EXPECT_FALSE(o.On(zoStrict));

  StartPass(2);
  EXPECT_TRUE(o.On(zoSupportStringEscapes));
  EXPECT_FALSE(o.On(zoStringIndexFromZero));
  EXPECT_EQ(o.Value(zoDebug), 0);

  table.ReleaseAll();  // the driver's release before pass 1 of a run
  for (int i = 0; i < kOptionCount; ++i) EXPECT_EQ(o.Value(static_cast<TOptionId>(i)), 0);
  StartPass(1);
  EXPECT_EQ(o.Value(zoWarnFlow), 1);
}

TEST_F(OptionsTest, DeclarationStatements) {
  StartPass(2);
  ctx.Pass.bPostLoop = true;
  pTRec width = table.Declare("width");
  pre.OptionInt(width, true, 40);  // width OPTIONINT 1, 2, "Width", 40
  EXPECT_EQ(width->Mode, T_Addr);
  EXPECT_EQ(width->Val.Int, 40);

  pTRec flag = table.Declare("flag");
  pre.OptionInt(flag, true, 1);  // OPTIONBOOL shares the rule
  EXPECT_EQ(flag->Val.Int, 1);

  pTRec scale = table.Declare("scale");
  pre.OptionFloat(scale, true, 1.25L);
  EXPECT_EQ(scale->Mode, T_FixedVal);
  EXPECT_EQ(scale->Val.Sort, erFloat);
  EXPECT_EQ(scale->Val.Float, 1.25L);

  pTRec choice = table.Declare("choice");
  pre.OptionList(choice, true, 3);
  EXPECT_EQ(choice->Mode, T_Addr);
  EXPECT_EQ(choice->Val.Int, 3);
  pre.OptionSize(1234);
  EXPECT_EQ(ctx.Pass.ErrorCount, 0);

  // No pending label, or missing operands: "Syntax Error", nothing defined.
  int line = 10;
  auto fresh = [&] {
    ctx.Pass.StatementLine = ++line;
    return table.Declare("opt" + std::to_string(line));
  };
  pre.OptionInt(nullptr, true, 1);
  pTRec p1 = fresh();
  pre.OptionInt(p1, false, 1);
  pTRec p2 = fresh();
  pre.OptionFloat(p2, false, 1.0L);
  ctx.Pass.StatementLine = ++line;
  pre.OptionFloat(nullptr, true, 1.0L);
  pTRec p3 = fresh();
  pre.OptionList(p3, false, 1);
  EXPECT_EQ(ctx.Pass.ErrorCount, 5);
  EXPECT_EQ(p1->Mode, T_Undef);
  EXPECT_EQ(p2->Mode, T_Undef);
  EXPECT_EQ(p3->Mode, T_Undef);
  EXPECT_NE(err.str().find("error: Syntax Error"), std::string::npos);

  // The label follows the usual definition rules: a second value in one pass is an error.
  ctx.Pass.StatementLine = ++line;
  pre.OptionInt(width, true, 41);
  EXPECT_EQ(ctx.Pass.ErrorCount, 6);
  EXPECT_EQ(width->Val.Int, 40);
}

}  // namespace
}  // namespace tevo
