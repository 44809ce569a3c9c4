// The symbol table seen from the pass driver: settling, the undefined-symbol
// and redefinition reports, the register-setting, SNA-vector and CP/M lookups.
// A stand-in statement processor defines symbols directly in every pass.
#include <gtest/gtest.h>

#include <sstream>

#include "harness/Runner.h"
#include "symbols/DriverSymbols.h"
#include "symbols/Predefined.h"

namespace tevo {
namespace {

using test::RunSource;
using test::TextEq;

// What the run left behind, captured when the outputs are dispatched.
struct TObserved {
  TSnapRegs Snap;
  TCpmSettings Cpm;
  std::string Drives;
  int32_t LastPass = 0;
  std::string SrcDir, TimeStr;
};

using TBody = std::function<void(TAssembler&, TSymbolTable&)>;

class TStandInProcessor : public IStatementProcessor {
 public:
  TStandInProcessor(TAssembler& ctx, TBody body, TObserved& seen)
      : Table(ctx.Msg, ctx.Pass, ctx.Files), ctx_(ctx), pre_(ctx.Msg, ctx.Pass, ctx.Files, ctx.WorkDir, Table), body_(std::move(body)), seen_(seen) {}
  void AssemblePass(int) override {
    ctx_.BeginPass();
    pre_.DefinePredefinedSymbols();
    ctx_.Pass.StatementCount = 1;  // a source of one statement
    body_(ctx_, Table);
    seen_.SrcDir = Table.Find("TEVOSRCDIR", false)->Val.Str;
    seen_.TimeStr = Table.Find("TIMESTR", false)->Val.Str;
  }
  TSymbolTable Table;

 private:
  TAssembler& ctx_;
  TPredefinedSymbols pre_;
  TBody body_;
  TObserved& seen_;
};

class TCaptureOutputs : public IOutputDispatcher {
 public:
  TCaptureOutputs(TAssembler& ctx, TObserved& seen) : ctx_(ctx), seen_(seen) {}
  void Dispatch() override {
    seen_.Snap = ctx_.Snap;
    seen_.Cpm = ctx_.Cpm.Settings();
    seen_.Drives = ctx_.Cpm.Drives();
    seen_.LastPass = ctx_.Pass.PassNumber;
  }

 private:
  TAssembler& ctx_;
  TObserved& seen_;
};

test::TRunResult RunWithSymbols(TBody body, TObserved& seen, const std::string& source = "nop\n") {
  test::TRunOptions opts;
  opts.Setup = [&](TAssembler& c) {
    auto proc = std::make_unique<TStandInProcessor>(c, body, seen);
    c.SetDriverSymbols(std::make_unique<TDriverSymbols>(proc->Table));
    c.SetProcessor(std::move(proc));
    c.SetOutputs(std::make_unique<TCaptureOutputs>(c, seen));
  };
  return RunSource(source, opts);
}

// A reference as the evaluator makes it: declare, count it when undefined.
int32_t Reference(TAssembler& c, TSymbolTable& t, const char* name, int line) {
  c.Pass.StatementLine = line;
  pTRec p = t.Declare(name);
  if (p->Mode == T_Undef) ++c.Pass.UndefCount;
  return p->Val.Int;
}

void Label(TAssembler& c, TSymbolTable& t, const char* name, int line, int32_t value) {
  c.Pass.StatementLine = line;
  t.DefineAddress(t.Declare(name), value);
}

TEST(SymbolDriverTest, ForwardReferenceAndChangedLabelSettle) {
  TObserved seen;
  auto r = RunWithSymbols(
      [](TAssembler& c, TSymbolTable& t) {
        int32_t later = Reference(c, t, "later", 1);
        Label(c, t, "moving", 2, later == 0 ? 5 : 7);  // 5 in pass 1, 7 from pass 2
        Label(c, t, "later", 3, 0x8000);
      },
      seen);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(TextEq("nErrors = 0 nRedef = 0 nUndef = 0\n", r.Err));
  EXPECT_EQ(seen.LastPass, 4);  // pass 2 changes "moving", pass 3 is clean, pass 4 is final
  EXPECT_EQ(seen.SrcDir, r.Dir);
  EXPECT_EQ(seen.TimeStr, "09:41 am Tue 3/Dec/2024");
}

TEST(SymbolDriverTest, UndefinedReportInCreationOrderWithFirstUse) {
  TObserved seen;
  auto r = RunWithSymbols(
      [](TAssembler& c, TSymbolTable& t) {
        Reference(c, t, "ghost", 7);
        Reference(c, t, "Ghost", 3);
        Reference(c, t, "ghost", 9);
        Label(c, t, "real", 10, 1);
      },
      seen);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(TextEq(
      "nErrors = 0 nRedef = 0 nUndef = 3\n"
      "main.asm:    7  : Label ghost is undefined\n"
      "main.asm:    3  : Label Ghost is undefined\n",
      r.Err));
}

TEST(SymbolDriverTest, AlternatingLabelEndsWithRedefinitionReport) {
  TObserved seen;
  auto r = RunWithSymbols([](TAssembler& c, TSymbolTable& t) { Label(c, t, "flip", 3, c.Pass.PassNumber % 2); }, seen);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(TextEq(
      "nErrors = 0 nRedef = 1 nUndef = 0\n"
      "\"main.asm\":    3 : Symbol redefined: flip\n",
      r.Err));
  // Pass 2 is compared with a previous count of 0 (progress); passes 3 to 23
  // make none, the 21st ends the loop, and pass 24 is the final pass.
  EXPECT_EQ(seen.LastPass, 24);
}

// An equal value leaves LastPass alone, so from pass 2 on the first of two
// different definitions confirms nothing and the second counts as a change
// between passes; the error and the redefinition alternate from pass to pass.
TEST(SymbolDriverTest, TwoValuesInOnePassAreLabelRedefinedInEveryPass) {
  TObserved seen;
  auto r = RunWithSymbols(
      [](TAssembler& c, TSymbolTable& t) {
        Label(c, t, "dup", 2, 1);
        Label(c, t, "dup", 4, 2);
      },
      seen);
  EXPECT_EQ(r.ExitCode, 1);
  // Every pass has the error; pass 3 makes no progress, so pass 4 is final.
  EXPECT_EQ(seen.LastPass, 4);
  EXPECT_TRUE(TextEq(
      "main.asm:    4  : error: Label Redefined\n"
      "main.asm:    4  : note: \"dup\" is defined twice\n"
      "nErrors = 1 nRedef = 0 nUndef = 0\n",
      r.Err));

}

TEST(SymbolDriverTest, RegisterSnaVectorAndCpmSettings) {
  TObserved seen;
  auto r = RunWithSymbols(
      [](TAssembler& c, TSymbolTable& t) {
        Label(c, t, "Tevo_SP", 1, 0);
        Label(c, t, "Tevo_HL", 2, 0x1234);
        Label(c, t, "Tevo_L", 3, 0x99);
        Label(c, t, "TEVOPC", 4, 0x8000);
        Label(c, t, "tevo_p7ffd", 5, 0x10);
        t.AssignValue(t.Declare("bOnlyUse128KSNAVector"), TExpRes::String("yes"), true);
        t.AssignValue(t.Find("Tevo_cpm_disk_cnt", false), TExpRes::Integer(4), false);
        t.AssignValue(t.Declare("Tevo_cpm_drives"), TExpRes::String("disks\\a.dsk"), true);
      },
      seen);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(seen.Snap.SP, 0);  // a symbol equal to 0 still overrides the machine default
  EXPECT_EQ(seen.Snap.HL, 0x1299);
  EXPECT_EQ(seen.Snap.PC, 0x8000);
  EXPECT_EQ(seen.Snap.IFF1, 1);
  EXPECT_EQ(seen.Snap.P7FFD, 0x10);
  EXPECT_EQ(seen.Snap.P1FFD, -1);
  EXPECT_TRUE(seen.Snap.bOnlyUse128KSNAVector);
  const int32_t cpm[7] = {128, 32, 2048, 512, 1, 0, 4};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(seen.Cpm.*kCpmSettingSymbols[i].Field, cpm[i]) << i;
  EXPECT_EQ(seen.Drives, test::HostPath(r.Dir + "/disks/a.dsk"));
}

class DriverSymbolsTest : public ::testing::Test {
 protected:
  DriverSymbolsTest() : ctx(out, err, "/tmp"), table(ctx.Msg, ctx.Pass, ctx.Files), sym(table) { sym.RunSetUp(); }
  std::ostringstream out, err;
  TAssembler ctx;
  TSymbolTable table;
  TDriverSymbols sym;
};

TEST_F(DriverSymbolsTest, TruthAndStringQueries) {
  struct TCase {
    VarType Mode;
    TExpRes Val;
    bool bTruthy, bString;
  } cases[] = {
      {T_Addr, TExpRes::Integer(2), true, false},       {T_Addr, TExpRes::Integer(0), false, false},
      {T_VarVal, TExpRes::FloatValue(0.25L), true, false}, {T_FixedVal, TExpRes::FloatValue(0), false, false},
      {T_FixedVal, TExpRes::String("x"), true, true},    {T_VarVal, TExpRes::String(""), false, true},
      {T_Macro, TExpRes::Integer(1), false, false},      {T_Alias, TExpRes::String("x"), false, false},
      {T_Undef, TExpRes::Integer(1), false, false},
  };
  int i = 0;
  for (const auto& c : cases) {
    const std::string name = "sym" + std::to_string(i++);
    pTRec p = table.Declare(name);
    p->Mode = c.Mode;
    p->Val = c.Val;
    EXPECT_EQ(sym.IsTruthy(name), c.bTruthy) << name;
    std::string s = "unchanged";
    EXPECT_EQ(sym.FindString(name, s), c.bString) << name;
    if (c.bString) {
      EXPECT_EQ(s, c.Val.Str);
    }
    int32_t v = -1;
    EXPECT_TRUE(sym.FindInteger(name, v));
    EXPECT_EQ(v, c.Val.Int);
    EXPECT_EQ(p->RefCount, 2);  // the truth test and the integer lookup count
  }
  EXPECT_FALSE(sym.IsTruthy("absent"));
  int32_t v = 7;
  EXPECT_FALSE(sym.FindInteger("absent", v));
  EXPECT_EQ(v, 7);
}

TEST_F(DriverSymbolsTest, ReportsWalkCreationOrder) {
  ctx.Pass.PassNumber = 1;
  ctx.Pass.StatementLine = 1;
  table.DefineAddress(table.Declare("b"), 1);
  table.Declare("undef1");
  table.DefineAddress(table.Declare("a"), 1);
  ctx.Pass.StatementLine = 2;
  table.Declare("undef2");
  ctx.Pass.PassNumber = 2;
  ctx.Files.cSourceListPos = 2;
  ctx.Pass.StatementLine = 8;
  table.DefineAddress(table.Find("a", false), 2);
  table.DefineAddress(table.Find("b", false), 2);
  std::string seen;
  sym.ForEachUndefined([&](const std::string& n, int src, int line) {
    seen += n + "@" + std::to_string(src) + ":" + std::to_string(line) + " ";
  });
  sym.ForEachRedefined([&](const std::string& n, int src, int line) {
    seen += n + "@" + std::to_string(src) + ":" + std::to_string(line) + " ";
  });
  EXPECT_EQ(seen, "undef1@0:1 undef2@0:2 b@2:8 a@2:8 ");
}

}  // namespace
}  // namespace tevo
