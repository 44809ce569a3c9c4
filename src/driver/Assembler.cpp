// Construction of the context with the default services, and the per-pass resets.
#include "driver/Assembler.h"

#include <ostream>

#include "asm/VerOzu.h"
#include "output/Dispatcher.h"
#include "platform/Clock.h"
#include "symbols/DriverSymbols.h"

namespace tevo {

TAssembler::TAssembler(std::ostream& out, std::ostream& err, std::string workDir)
    : Out(out), Err(err), WorkDir(std::move(workDir)), Msg(out, err, Files, Pass, Lexer), Files(Msg, WorkDir, Replay), Symbols(Msg, Pass, Files), Predefined(Msg, Pass, Files, WorkDir, Symbols) {
  TimeSource = [] { return platform::CurrentTimeString(); };
  SeedSource = [] { return platform::ClockSeed(); };
  symbols_ = std::make_unique<TDriverSymbols>(Symbols);
  keywords_ = std::make_unique<TKeywordRunHook>(Lexer.Keywords);
  compressor_ = std::make_unique<TCompressorHook>(Compression);
  // Every output format: its keywords to the directives, its writer to the dispatcher.
  OutputDirectives.RegisterKeywords(WriterEnv);
  outputs_ = std::make_unique<TOutputDispatcher>(WriterEnv, OutputTable);
  Predefined.OnCellsMoved = [this] { PointOptionReaders(); };
  Lexer.SetSymbols(&LexerSymbols);
  Symbols.SetItemLineSource(&Lexer.ILine);
  Lexer.PasteExpression = [this](std::string& text) { return Eval.PasteExpression(text); };
  PointOptionReaders();
  WireSubsystems();
}

void TAssembler::WireSubsystems() {
  Eval.SetScopes(&Macros);
  Eval.SetOutputs(&Nex);
  Lexer.SetMacros(&Macros);
  Lexer.SetLineState(&Statements);
  Eval.SetFunctions(&Functions);
  Z80.SetDataFollows(&Misc);
  // The drive's failure lines once per run, in the pass that prints its errors.
  Imports.ReadCpmFile = [this](const std::string& name, std::string& bytes) {
    return Cpm.ReadCpmFile(name, bytes, Pass.bPostLoop);
  };
  // The statement keywords: one line per statement family, then the output
  // directives, which the output module reads.
  Z80.Register(StatementTable);
  Data.Register(StatementTable);
  Conditionals.Register(StatementTable);
  Loops.Register(StatementTable);
  Macros.Register(StatementTable);
  Structures.Register(StatementTable);
  Misc.Register(StatementTable);
  Imports.Register(StatementTable);
  Compression.Register(StatementTable);
  Functions.Register(StatementTable);
  Statements.Register(StatementTable);
  StatementTable.Register<&VerOzu::OutputDirective>(&Statements, OutputDirectives.Keywords());
  StatementTable.Register<&TNexDirectives::Statement>(&Nex, {tOUTPUT_NEX_DATA, tOUTPUT_NEX_SCREEN, tOUTPUT_NEX_PALETTE});
  // The stacks the end-of-pass check visits: one line per statement family.
  Statements.SetBlockStack(bkIf, &Conditionals);
  for (TBlockKind k : {bkRepeat, bkWhile, bkLoop, bkFor}) Statements.SetBlockStack(k, Loops.Stack(k));
  Statements.SetBlockStack(bkMacro, &Macros);
  Statements.SetBlockStack(bkMalign, &Structures);
}

void TAssembler::PointOptionReaders() {
  const TOptionCells& c = Predefined.Options();
  Lexer.SetOptionCells(c.Cell(zoSupportStringEscapes), c.Cell(zoWarnLeadingZero));
  Machine.Options = {c.Cell(zoCheckORG), c.Cell(zoWarnFlow), c.Cell(zoSupportNext), c.Cell(zoSpectrumFloats)};
}

TAssembler::~TAssembler() {
  Eval.SetScopes(nullptr);
  Lexer.SetLineState(nullptr);
  Eval.SetFunctions(nullptr);
  Z80.SetDataFollows(nullptr);
}

void TAssembler::BeginPass() {
  Watch.Count(Watch.Passes);
  Pass.ErrorCount = 0;
  Pass.RedefCount = 0;
  Pass.UndefCount = 0;
  Pass.StatementCount = 0;
  Pass.LastErrorLine = -1;
  Pass.bRealignRequest = false;
  Pass.Compress = TCompressRequest{};
  Pass.bAbort = false;
  Pass.bStop = false;
  Files.BeginPass();
  OutputTable.Clear();
}

}  // namespace tevo
