// Program entry, run loop and pass driver: usage and not-found lines, the
// convergence rules (through a stand-in statement processor that reports
// chosen counts per pass), the final pass, register-setting symbols, reports.
#include <gtest/gtest.h>

#include <map>

#include "harness/Runner.h"

namespace tevo {
namespace {

using test::RunSource;
using test::RunTevo;
using test::TextEq;
using test::TRunOptions;

// The count line of a run without errors. It goes to the error stream even on success, so a clean
// run does not leave that stream empty.
const char* const kClean = "nErrors = 0 nRedef = 0 nUndef = 0\n";

TEST(ProgramEntry, NoArgumentPrintsUsage) {
  TRunOptions o;
  // An empty argument list, which is not the same as an empty file name; that case is in
  // MissingFileIsNamedAsTyped.
  o.Args = {};
  auto r = RunSource("", o);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(TextEq(
      "Tevo (command line) Z80 assembler... Version 4.14 9 Oct 2024\n"
      "Usage: Tevo expects only one parameter - the first source file\n"
      "e.g. \"tevo test.asm\"\n",
      r.Out));
  // The usage text goes to standard output and the reason to the error stream, with exit code 1.
  // Asking for help prints the same text but exits with 0.
  EXPECT_TRUE(TextEq("No file specified\n", r.Err));
}

// Both words are answered before any source is looked at: main.asm is also on the command line,
// yet nothing is assembled and not even the count line appears.
TEST(ProgramEntry, HelpAndVersionAnswerOnStandardOutput) {
  const std::string version = "Tevo (command line) Z80 assembler... Version 4.14 9 Oct 2024\n";
  const std::pair<const char*, std::string> cases[] = {
      {"--help", version + "Usage: Tevo expects only one parameter - the first source file\n"
                           "e.g. \"tevo test.asm\"\n"},
      {"--version", version},
  };
  for (const auto& [arg, out] : cases) {
    TRunOptions o;
    o.Args = {arg, "main.asm"};
    auto r = RunSource("", o);
    EXPECT_EQ(r.ExitCode, 0) << arg;
    EXPECT_TRUE(TextEq(out, r.Out)) << arg;
    EXPECT_EQ(r.Err, "") << arg;
  }
  // Any other option-like word is still a file name.
  TRunOptions o;
  o.Args = {"--helper"};
  auto r = RunSource("", o);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(TextEq(" Source file \"--helper\" not found\n", r.Err));
}

TEST(ProgramEntry, MissingFileIsNamedAsTyped) {
  // The names cover a backslash, a space, a byte that is not valid UTF-8, an empty name and a
  // folder. All must come back in the message unchanged, with no path conversion showing through.
  for (std::string name : {"mian.asm", "sub\\x y.asm", "caf\xE9.asm", "", "."}) {
    TRunOptions o;
    o.Args = {name};
    auto r = RunSource("", o);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_TRUE(TextEq(" Source file \"" + name + "\" not found\n", r.Err));
  }
}

// The folder exists because a file is placed in it. Existence alone is thus not enough for a
// source.
TEST(ProgramEntry, FolderIsNotASourceFile) {
  TRunOptions o;
  o.Args = {"dir"};
  auto r = RunTevo({{"dir/x.asm", ""}}, o);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(TextEq(" Source file \"dir\" not found\n", r.Err));
}

// An extra argument brings a warning on standard output but does not fail the run, and an empty
// source is a valid program.
TEST(ProgramEntry, EmptySourceAssembles) {
  TRunOptions o;
  o.Args = {"main.asm", "ignored.asm"};
  auto r = RunSource("", o);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(TextEq("Warning: argument \"ignored.asm\" is ignored: tevo takes one source file, and the rest is "
                     "said inside it\nAssembling: main.asm\nAssembled: main.asm\nNote: no file written: no output directive was assembled\n",
                     r.Out));
  EXPECT_TRUE(TextEq(kClean, r.Err));
}

// The two progress lines name the file differently: the first shows the name part alone, the
// second the path as given.
TEST(ProgramEntry, PathIsEchoedUnchangedAndShortNameIsItsNamePart) {
  TRunOptions o;
  o.Args = {"src/game.asm"};
  auto r = RunTevo({{"src/game.asm", "; text\n"}}, o);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(TextEq("Assembling: game.asm\nAssembled: src/game.asm\nNote: no file written: no output directive was assembled\n", r.Out));
}

// Unusual input must end in a fixed message. The line of a megabyte gives a single syntax error,
// and a UTF-8 mark before the first comment is not taken for text. The first case passes its
// length because it starts with zero bytes.
TEST(ProgramEntry, OddFirstSourcesGiveDefinedResults) {
  struct Case {
    std::string Text;
    int Exit;
    const char* Err;
  } cases[] = {
      {std::string("\0\0\x80\xFF\n", 5), 1, "main.asm:    1  : error: Syntax Error\nnErrors = 1 nRedef = 0 nUndef = 0\n"},
      {std::string(1 << 20, 'x'), 1, "main.asm:    1  : error: Syntax Error\nnErrors = 1 nRedef = 0 nUndef = 0\n"},
      {"; no final line end", 0, kClean},
      {"\xEF\xBB\xBF; UTF-8 with a mark\r\n", 0, kClean},
  };
  for (const auto& c : cases) {
    auto r = RunSource(c.Text);
    EXPECT_EQ(r.ExitCode, c.Exit);
    EXPECT_TRUE(TextEq(c.Err, r.Err));
  }
}

// Counts a stand-in pass reports.
struct TPassCounts {
  // The scripts fill this struct by position, as in TPassCounts{5, 0, 0, 1} for five statements
  // and one undefined symbol, so the order of the fields must not change. Left empty, it describes
  // a clean pass with one statement.
  int Statements = 1;
  int Errors = 0;
  int Redefs = 0;
  int Undefs = 0;
  bool Realign = false;
  bool Fatal = false;
  bool Compress = false;
};

// What the driver had set when a pass began, copied at that moment because the pass state changes
// from one pass to the next.
struct TPassLog {
  int Pass;
  bool FinalPass;
  bool OutputPass;
  bool PostLoop;
};

// Statement processing stand-in: reports the counts a script chooses for each
// pass and logs what the driver set before the call.
class TScriptedProcessor : public IStatementProcessor {
 public:
  // The log belongs to the test and has to outlive the run, since the processor is owned by the
  // assembler and holds just a pointer to it.
  TScriptedProcessor(TAssembler& ctx, std::function<TPassCounts(int)> script, std::vector<TPassLog>* log)
      : ctx_(ctx), script_(std::move(script)), log_(log) {}
  void AssemblePass(int) override {
    // Comes before everything else, so that the counts below are written into the state of the new
    // pass.
    ctx_.BeginPass();
    TPassState& p = ctx_.Pass;
    // Logged before the script is called, so a script that looks at the log size already finds the
    // current pass in it. LabelsMovedByTheCompressedPassSettle counts on this.
    log_->push_back({p.PassNumber, p.bFinalPass, p.bOutputPass, p.bPostLoop});
    TPassCounts c = script_(p.PassNumber);
    p.StatementCount = c.Statements;
    // Errors go through the message module instead of being set as a number, so the driver's
    // counting and printing are exercised too. Each gets its own line number, starting at 1.
    for (int i = 0; i < c.Errors; ++i) {
      p.StatementLine = i + 1;
      ctx_.Msg.Error(ecSyntax);
    }
    p.RedefCount = c.Redefs;
    p.UndefCount = c.Undefs;
    p.bRealignRequest = c.Realign;
    if (c.Compress) p.Compress.bRequested = true;
    if (c.Fatal) {
      // The line number that FatalErrorAborts expects in the message.
      p.StatementLine = 7;
      ctx_.Msg.Fatal(ecOutOfResources);
    }
  }

 private:
  TAssembler& ctx_;
  std::function<TPassCounts(int)> script_;
  std::vector<TPassLog>* log_;
};

struct TScriptRun {
  std::vector<TPassLog> Log;
  test::TRunResult Result;
  int LastLoopPass() const { return Log.size() >= 2 ? Log[Log.size() - 2].Pass : 0; }
  // The last pass logged. That is the final pass as long as the script does not ask for
  // compression, which adds passes after it.
  int FinalPass() const { return Log.empty() ? 0 : Log.back().Pass; }
};

// Runs the driver on an empty source with the scripted processor in place of the real one and
// returns the log with the result. The captured references are good for the whole run, because
// RunSource returns before this function does.
TScriptRun RunScript(std::function<TPassCounts(int)> script) {
  TScriptRun run;
  TRunOptions o;
  o.CompareReplay = false;  // the log would hold the passes of both runs
  o.Setup = [&](TAssembler& ctx) { ctx.SetProcessor(std::make_unique<TScriptedProcessor>(ctx, script, &run.Log)); };
  run.Result = RunSource("", o);
  return run;
}

// The numbers are those of the final pass, one more than the last loop pass. At least two loop
// passes are made, so a clean program ends with pass 3. With one redefinition every time, the loop
// gives up after pass 23 and the final pass is 24. With redefinitions of 6 - p, pass 6 is the
// first without any, hence 7.
TEST(PassDriver, ConvergenceStoppingPoints) {
  struct Case {
    const char* Name;
    std::function<TPassCounts(int)> Script;
    int FinalPass;
    bool Success;
  } cases[] = {
      {"clean program: loop ends after pass 2", [](int) { return TPassCounts{}; }, 3, true},
      {"empty source: statement count 0", [](int) { return TPassCounts{0}; }, 3, true},
      {"forward reference settles in pass 2",
       [](int p) { return p == 1 ? TPassCounts{5, 0, 0, 1} : TPassCounts{5}; }, 3, true},
      {"syntax error: no progress with errors after pass 3",
       [](int) { return TPassCounts{5, 1}; }, 4, false},
      {"alternating label: 21 passes without progress",
       [](int) { return TPassCounts{5, 0, 1}; }, 24, false},
      {"always changing statement count: stops after pass 201",
       [](int p) { return TPassCounts{p, 0, 1}; }, 202, false},
      {"shrinking redefinitions count as progress",
       [](int p) { return TPassCounts{5, 0, p < 6 ? 6 - p : 0}; }, 7, true},
      {"realignment request keeps the loop going",
       [](int p) { TPassCounts c{5}; c.Realign = p < 4; return c; }, 5, true},
      {"undefined symbol forever: no progress for 21 passes",
       [](int) { return TPassCounts{5, 0, 0, 2}; }, 24, false},
  };
  for (const auto& c : cases) {
    auto run = RunScript(c.Script);
    EXPECT_EQ(run.FinalPass(), c.FinalPass) << c.Name;
    EXPECT_EQ(run.Result.ExitCode, c.Success ? 0 : 1) << c.Name;
    // Passes are numbered 1, 2, 3, ... without gaps, and only the final pass is post-loop.
    for (size_t i = 0; i < run.Log.size(); ++i) {
      EXPECT_EQ(run.Log[i].Pass, static_cast<int>(i) + 1) << c.Name;
      // The last entry must be marked as post-loop and no earlier one may be, whether or not the
      // run succeeded.
      EXPECT_EQ(run.Log[i].PostLoop, i + 1 == run.Log.size()) << c.Name;
    }
    // The pass after the loop is made for failed runs as well, but it carries the final-pass flag
    // only if the loop converged.
    EXPECT_EQ(run.Log.back().FinalPass, c.Success) << c.Name;
  }
}

TEST(PassDriver, SyntaxErrorIsPrintedOnceInTheFinalPass) {
  auto run = RunScript([](int) { return TPassCounts{5, 1}; });
  EXPECT_TRUE(TextEq("main.asm:    1  : error: Syntax Error\nnErrors = 1 nRedef = 0 nUndef = 0\n", run.Result.Err));
  EXPECT_TRUE(TextEq("Assembling: main.asm\n", run.Result.Out));
}

// Errors in an early pass may stem from symbols not known yet. The three from pass 1 must
// therefore leave no trace in the count line or the exit code.
TEST(PassDriver, PassOneErrorThatDisappearsIsNeverPrinted) {
  auto run = RunScript([](int p) { return p == 1 ? TPassCounts{5, 3} : TPassCounts{5}; });
  EXPECT_EQ(run.Result.ExitCode, 0);
  EXPECT_TRUE(TextEq(kClean, run.Result.Err));
}

// A fatal error ends the run at once, so ABORTED! takes the place of the count line.
TEST(PassDriver, FatalErrorAborts) {
  auto run = RunScript([](int) { TPassCounts c{5}; c.Fatal = true; return c; });
  EXPECT_EQ(run.Log.size(), 1u);  // no further pass, no final pass
  EXPECT_EQ(run.Result.ExitCode, 1);
  EXPECT_TRUE(TextEq("main.asm:    7  : error: Ran out of resources - endless loop?\nABORTED!\n", run.Result.Err));
}

TEST(PassDriver, OutputPassFlagAndCompressedPass) {
  // Without a compression request the pass after the loop is itself the output pass; the rest of
  // the test shows how a request changes that.
  auto plain = RunScript([](int) { return TPassCounts{}; });
  EXPECT_TRUE(plain.Log.back().OutputPass);

  std::vector<TPassLog> log;
  std::vector<std::pair<int32_t, int>> compressCalls;  // result cell on entry, pass number
  // Records where the result cell stood at each call and then moves it to 0x6000, a value the
  // driver would not set itself. If the driver set the cell anew before the second call, the
  // second record would show it.
  struct TFakeCompressor : ICompressor {
    TAssembler* Ctx;
    std::vector<std::pair<int32_t, int>>* Calls;
    int32_t Cell = 0;
    void SetResultCell(int32_t a) override { Cell = a; }
    void Compress(const TCompressRequest& r) override {
      Calls->push_back({Cell, Ctx->Pass.PassNumber});
      Cell = 0x6000;
    }
  };
  TRunOptions o;
  o.CompareReplay = false;  // the log and the calls would hold both runs
  o.Setup = [&](TAssembler& ctx) {
    // Requests compression in every pass, including the two loop passes; the two recorded calls
    // show that those requests are not carried out.
    auto script = [](int) { TPassCounts c; c.Compress = true; return c; };
    ctx.SetProcessor(std::make_unique<TScriptedProcessor>(ctx, script, &log));
    auto comp = std::make_unique<TFakeCompressor>();
    comp->Ctx = &ctx;
    comp->Calls = &compressCalls;
    ctx.SetCompressor(std::move(comp));
  };
  auto r = RunSource("", o);
  EXPECT_EQ(r.ExitCode, 0);
  // Loop passes 1-2, final pass 3 (not the output pass), then the compressed
  // pass, numbered 4 so that labels moving after the block are redefinitions.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2].Pass, 3);
  EXPECT_FALSE(log[2].OutputPass);
  EXPECT_EQ(log[3].Pass, 4);
  EXPECT_TRUE(log[3].OutputPass);
  ASSERT_EQ(compressCalls.size(), 2u);
  // The first compression starts from 0x5B00, set by the driver, and the second from the cell the
  // first one left. The address is carried over so that the compressed pass can see the result.
  EXPECT_EQ(compressCalls[0], std::make_pair(int32_t(0x5B00), 3));
  EXPECT_EQ(compressCalls[1], std::make_pair(int32_t(0x6000), 4));
}

// After the compressed pass, labels behind the block may have new addresses, which shows up as
// redefinitions. The driver then repeats the pass until none are reported, at most 20 times: 3 + 1
// + 20 = 24 passes. Compression runs from pass 3 on, so the calls are two fewer than the passes.
TEST(PassDriver, LabelsMovedByTheCompressedPassSettle) {
  struct TCountingCompressor : ICompressor {
    int* Calls = nullptr;
    void Compress(const TCompressRequest&) override { ++*Calls; }
  };
  struct Case {
    const char* Name;
    int RedefPasses;  // passes after the final pass that report a redefinition
    size_t Passes;
    int Calls;
    int Exit;
  } cases[] = {
      {"nothing moves: one compressed pass", 0, 4, 2, 0},
      {"labels move once: one settling pass", 1, 5, 3, 0},
      {"labels keep moving: 20 settling passes, then the run fails", 100, 24, 22, 1},
  };
  for (const auto& c : cases) {
    std::vector<TPassLog> log;
    int calls = 0;
    TRunOptions o;
    o.CompareReplay = false;  // the log and the calls would hold both runs
    o.Setup = [&](TAssembler& ctx) {
      auto script = [&log, &c](int) {
        TPassCounts k;
        k.Compress = true;
        // The log already includes the current pass, so its size minus 3 counts the passes after
        // the final one. With RedefPasses 1, pass 4 reports a redefinition because 4 - 3 = 1, and
        // pass 5 no longer does.
        if (log.size() > 3 && static_cast<int>(log.size()) - 3 <= c.RedefPasses) k.Redefs = 1;
        return k;
      };
      ctx.SetProcessor(std::make_unique<TScriptedProcessor>(ctx, script, &log));
      auto p = std::make_unique<TCountingCompressor>();
      p->Calls = &calls;
      ctx.SetCompressor(std::move(p));
    };
    auto r = RunSource("", o);
    EXPECT_EQ(log.size(), c.Passes) << c.Name;
    EXPECT_EQ(calls, c.Calls) << c.Name;
    EXPECT_EQ(r.ExitCode, c.Exit) << c.Name;
    for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].Pass, static_cast<int>(i) + 1) << c.Name;
    // Index 3 is pass 4, the first compressed one. The settling passes have to be full output
    // passes too, since any of them may be the last.
    for (size_t i = 3; i < log.size(); ++i) EXPECT_TRUE(log[i].FinalPass && log[i].OutputPass) << c.Name;
  }
}

// Symbols the driver reads after the final pass, from a fixed table.
class TFakeSymbols : public IDriverSymbols {
 public:
  std::map<std::string, int32_t> Ints;
  std::map<std::string, std::string> Strings;
  // Each entry is a name, a number for the source file and a line. The tests use file number 0,
  // which the reports print as main.asm.
  std::vector<std::tuple<std::string, int, int>> Undefined, Redefined;
  std::vector<std::string> Lookups;
  // Leaves v untouched when the name is missing, so the caller has to go by the result. A symbol
  // with the value 0 counts as found.
  bool FindInteger(const std::string& name, int32_t& v) override {
    Lookups.push_back(name);
    auto it = Ints.find(name);
    if (it == Ints.end()) return false;
    v = it->second;
    return true;
  }
  // The count is checked first because operator[] would insert a missing name, and FindInteger
  // would then find it with the value 0.
  bool IsTruthy(const std::string& name) override { return Ints.count(name) && Ints[name] != 0; }
  bool FindString(const std::string& name, std::string& v) override {
    auto it = Strings.find(name);
    if (it == Strings.end()) return false;
    v = it->second;
    return true;
  }
  int32_t ValueOrDefault(const std::string& name, int32_t d) override {
    auto it = Ints.find(name);
    return it == Ints.end() ? d : it->second;
  }
  // Goes through the table in its given order, which is therefore also the order of the report
  // lines.
  void ForEachUndefined(const TVisit& f) override {
    for (auto& [n, s, l] : Undefined) f(n, s, l);
  }
  void ForEachRedefined(const TVisit& f) override {
    for (auto& [n, s, l] : Redefined) f(n, s, l);
  }
};

// Runs a clean stand-in program with the given symbols; hands back the context's snapshot registers.
TSnapRegs RegistersAfter(std::map<std::string, int32_t> ints, int machineModel = 0) {
  // Filled by the dispatcher below while the run is still going on. The assembler belongs to the
  // run, so its registers have to be copied out before RunSource returns.
  TSnapRegs regs;
  std::vector<TPassLog> log;
  TRunOptions o;
  struct TCapture : IOutputDispatcher {
    TAssembler* Ctx;
    TSnapRegs* Out;
    // Output is dispatched after the driver has applied the register symbols, so this copy holds
    // the values that a snapshot writer would see.
    void Dispatch() override { *Out = Ctx->Snap; }
  };
  o.Setup = [&](TAssembler& ctx) {
    ctx.MachineModel = machineModel;
    ctx.SetProcessor(std::make_unique<TScriptedProcessor>(ctx, [](int) { return TPassCounts{}; }, &log));
    auto syms = std::make_unique<TFakeSymbols>();
    // Copied and not moved, because the setup can be called for more than one run and each needs
    // the full table.
    syms->Ints = ints;
    ctx.SetDriverSymbols(std::move(syms));
    auto cap = std::make_unique<TCapture>();
    cap->Ctx = &ctx;
    cap->Out = &regs;
    ctx.SetOutputs(std::move(cap));
  };
  auto r = RunSource("", o);
  EXPECT_EQ(r.ExitCode, 0);
  return regs;
}

TEST(PassDriver, RegisterSettingSymbols) {
  // With no symbols the stack pointer depends on the machine model. An explicit value replaces it,
  // and 0 is a valid one, so the driver must test whether the symbol exists and not whether it is
  // nonzero.
  EXPECT_EQ(RegistersAfter({}).SP, 0xFF40);
  EXPECT_EQ(RegistersAfter({}, 2).SP, 0xFF46);
  EXPECT_EQ(RegistersAfter({}, 5).SP, 0xFF3E);
  EXPECT_EQ(RegistersAfter({}, 7).SP, 0xFF3C);
  EXPECT_EQ(RegistersAfter({{"Tevo_SP", 0}}).SP, 0);

  // Every spelling sets the register; the first that exists wins.
  for (std::string name : {"Tevo_PC", "TevoPC", "TEVO_PC", "TEVOPC", "tevopc", "tevo_pc", "TevoEmulate_PC",
                           "TevoEmulatePC"})
    EXPECT_EQ(RegistersAfter({{name, 0x10000 + 0x1234}}).PC, 0x1234) << name;
  // When two spellings exist, the driver's own order of names decides and not the order of the
  // table. The loop above also shows that a value is cut to 16 bits: 0x11234 gives 0x1234.
  EXPECT_EQ(RegistersAfter({{"TEVO_PC", 1}, {"tevo_pc", 2}}).PC, 1);

  // Single registers override their half of a pair, whatever the lookup order.
  auto r = RegistersAfter({{"Tevo_HL", 0x1234}, {"Tevo_L", 0x56}, {"Tevo_AF", 0xABCD}, {"Tevo_F", 0x01},
                           {"Tevo_AltAF", 0x1122}, {"Tevo_AltA", 0x99}, {"Tevo_BC", 0x0102}, {"Tevo_C", 0x1FF}});
  // HL is set to 0x1234 first and L then replaces the low byte with 0x56. In the same way C =
  // 0x1FF is cut to 0xFF and must not carry into B, so BC becomes 0x01FF.
  EXPECT_EQ(r.HL, 0x1256);
  EXPECT_EQ(r.A, 0xAB);
  EXPECT_EQ(r.F, 0x01);
  EXPECT_EQ(r.AltAF, 0x9922);
  EXPECT_EQ(r.BC, 0x01FF);

  // Interrupt flip-flops follow PC unless IE is given.
  EXPECT_EQ(RegistersAfter({{"Tevo_PC", 0x8000}}).IFF1, 1);
  EXPECT_EQ(RegistersAfter({}).IFF2, 0);
  // An explicit IE of 0 wins over the rule that a given PC turns interrupts on; in the next line
  // any nonzero value counts as 1.
  EXPECT_EQ(RegistersAfter({{"Tevo_PC", 0x8000}, {"Tevo_IE", 0}}).IFF1, 0);
  EXPECT_EQ(RegistersAfter({{"Tevo_IE", 5}}).IFF2, 1);

  auto ports = RegistersAfter({{"Tevo_P7FFD", 0x10}, {"Tevo_IM", 2}});
  EXPECT_EQ(ports.P7FFD, 0x10);
  // Ports without a symbol stay at -1, which sets them apart from a port deliberately given the
  // value 0.
  EXPECT_EQ(ports.P1FFD, -1);
  EXPECT_EQ(ports.PDFFD, -1);
  EXPECT_EQ(ports.IM, 2);
}

// The count line comes first and then one line for each symbol. The two kinds of report are
// formatted differently: the redefinition line has the file name in quotes and the symbol at its
// end.
TEST(PassDriver, UndefinedAndRedefinitionReports) {
  std::vector<TPassLog> log;
  {
    TRunOptions o;
    o.Setup = [&](TAssembler& ctx) {
      ctx.SetProcessor(std::make_unique<TScriptedProcessor>(ctx, [](int) { return TPassCounts{5, 0, 0, 2}; }, &log));
      auto syms = std::make_unique<TFakeSymbols>();
      // The table is separate from the counts that the script reports, so it has to be kept in
      // step by hand: two undefined symbols here and two in the count line.
      syms->Undefined = {{"foo", 0, 3}, {"bar", 0, 12}};
      ctx.SetDriverSymbols(std::move(syms));
    };
    auto r = RunSource("", o);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(TextEq(
        "nErrors = 0 nRedef = 0 nUndef = 2\n"
        "main.asm:    3  : Label foo is undefined\n"
        "main.asm:   12  : Label bar is undefined\n",
        r.Err));
  }
  {
    TRunOptions o;
    o.Setup = [&](TAssembler& ctx) {
      ctx.SetProcessor(std::make_unique<TScriptedProcessor>(ctx, [](int) { return TPassCounts{5, 0, 1}; }, &log));
      auto syms = std::make_unique<TFakeSymbols>();
      syms->Redefined = {{"loop1", 0, 42}};
      ctx.SetDriverSymbols(std::move(syms));
    };
    auto r = RunSource("", o);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(TextEq("nErrors = 0 nRedef = 1 nUndef = 0\n\"main.asm\":   42 : Symbol redefined: loop1\n", r.Err));
  }
}

// The settings must be in place by the time output is dispatched, since the writers need them.
// They are therefore read from inside the dispatcher and not after the run.
TEST(PassDriver, CpmSettingsAreReadOnSuccess) {
  std::vector<TPassLog> log;
  std::string drives;
  int32_t secPerTrack = 0, diskCount = 0;
  struct TCapture : IOutputDispatcher {
    std::function<void()> F;
    void Dispatch() override { F(); }
  };
  TRunOptions o;
  o.Setup = [&](TAssembler& ctx) {
    ctx.SetProcessor(std::make_unique<TScriptedProcessor>(ctx, [](int) { return TPassCounts{}; }, &log));
    auto syms = std::make_unique<TFakeSymbols>();
    // The path has a backslash and is relative; the drive is expected below the folder of the run.
    syms->Strings["Tevo_cpm_drives"] = "disks\\a.img";
    syms->Ints["Tevo_cpm_disk_cnt"] = 2;
    ctx.SetDriverSymbols(std::move(syms));
    auto cap = std::make_unique<TCapture>();
    cap->F = [&] {
      drives = ctx.Cpm.Drives();
      secPerTrack = ctx.Cpm.Settings().SecPerTrack;
      diskCount = ctx.Cpm.Settings().DiskCnt;
    };
    ctx.SetOutputs(std::move(cap));
  };
  auto r = RunSource("", o);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(drives, test::HostPath(r.Dir + "/disks/a.img"));
  // No symbol was given for this one, so the default of 128 applies next to the disk count that
  // was set.
  EXPECT_EQ(secPerTrack, 128);
  EXPECT_EQ(diskCount, 2);
}

// Asks for a number of runs in every pass, and fails the given run.
class TMultipassProcessor : public IStatementProcessor {
 public:
  // The run to fail is counted from 0, as MultipassIndex is, so -1 matches no run and all of them
  // succeed.
  TMultipassProcessor(TAssembler& ctx, int count, int failRun) : ctx_(ctx), count_(count), failRun_(failRun) {}
  void AssemblePass(int) override {
    ctx_.BeginPass();
    // Asked for again in each pass and each run, as a directive in the source would be, so asking
    // repeatedly must not lead to further runs.
    ctx_.SetMultipassCount(count_);
    ctx_.Pass.StatementCount = 1;
    if (ctx_.MultipassIndex == failRun_) ctx_.Msg.Error(ecSyntax);
  }

 private:
  TAssembler& ctx_;
  int count_, failRun_;
};

// A count of 1 or less means a single run. The first run is index 0 and has no suffix, so three
// runs end with "Multipass 2". When run 1 fails, the third is not started.
TEST(RunLoop, MultipassRuns) {
  struct Case {
    // The dispatcher is called for a failed run too: with three runs asked for and run 1 failing,
    // two calls are expected although just one run prints "Assembled".
    int Count, FailRun;
    const char* Out;
    int Exit, Dispatches;
  } cases[] = {
      {3, -1,
       "Assembling: main.asm\nAssembled: main.asm\nNote: no file written: no output directive was assembled\nAssembling: main.asm\nAssembled: main.asm (Multipass 1)\nNote: no file written: no output directive was assembled\n"
       "Assembling: main.asm\nAssembled: main.asm (Multipass 2)\nNote: no file written: no output directive was assembled\n",
       0, 3},
      {3, 1, "Assembling: main.asm\nAssembled: main.asm\nNote: no file written: no output directive was assembled\nAssembling: main.asm\n", 1, 2},
      {1, -1, "Assembling: main.asm\nAssembled: main.asm\nNote: no file written: no output directive was assembled\n", 0, 1},
      {0, -1, "Assembling: main.asm\nAssembled: main.asm\nNote: no file written: no output directive was assembled\n", 0, 1},
      {-4, -1, "Assembling: main.asm\nAssembled: main.asm\nNote: no file written: no output directive was assembled\n", 0, 1},
  };
  for (const auto& c : cases) {
    int dispatches = 0;
    struct TCount : IOutputDispatcher {
      int* N;
      void Dispatch() override { ++*N; }
    };
    TRunOptions o;
    o.CompareReplay = false;  // the dispatch count would hold both runs
    o.Setup = [&](TAssembler& ctx) {
      ctx.SetProcessor(std::make_unique<TMultipassProcessor>(ctx, c.Count, c.FailRun));
      auto d = std::make_unique<TCount>();
      d->N = &dispatches;
      ctx.SetOutputs(std::move(d));
    };
    auto r = RunSource("", o);
    EXPECT_TRUE(TextEq(c.Out, r.Out)) << c.Count;
    EXPECT_EQ(r.ExitCode, c.Exit) << c.Count;
    EXPECT_EQ(dispatches, c.Dispatches) << c.Count;
  }
}

// An exception thrown while writing has to be caught by the run and turned into a message with
// exit code 1. The assembly itself was clean, so the count line still comes first and shows no
// errors.
TEST(RunLoop, HostIoFailureInAWriterFailsTheRun) {
  struct TFailing : IOutputDispatcher {
    void Dispatch() override { throw THostIoError("out/game.bin", "No space left on device"); }
  };
  TRunOptions o;
  // The processor is left as it is, since the empty source already assembles without errors and
  // only the writing is meant to fail.
  o.Setup = [](TAssembler& ctx) { ctx.SetOutputs(std::make_unique<TFailing>()); };
  auto r = RunSource("", o);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(TextEq(std::string(kClean) + "out/game.bin: No space left on device\n", r.Err));
}

}  // namespace
}  // namespace tevo
