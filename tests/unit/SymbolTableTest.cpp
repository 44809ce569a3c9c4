// The symbol table: hashing and lookup, creation, and the per-pass rules of
// every defining operation, checked with the counters and messages they give.
#include "symbols/SymbolTable.h"

#include <gtest/gtest.h>

#include <sstream>

#include "harness/Context.h"

namespace tevo {
namespace {

// Drives a symbol table inside a real assembler context and judges each defining operation by the
// record it leaves, the pass counters and the captured error text. A test gets a record from
// Declare, sets the pass and statement line, then defines a value, often again in a later pass.
// For addresses and pass variables, the pass of the last definition decides whether a different
// value is counted as a change or refused, so the order of the Pass, Line and defining calls
// matters.
class SymbolTableTest : public ::testing::Test {
 protected:
  SymbolTableTest() : ctx(out, err, "/tmp"), table(ctx.Msg, ctx.Pass, ctx.Files) {
    table.Initialise();
    ctx.Pass.PassNumber = 1;
    ctx.Pass.bPostLoop = true;  // print errors, so the messages can be checked
  }
  // A fresh statement line, so the one-error-per-line rule does not hide errors.
  void Line(int n) { ctx.Pass.StatementLine = n; }
  // Begins pass n with clean counters, so a later check sees only what this pass added.
  // LastErrorLine goes to -1 because a line number used in the previous pass could otherwise
  // silence the first error here. StatementLine is left alone: a test that needs another line must
  // call Line itself.
  void Pass(int n) {
    ctx.Pass.PassNumber = n;
    ctx.Pass.RedefCount = 0;
    ctx.Pass.ErrorCount = 0;
    ctx.Pass.LastErrorLine = -1;
  }
  std::string TakeErr() {
    std::string s = err.str();
    err.str("");
    return s;
  }
  // Members are built in this order and destroyed in reverse: the streams must exist before ctx
  // takes them, and ctx before the table is given its Msg, Pass and Files.
  std::ostringstream out, err;
  TAssembler ctx;
  TSymbolTable table;
};

TEST(SymbolHashTest, KnownValuesAndJoinedForm) {
  EXPECT_EQ(NameHash("abc"), 0xC89D0064u);
  EXPECT_EQ(NameHash(""), 0xFFFFFFFFu);
  // The start value depends on the whole length, so the joined form has to begin with 4 + 5 = 9
  // and not with the length of its first part.
  EXPECT_EQ(NameHash("main", ".loop"), NameHash("main.loop"));
  EXPECT_EQ(NameHash("", "abc"), NameHash("abc"));
  // Every byte value hashes as its low 8 bits, high-bit characters included.
  EXPECT_NE(NameHash("\xE9"), NameHash("\x69"));
}

TEST_F(SymbolTableTest, DeclareCreatesUndefinedRecordWithItsOrigin) {
  Line(12);
  ctx.Files.cSourceListPos = 3;
  Pass(2);
  pTRec p = table.Declare("Start");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Name, "Start");
  EXPECT_EQ(p->Len, 5);
  EXPECT_EQ(p->CRC, static_cast<int32_t>(NameHash("Start")));
  EXPECT_EQ(p->Line, 12);
  EXPECT_EQ(p->SourceID, 3);
  EXPECT_EQ(p->Mode, T_Undef);
  EXPECT_EQ(p->Val.Sort, erError);
  EXPECT_EQ(p->Val.Int, 0);
  EXPECT_EQ(p->LastPass, 2);
  EXPECT_FALSE(p->bInternal);
  EXPECT_EQ(p->RefCount, 0);
  EXPECT_FALSE(p->BeenRedefined);
  EXPECT_EQ(p->RedefinedLine, 12);
  EXPECT_EQ(table.LastDeclared(), p);

  Line(20);
  pTRec q = table.Declare("other");
  EXPECT_EQ(table.LastDeclared(), q);
  EXPECT_EQ(table.Declare("Start"), p);  // found, not created again
  EXPECT_EQ(table.LastDeclared(), p);
  EXPECT_EQ(p->Line, 12);
  EXPECT_EQ(table.SymbolCount(), 2);
}

TEST_F(SymbolTableTest, FindDistinguishesCaseAndCountsOnlyWhenAsked) {
  pTRec lower = table.Declare("loop");
  pTRec upper = table.Declare("LOOP");
  pTRec mixed = table.Declare("Loop");
  EXPECT_NE(lower, upper);
  EXPECT_NE(lower, mixed);
  EXPECT_EQ(table.Find("LOOP", false), upper);
  EXPECT_EQ(table.Find("loo", false), nullptr);
  EXPECT_EQ(table.Find("loopx", false), nullptr);
  EXPECT_EQ(table.Find("missing", true), nullptr);
  EXPECT_EQ(table.SymbolCount(), 3);  // find never creates
  table.Find("loop", true);
  table.Find("loop", true);
  table.Find("loop", false);
  EXPECT_EQ(lower->RefCount, 2);
  EXPECT_EQ(upper->RefCount, 0);
  EXPECT_EQ(table.FindJoined("lo", "op", true), lower);
  EXPECT_EQ(table.FindJoined("LO", "op", false), nullptr);
  EXPECT_EQ(lower->RefCount, 3);
}

TEST_F(SymbolTableTest, ManySymbolsSharingBucketsStayFindableInCreationOrder) {
  // Names that land in one bucket, found by hashing; plus a bulk of others.
  std::vector<std::string> same;
  // The low 12 bits of the hash give 4096 buckets, so about one candidate in 4096 shares the
  // bucket of x0; the loop below has no limit on i and runs until four are found.
  const uint32_t bucket = NameHash("x0") & 0xFFF;
  for (int i = 0; same.size() < 4; ++i) {
    std::string n = "y" + std::to_string(i);
    if ((NameHash(n) & 0xFFF) == bucket) same.push_back(n);
  }
  std::vector<std::string> names = {"x0"};
  names.insert(names.end(), same.begin(), same.end());
  for (int i = 0; i < 20000; ++i) names.push_back("sym_" + std::to_string(i));
  for (const auto& n : names) table.Declare(n);
  for (const auto& n : names) {
    pTRec p = table.Find(n, false);
    ASSERT_NE(p, nullptr) << n;
    ASSERT_EQ(p->Name, n);
  }
  size_t i = 0;
  // The list of all symbols runs in order of creation, whatever bucket a name falls in. The final
  // count of 20005 (x0, four bucket mates and 20000 others) catches a list cut short.
  for (pTRec p = table.FirstSymbol(); p; p = p->AllSymbolsNext, ++i) ASSERT_EQ(p->Name, names[i]);
  EXPECT_EQ(i, names.size());
  // Released with the index grown (and the next one made), then filled again:
  // the index starts small and grows the same way.
  for (int round = 0; round < 2; ++round) {
    table.ReleaseAll();
    EXPECT_EQ(table.Find("sym_7", false), nullptr);
    const int count = round == 0 ? 7000 : 30000;
    for (int k = 0; k < count; ++k) table.Declare("r" + std::to_string(round) + "_" + std::to_string(k));
    for (int k = 0; k < count; ++k)
      ASSERT_NE(table.Find("r" + std::to_string(round) + "_" + std::to_string(k), false), nullptr) << k;
    EXPECT_EQ(table.Find("sym_7", false), nullptr);
  }
}

TEST_F(SymbolTableTest, AddressChangingBetweenPassesIsCountedAndMarked) {
  pTRec p = table.Declare("lbl");
  Line(4);
  table.DefineAddress(p, 5);
  EXPECT_EQ(p->Mode, T_Addr);
  EXPECT_EQ(p->Val.Sort, erInteger);
  EXPECT_EQ(ctx.Pass.RedefCount, 0);

  Pass(2);
  ctx.Files.cSourceListPos = 1;
  Line(9);
  table.DefineAddress(p, 7);
  EXPECT_EQ(p->Val.Int, 7);
  EXPECT_EQ(ctx.Pass.RedefCount, 1);
  EXPECT_TRUE(p->BeenRedefined);
  EXPECT_EQ(p->RedefinedLine, 9);
  EXPECT_EQ(p->RedefinedSrcListPos, 1);
  EXPECT_EQ(p->LastPass, 2);

  Pass(3);
  table.DefineAddress(p, 7);
  EXPECT_EQ(ctx.Pass.RedefCount, 0);
  EXPECT_FALSE(p->BeenRedefined);
  EXPECT_EQ(p->LastPass, 3);  // an equal value confirms the label in this pass
  EXPECT_EQ(ctx.Pass.ErrorCount, 0);
}

TEST_F(SymbolTableTest, SecondDifferentAddressInOnePassIsLabelRedefined) {
  Pass(2);
  pTRec p = table.Declare("twice");
  Line(1);
  table.DefineAddress(p, 10);
  Line(2);
  table.DefineAddress(p, 10);  // same value: nothing
  EXPECT_EQ(ctx.Pass.ErrorCount, 0);
  Line(3);
  // The record was already defined in pass 2, so 11 is refused: the first value, 10, stays, and
  // the refusal is an error and not a counted change.
  table.DefineAddress(p, 11);
  EXPECT_EQ(ctx.Pass.ErrorCount, 1);
  EXPECT_EQ(p->Val.Int, 10);
  EXPECT_EQ(ctx.Pass.RedefCount, 0);
  EXPECT_NE(TakeErr().find("error: Label Redefined"), std::string::npos);
}

TEST_F(SymbolTableTest, DefineAddressByKind) {
  // Three outcomes are told apart: a variable takes the new address as its value, a macro, alias
  // or function is passed over silently, and a fixed value or segment gives a syntax error. The
  // Mode stays as it was in all six cases.
  struct TCase {
    VarType Mode;
    bool bTakesValue;
    bool bSyntaxError;
  } cases[] = {
      {T_VarVal, true, false},  {T_Macro, false, false},   {T_Alias, false, false},
      {T_Function, false, false}, {T_FixedVal, false, true}, {T_Segment, false, true},
  };
  Pass(2);
  int line = 100;
  for (const auto& c : cases) {
    pTRec p = table.Declare("kind" + std::to_string(line));
    p->Mode = c.Mode;
    p->Val = TExpRes::Integer(1);
    Line(++line);
    int errors = ctx.Pass.ErrorCount;
    table.DefineAddress(p, 42);
    EXPECT_EQ(p->Mode, c.Mode) << line;
    EXPECT_EQ(p->Val.Int, c.bTakesValue ? 42 : 1) << line;
    EXPECT_EQ(ctx.Pass.ErrorCount - errors, c.bSyntaxError ? 1 : 0) << line;
  }
  EXPECT_NE(TakeErr().find("error: Syntax Error"), std::string::npos);
  table.DefineAddress(nullptr, 1);  // no record: nothing
  table.DefinePassVariable(nullptr, 1);
  table.DefineFloat(nullptr, 1);
  table.DefineString(nullptr, "x");
  table.AssignValue(nullptr, TExpRes::Integer(1), true);
  table.ReleaseParams(nullptr);
}

TEST_F(SymbolTableTest, PassVariableTakesOneValuePerPass) {
  pTRec p = table.Declare("v");
  Line(1);
  table.DefinePassVariable(p, 3);
  EXPECT_EQ(p->Mode, T_VarVal);
  Line(2);
  table.DefinePassVariable(p, 3);
  EXPECT_EQ(ctx.Pass.ErrorCount, 0);
  Line(3);
  // A second, different value in the same pass is refused and 3 is kept; in pass 2 the same 4 is
  // accepted and counted as a change.
  table.DefinePassVariable(p, 4);
  EXPECT_EQ(ctx.Pass.ErrorCount, 1);
  EXPECT_EQ(p->Val.Int, 3);

  Pass(2);
  Line(5);
  table.DefinePassVariable(p, 4);
  EXPECT_EQ(p->Val.Int, 4);
  EXPECT_EQ(ctx.Pass.RedefCount, 1);
  EXPECT_TRUE(p->BeenRedefined);

  // Same integer in a later pass: the pass is confirmed, nothing counted.
  Pass(3);
  table.DefinePassVariable(p, 4);
  EXPECT_EQ(p->LastPass, 3);
  EXPECT_EQ(ctx.Pass.RedefCount, 0);
  EXPECT_FALSE(p->BeenRedefined);

  // Another type is a change: the sort becomes integer.
  pTRec s = table.Declare("s");
  table.AssignValue(s, TExpRes::String("ab"), false);
  // The string was stored in pass 3, so without a new pass the integer would be a second value in
  // one pass and not a lawful change.
  Pass(4);
  table.DefinePassVariable(s, 9);
  EXPECT_EQ(s->Val.Sort, erInteger);
  EXPECT_EQ(s->Val.Int, 9);
  EXPECT_EQ(ctx.Pass.RedefCount, 1);

  pTRec a = table.Declare("addr");
  table.DefineAddress(a, 1);
  Line(40);
  table.DefinePassVariable(a, 2);
  EXPECT_EQ(ctx.Pass.ErrorCount, 1);
  EXPECT_EQ(a->Mode, T_Addr);
}

TEST_F(SymbolTableTest, FixedFloatAndString) {
  pTRec f = table.Declare("f");
  table.DefineFloat(f, 1.5L);
  EXPECT_EQ(f->Mode, T_FixedVal);
  EXPECT_EQ(f->Val.Sort, erFloat);
  Pass(2);
  table.DefineFloat(f, 2.5L);  // no comparison with the earlier value
  EXPECT_EQ(f->Val.Float, 2.5L);
  EXPECT_EQ(f->LastPass, 2);
  EXPECT_EQ(ctx.Pass.ErrorCount, 0);

  pTRec s = table.Declare("s");
  table.DefineString(s, "one");
  EXPECT_EQ(s->Mode, T_FixedVal);
  EXPECT_EQ(s->LastPass, 2);
  Pass(3);
  table.DefineString(s, "two");
  EXPECT_EQ(s->Val.Str, "two");
  EXPECT_EQ(s->LastPass, 2);  // a fixed string takes the text, its pass unchanged
  EXPECT_EQ(ctx.Pass.ErrorCount, 0);

  pTRec a = table.Declare("a");
  table.DefineAddress(a, 1);
  Line(7);
  table.DefineFloat(a, 1.0L);
  Line(8);
  table.DefineString(a, "x");
  EXPECT_EQ(ctx.Pass.ErrorCount, 2);
  EXPECT_EQ(a->Val.Sort, erInteger);
}

TEST_F(SymbolTableTest, AssignValueRules) {
  pTRec v = table.Declare("var");
  // The last argument chooses the kind: false makes a variable, which may change its sort freely,
  // true makes a fixed value, which later assignments must match.
  table.AssignValue(v, TExpRes::String("x"), false);
  EXPECT_EQ(v->Mode, T_VarVal);
  table.AssignValue(v, TExpRes::FloatValue(2.0L), false);  // variables take anything
  EXPECT_EQ(v->Val.Sort, erFloat);
  Line(1);
  table.AssignValue(v, TExpRes::Error(), false);
  EXPECT_EQ(ctx.Pass.ErrorCount, 1);
  EXPECT_EQ(v->Val.Sort, erError);  // stored all the same

  // First is assigned in pass 2 and Again in pass 3. A match needs the same sort and the same
  // value, with case kept in strings; 49 is the code of the character 1, yet the string and the
  // integer still differ.
  struct TCase {
    TExpRes First, Again;
    bool bError;
  } cases[] = {
      {TExpRes::Integer(5), TExpRes::Integer(5), false},
      {TExpRes::Integer(5), TExpRes::Integer(6), true},
      {TExpRes::String("Abc"), TExpRes::String("Abc"), false},
      {TExpRes::String("Abc"), TExpRes::String("abc"), true},
      {TExpRes::FloatValue(0.5L), TExpRes::FloatValue(0.5L), false},
      {TExpRes::FloatValue(0.5L), TExpRes::FloatValue(0.25L), true},
      {TExpRes::Integer(1), TExpRes::FloatValue(1.0L), true},  // same number, other sort
      {TExpRes::String("1"), TExpRes::Integer(49), true},
      {TExpRes::Integer(0), TExpRes::Error(), true},
  };
  int line = 10;
  for (const auto& c : cases) {
    pTRec p = table.Declare("fixed" + std::to_string(line));
    Pass(2);
    table.AssignValue(p, c.First, true);
    EXPECT_EQ(p->Mode, T_FixedVal);
    Pass(3);
    Line(++line);
    table.AssignValue(p, c.Again, true);
    EXPECT_EQ(ctx.Pass.ErrorCount, c.bError ? 1 : 0) << line;
    EXPECT_EQ(p->Val.Sort, c.First.Sort) << line;  // compared, never changed
    EXPECT_EQ(p->LastPass, 3);
  }

  pTRec m = table.Declare("mac");
  m->Mode = T_Macro;
  Pass(4);
  Line(50);
  table.AssignValue(m, TExpRes::Integer(1), false);
  EXPECT_EQ(ctx.Pass.ErrorCount, 1);
}

TEST_F(SymbolTableTest, ValueOrDefaultAndCountedValueOrDefault) {
  table.AssignValue(table.Declare("half"), TExpRes::FloatValue(2.5L), true);
  table.AssignValue(table.Declare("threehalf"), TExpRes::FloatValue(3.5L), false);
  table.AssignValue(table.Declare("neghalf"), TExpRes::FloatValue(-2.5L), false);
  table.AssignValue(table.Declare("str"), TExpRes::String("7"), true);
  table.DefineAddress(table.Declare("addr"), -3);
  pTRec mac = table.Declare("mac");
  mac->Mode = T_Macro;
  mac->Val = TExpRes::Integer(9);
  table.Declare("undef");
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Strings,
  // undefined and missing names give the default 99 in both forms. They part on the macro, where
  // the plain form returns the default and the counted form reads the stored 9.
  struct TCase {
    const char* Name;
    int32_t Plain, Counted;
  } cases[] = {
      {"half", 2, 2},   {"threehalf", 4, 4}, {"neghalf", -2, -2}, {"str", 99, 99},
      {"addr", -3, -3}, {"mac", 99, 9},      {"undef", 99, 99},   {"none", 99, 99},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(table.ValueOrDefault(c.Name, 99), c.Plain) << c.Name;
    EXPECT_EQ(table.CountedValueOrDefault(c.Name, 99), c.Counted) << c.Name;
  }
  EXPECT_EQ(table.Find("half", false)->RefCount, 1);  // only the counted form counts
  // Huge floats keep the low 32 bits of the rounded value; no undefined behaviour.
  table.AssignValue(table.Declare("big"), TExpRes::FloatValue(4294967301.5L), false);
  // 4294967301.5 lies between 2^32 + 5 and 2^32 + 6; the even one is 2^32 + 6, whose low 32 bits
  // are 6.
  EXPECT_EQ(table.ValueOrDefault("big", 0), 6);
  table.AssignValue(table.Declare("inf"), TExpRes::FloatValue(1e4000L), false);
  // Where long double is the 80-bit format, 1e4000 is a finite multiple of 2^32, so the low 32
  // bits are 0 and the default 5 is not used.
  EXPECT_EQ(table.ValueOrDefault("inf", 5), 0);
}

TEST_F(SymbolTableTest, AliasAndParametersAreStoredAndReleased) {
  pTRec a = table.Declare("myalias");
  a->Mode = T_Alias;
  a->StartLex->lTxt = "ld a,(hl)";
  a->StartLex->LPos = 4;
  EXPECT_EQ(table.Find("myalias", false)->StartLex->lTxt, "ld a,(hl)");
  EXPECT_EQ(table.Find("myalias", false)->Mode, T_Alias);

  pTRec m = table.Declare("mac");
  m->Mode = T_Macro;
  // Points at the link to fill next, first the head in the record and then each new pNext, so
  // appending needs no walk and the order is kept.
  TpMacroParam* tail = &m->pMacroParams;
  for (int i = 0; i < 100000; ++i) {  // a long list is released without recursion
    *tail = new TMacroParam;
    (*tail)->Name = "parameter_with_a_long_name_" + std::to_string(i);
    tail = &(*tail)->pNext;
  }
  table.ReleaseParams(m);
  EXPECT_EQ(m->pMacroParams, nullptr);
  m->pMacroParams = new TMacroParam;  // left for ReleaseAll (the leak checker watches)
  m->pMacroParams->Name = "p";

  bool observed = false;
  table.SetReleaseObserver([&] { observed = true; });
  table.ReleaseAll();
  EXPECT_TRUE(observed);
  EXPECT_EQ(table.FirstSymbol(), nullptr);
  EXPECT_EQ(table.LastDeclared(), nullptr);
  EXPECT_EQ(table.Find("myalias", false), nullptr);
  EXPECT_EQ(table.SymbolCount(), 0);
  // The observer refers to a local variable while the table lives on until the fixture is
  // destroyed, so it is taken out before the test body ends.
  table.SetReleaseObserver(nullptr);
  EXPECT_EQ(table.Declare("fresh")->Name, "fresh");
}

TEST_F(SymbolTableTest, ItemLineComesFromTheInstalledSource) {
  int32_t itemLine = 77;
  table.SetItemLineSource(&itemLine);
  Line(5);
  pTRec p = table.Declare("x");
  EXPECT_EQ(p->Line, 77);
  table.DefineAddress(p, 1);
  Pass(2);
  itemLine = 78;
  table.DefineAddress(p, 2);
  EXPECT_EQ(p->RedefinedLine, 78);
}

// Names of one length that differ only in their last character, an empty
// name, and a joined name: each lookup form finds exactly its own record.
TEST_F(SymbolTableTest, LookupFormsAgreeOnNamesOfEqualLength) {
  const char* names[] = {"lab1", "lab2", "lab", "", "lab12"};
  pTRec recs[5];
  for (int i = 0; i < 5; ++i) recs[i] = table.DeclareWithHash(names[i], NameHash(std::string_view(names[i])));
  for (int i = 0; i < 5; ++i) {
    const std::string_view n = names[i];
    EXPECT_EQ(table.Declare(n), recs[i]) << n;
    EXPECT_EQ(table.Find(n, false), recs[i]) << n;
    EXPECT_EQ(table.FindWithHash(n, NameHash(n), false), recs[i]) << n;
    for (int j = 0; j < 5; ++j)
      if (j != i) {
        EXPECT_NE(recs[j], recs[i]);
      }
  }
  // lab and 12 make lab12, record 4; la and b2 make lab2, record 1, so the place of the split does
  // not matter.
  EXPECT_EQ(table.FindJoined("lab", "12", false), recs[4]);
  EXPECT_EQ(table.FindJoined("la", "b2", false), recs[1]);
  EXPECT_EQ(table.FindJoined("lab", "3", false), nullptr);
  EXPECT_EQ(table.Find("lab3", false), nullptr);
  EXPECT_EQ(table.SymbolCount(), 5);
}

}  // namespace
}  // namespace tevo
