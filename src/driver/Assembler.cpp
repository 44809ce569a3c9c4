// The context: the subsystems it owns, the order they are built in, their
// wiring with the default services, and the per-pass resets.
#include "driver/Assembler.h"

#include <ostream>

#include "asm/control/AssConditional.h"
#include "asm/compression/Compression.h"
#include "asm/directives/Data.h"
#include "asm/directives/Imports.h"
#include "asm/control/Loops.h"
#include "asm/image/Machine.h"
#include "asm/control/Macros.h"
#include "asm/directives/MiscDirectives.h"
#include "asm/replay/Replay.h"
#include "asm/StatementEnv.h"
#include "asm/StatementTable.h"
#include "asm/control/Structures.h"
#include "asm/VerOzu.h"
#include "asm/encoder/Z80_Common.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/RunWatch.h"
#include "driver/Sources.h"
#include "expr/Evaluator.h"
#include "expr/MT19937.h"
#include "expr/UserFunctions.h"
#include "lexer/Parser.h"
#include "output/Common.h"
#include "output/Dispatcher.h"
#include "output/OutputDirectives.h"
#include "output/WriterEnv.h"
#include "output/cpm/CpmDisk.h"
#include "output/nex/NexDirectives.h"
#include "output/snapshot/SnapRegs.h"
#include "platform/Clock.h"
#include "symbols/DriverSymbols.h"
#include "symbols/LexerSymbols.h"
#include "symbols/Predefined.h"
#include "symbols/SymbolTable.h"

namespace tevo {

// Every subsystem by value, in the order they are built. A constructor may
// keep a reference to a part declared later, but reads only the parts above
// it; the context's own fields (streams, folder, counters, services) exist
// before any part.
struct TAssembler::TParts {
  // Members are built in the order they are declared, whatever this list says. Msg therefore
  // receives Files and Lexer, and Files receives Replay, before those objects exist. Binding a
  // reference to them is fine, but calling into them from these constructors is not.
  explicit TParts(TAssembler& a)
      : A(a),
        Msg(a.Out, a.Err, Files, Pass, Lexer),
        Files(Msg, a.WorkDir, Replay),
        Symbols(Msg, Pass, Files),
        Predefined(Msg, Pass, Files, a.WorkDir, Symbols) {}

  // Runs inside the initialisers of Machine and Env, so Replay and NullRecorder must stay declared
  // above both.
  TRecorderDoor RecorderDoor() { return TRecorderDoor(Replay.bEnabled, Replay, NullRecorder); }

  TAssembler& A;
  TPassState Pass;
  TRunWatch Watch;
  TMessages Msg;
  TSourceFiles Files;
  TStatementReplay Replay{Env, Macros, A.MachineModel};
  TNullRecorder NullRecorder;
  TMachine Machine{Msg, Pass, Files, A.MachineModel, RecorderDoor()};
  // After Msg and Files (it installs Msg.SkipStatement) and after Machine
  // (it refers to the current segment).
  TLexer Lexer{Msg, Pass, Files, Machine, Watch};
  TSymbolTable Symbols;
  TPredefinedSymbols Predefined;
  TLexerSymbols LexerSymbols{Machine, Symbols};
  MT19937 Random;
  TSnapRegs Snap;
  TRegisterSettings RegisterSettings;
  // Env and Eval refer to each other, so one has to be bound before it is built: Env takes the
  // unbuilt Eval, and Eval then gets a finished Env. Predefined.Options() is a real call made
  // here, which is why Predefined must stand above.
  TStatementEnv Env{Lexer, Eval, Msg, Pass, Machine, Symbols, Files, Watch, Predefined.Options(), RecorderDoor()};
  TEvaluator Eval{Env, Random, A.MultipassIndex, A.WorkDir};
  TStatementTable StatementTable{Msg};
  TZ80Encoder Z80{Env};
  TDataDirectives Data{Env};
  TConditionals Conditionals{Env};
  TLoops Loops{Env};
  // Loops is complete at this point, while Statements and Functions are only addresses until their
  // own lines are reached.
  TMacros Macros{Env, Statements, Loops, Functions};
  TStructures Structures{Env};
  TMiscDirectives Misc{Env, Random, A.MultipassCount};
  TImports Imports{Env, OutputDirectives, A.WorkDir};
  TCompression Compression{Env};
  TUserFunctions Functions{Env};
  // The callback holds the context itself. BeginPass works through the context's reference
  // members, which are bound only after all of TParts is built, so nothing may invoke it during
  // construction.
  VerOzu Statements{Env, {StatementTable, Macros, Misc, Functions, Imports, Predefined, Snap, A.MachineModel, Random,
                          OutputDirectives, [&a = A] { a.BeginPass(); }}};
  TOutputTable OutputTable;
  TOutputDirectivesEnv OutputDirectivesEnv{Lexer, Eval, Msg, Pass, Files, Symbols, Snap, A.MachineModel};
  TOutputDirectives OutputDirectives{OutputDirectivesEnv, OutputTable};
  TNexDirectives Nex{Env, OutputDirectives, OutputTable, A.WorkDir};
  // The symbols_ slot is still null here and is filled in the context's constructor body. Passing
  // the slot rather than the object lets a later SetDriverSymbols take effect without rebuilding
  // this part.
  TWriterEnv WriterEnv{{Machine, A.MachineModel, Snap, A.symbols_, Symbols, Files, Cpm, Msg, Pass, A.ExitCode,
                        A.TimeSource, A.WorkDir}};
  TCpmDisks Cpm{{Msg, Files, A.symbols_, A.WorkDir}};
};

// The class declaration sets the order: streams, WorkDir and counters first, then the empty
// service pointers, then parts_, then the references into it. Moving parts_ below those references
// in the header would make them dereference a pointer that is not yet set.
TAssembler::TAssembler(std::ostream& out, std::ostream& err, std::string workDir)
    : Out(out), Err(err), WorkDir(std::move(workDir)), parts_(std::make_unique<TParts>(*this)),
      Pass(parts_->Pass), Watch(parts_->Watch), Msg(parts_->Msg), Files(parts_->Files), Replay(parts_->Replay),
      Machine(parts_->Machine), Lexer(parts_->Lexer), Symbols(parts_->Symbols), Predefined(parts_->Predefined),
      LexerSymbols(parts_->LexerSymbols), Random(parts_->Random), Snap(parts_->Snap),
      RegisterSettings(parts_->RegisterSettings), Env(parts_->Env), Eval(parts_->Eval),
      StatementTable(parts_->StatementTable), Z80(parts_->Z80), Data(parts_->Data),
      Conditionals(parts_->Conditionals), Loops(parts_->Loops), Macros(parts_->Macros),
      Structures(parts_->Structures), Misc(parts_->Misc), Imports(parts_->Imports),
      Compression(parts_->Compression), Functions(parts_->Functions), Statements(parts_->Statements),
      OutputTable(parts_->OutputTable), OutputDirectivesEnv(parts_->OutputDirectivesEnv),
      OutputDirectives(parts_->OutputDirectives), Nex(parts_->Nex), WriterEnv(parts_->WriterEnv),
      Cpm(parts_->Cpm) {
  processor_ = &Statements;
  TimeSource = [] { return platform::CurrentTimeString(); };
  SeedSource = [] { return platform::ClockSeed(); };
  symbols_ = std::make_unique<TDriverSymbols>(Symbols);
  keywords_ = std::make_unique<TKeywordRunHook>(Lexer.Keywords);
  compressor_ = std::make_unique<TCompressorHook>(Compression);
  // Every output format: its keywords to the directives, its writer to the dispatcher.
  OutputDirectives.RegisterKeywords(WriterEnv);
  outputs_ = std::make_unique<TOutputDispatcher>(WriterEnv, OutputTable);
  // The lexer and the machine hold on to individual cells, so they must be pointed again whenever
  // the cells move. The direct call further down does it for the first time.
  Predefined.OnCellsMoved = [this] { PointOptionReaders(); };
  Lexer.SetSymbols(&LexerSymbols);
  Symbols.SetItemLineSource(&Lexer.ILine);
  Lexer.PasteExpression = [this](std::string& text) { return Eval.PasteExpression(text); };
  PointOptionReaders();
  WireSubsystems();
}

const TOptionCells& TAssembler::Options() const { return Predefined.Options(); }
IStatementRecorder& TAssembler::Recorder() { return Env.Recorder(); }
TRecorderDoor TAssembler::RecorderDoor() { return parts_->RecorderDoor(); }

void TAssembler::SetProcessor(std::unique_ptr<IStatementProcessor> p) {
  ownProcessor_ = std::move(p);
  processor_ = ownProcessor_ ? ownProcessor_.get() : &Statements;
}

// Supplies the links that constructors could not take, mostly from an early part to a later one.
// It runs last in the constructor, once every part and reference is in place.
void TAssembler::WireSubsystems() {
  Eval.SetScopes(&Macros);
  Eval.SetOutputs(&Nex);
  Lexer.SetMacros(&Macros);
  Lexer.SetLineState(&Statements);
  Eval.SetFunctions(&Functions);
  Z80.SetDataFollows(&Misc);
  // The drive's failure lines once per run, in the pass that prints its errors.
  Imports.ReadCpmFile = [this](const std::string& name, std::string& bytes) {
    // bPostLoop is read at each call, not when the callback is installed, so the answer follows
    // the pass that is running.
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
  // Keywords() is read at this moment, so OutputDirectives.RegisterKeywords must already have run,
  // as it has in the constructor.
  StatementTable.Register<&VerOzu::OutputDirective>(&Statements, OutputDirectives.Keywords());
  // These three tokens go straight to Nex instead of through VerOzu::OutputDirective.
  StatementTable.Register<&TNexDirectives::Statement>(&Nex, {tOUTPUT_NEX_DATA, tOUTPUT_NEX_SCREEN, tOUTPUT_NEX_PALETTE});
  // The stacks the end-of-pass check visits: one line per statement family.
  Statements.SetBlockStack(bkIf, &Conditionals);
  // Loops keeps a separate stack for each of the four kinds; bkWhile, for example, is paired with
  // Loops.Stack(bkWhile).
  for (TBlockKind k : {bkRepeat, bkWhile, bkLoop, bkFor}) Statements.SetBlockStack(k, Loops.Stack(k));
  Statements.SetBlockStack(bkMacro, &Macros);
  Statements.SetBlockStack(bkMalign, &Structures);
}

// Safe to repeat: each call fetches the cells afresh and overwrites what the readers held.
void TAssembler::PointOptionReaders() {
  const TOptionCells& c = Predefined.Options();
  Lexer.SetOptionCells(c.Cell(zoSupportStringEscapes), c.Cell(zoWarnLeadingZero));
  // The cells are matched to the fields of Machine.Options by position, so this order must follow
  // the declaration of that structure.
  Machine.Options = {c.Cell(zoCheckORG), c.Cell(zoWarnFlow), c.Cell(zoSupportNext), c.Cell(zoSpectrumFloats)};
}

// Macros, Statements, Functions and Misc are declared after Eval, Lexer and Z80 and so are
// destroyed before them. Clearing these links first keeps the longer-lived parts from holding
// pointers to destroyed ones.
TAssembler::~TAssembler() {
  Eval.SetScopes(nullptr);
  Lexer.SetLineState(nullptr);
  Eval.SetFunctions(nullptr);
  Z80.SetDataFollows(nullptr);
  // The services go first, then the parts they were made over.
  outputs_.reset();
  compressor_.reset();
  keywords_.reset();
  symbols_.reset();
  ownProcessor_.reset();
  // Explicit because parts_ is declared after the service pointers: implicit destruction would
  // take the parts first and leave the services referring to them.
  parts_.reset();
}

// Only per-pass state is reset by these lines; PassNumber, bFinalPass and bPostLoop are left as
// they are.
void TAssembler::BeginPass() {
  Watch.Count(Watch.Passes);
  Pass.ErrorCount = 0;
  Pass.RedefCount = 0;
  Pass.UndefCount = 0;
  Pass.StatementCount = 0;
  Pass.LastErrorLine = -1;
  Pass.bRealignRequest = false;
  // Back to the defaults, so a request counts only if a statement of this pass makes it again.
  Pass.Compress = TCompressRequest{};
  Pass.bAbort = false;
  Pass.bStop = false;
  Files.BeginPass();
  // Each pass records its outputs anew; without this, requests from earlier passes would pile up
  // in the table.
  OutputTable.Clear();
}

}  // namespace tevo
