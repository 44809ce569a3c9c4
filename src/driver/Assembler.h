// The context object: everything one process needs to run the assembler.
// It owns the state of every subsystem, so the whole assembler can run
// in-process any number of times with its console and working folder injected.
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "asm/control/AssConditional.h"
#include "asm/compression/Compression.h"
#include "asm/directives/Data.h"
#include "asm/directives/Imports.h"
#include "asm/control/Loops.h"
#include "asm/image/Machine.h"
#include "asm/control/Macros.h"
#include "asm/directives/MiscDirectives.h"
#include "output/nex/NexDirectives.h"
#include "asm/replay/Replay.h"
#include "asm/StatementEnv.h"
#include "asm/StatementTable.h"
#include "asm/control/Structures.h"
#include "asm/VerOzu.h"
#include "asm/encoder/Z80_Common.h"
#include "driver/Hooks.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/RunWatch.h"
#include "driver/Sources.h"
#include "expr/Evaluator.h"
#include "expr/MT19937.h"
#include "expr/UserFunctions.h"
#include "lexer/Parser.h"
#include "output/Common.h"
#include "output/cpm/CpmDisk.h"
#include "output/OutputDirectives.h"
#include "symbols/LexerSymbols.h"
#include "symbols/Predefined.h"
#include "symbols/SymbolTable.h"
#include "output/snapshot/SnapRegs.h"
#include "output/WriterEnv.h"

namespace tevo {

class TAssembler {
 public:
  TAssembler(std::ostream& out, std::ostream& err, std::string workDir);
  ~TAssembler();
  TAssembler(const TAssembler&) = delete;
  TAssembler& operator=(const TAssembler&) = delete;

  std::ostream& Out;
  std::ostream& Err;
  std::string WorkDir;  // absolute; relative names are resolved against it

  // Run loop.
  int32_t MultipassIndex = 0;
  int32_t MultipassCount = 0;
  int ExitCode = 1;
  // The process ends as soon as ProgramEntry returns (the executable): the
  // last run's symbols, texts and records are not freed one by one, the
  // system takes the memory back at once.
  bool bExitAfterRun = false;
  void SetMultipassCount(int32_t count) { MultipassCount = count; }

  TPassState Pass;
  TRunWatch Watch;  // progress counters and a stop request, for an observer on another thread
  TMessages Msg;
  TSourceFiles Files;
  int32_t MachineModel = 0;         // kept from one run to the next
  // Lines done again from what an earlier pass recorded; with replay off its
  // reports go to the null recorder instead.
  TStatementReplay Replay{Env, Macros, MachineModel};
  TNullRecorder NullRecorder;
  // Memory image, segments, address mapping.
  TMachine Machine{Msg, Pass, Files, MachineModel, RecorderDoor()};
  // After Msg and Files (it installs Msg.SkipStatement) and after Machine
  // (it refers to the current segment).
  TLexer Lexer{Msg, Pass, Files, Machine, Watch};
  TSymbolTable Symbols;
  TPredefinedSymbols Predefined;  // predefined symbols and the option cells
  TLexerSymbols LexerSymbols{Machine, Symbols};
  MT19937 Random;
  const TOptionCells& Options() const { return Predefined.Options(); }
  TSnapRegs Snap;                   // the snapshot register set
  TRegisterSettings RegisterSettings;  // the register-setting symbols, read after the final pass
  // What the statement families see of the run (asm/StatementEnv.h).
  TStatementEnv Env{Lexer, Eval, Msg, Pass, Machine, Symbols, Files, Watch, Predefined.Options(), RecorderDoor()};
  TEvaluator Eval{Env, Random, MultipassIndex, WorkDir};  // expressions
  TStatementTable StatementTable{Msg};  // keyword -> handler, filled by the statement families
  TZ80Encoder Z80{Env};             // instruction encoder
  TDataDirectives Data{Env};        // data directives
  // The statement families the dispatch forwards to, each owning its stacks.
  TConditionals Conditionals{Env};
  TLoops Loops{Env};
  TMacros Macros{Env, Statements, Loops, Functions};  // macros, procedures and their scopes
  TStructures Structures{Env};      // STRUCT, SEGMENT, ALIGN, MALIGN
  TMiscDirectives Misc{Env, Random, MultipassCount};
  TImports Imports{Env, OutputDirectives, WorkDir};
  TCompression Compression{Env};    // TEVOCOMPRESS and the in-image compressor
  TUserFunctions Functions{Env};
  VerOzu Statements{Env, {StatementTable, Macros, Misc, Functions, Imports, Predefined, Snap, MachineModel, Random,
                          OutputDirectives, [this] { BeginPass(); }}};  // the statement loop and the labels
  // What the statement loop, the evaluator and the encoder report to: the
  // replay, or with replay off the null recorder.
  IStatementRecorder& Recorder() { return Env.Recorder(); }
  TRecorderDoor RecorderDoor() { return TRecorderDoor(Replay.bEnabled, Replay, NullRecorder); }
  TOutputTable OutputTable;         // output requests recorded in the final pass
  TOutputDirectives OutputDirectives{*this, OutputTable};
  TNexDirectives Nex{*this};        // OUTPUT_NEX_SCREEN/_PALETTE/_DATA
  TWriterEnv WriterEnv{*this};     // what the format writers see of the run
  TCpmDisks Cpm{*this};             // CP/M drive settings, read after a successful run

  // Clock and seed, replaceable for repeatable tests.
  std::function<std::string()> TimeSource;
  std::function<uint32_t()> SeedSource;

  // Services of later subsystems; defaults do nothing.
  IStatementProcessor& Processor() { return *processor_; }
  IDriverSymbols& DriverSymbols() { return *symbols_; }
  IKeywordTable& Keywords() { return *keywords_; }
  ICompressor& Compressor() { return *compressor_; }
  IOutputDispatcher& Outputs() { return *outputs_; }
  // A stand-in processor (tests); null returns to the statement loop.
  void SetProcessor(std::unique_ptr<IStatementProcessor> p) {
    ownProcessor_ = std::move(p);
    processor_ = ownProcessor_ ? ownProcessor_.get() : &Statements;
  }
  void SetDriverSymbols(std::unique_ptr<IDriverSymbols> p) { symbols_ = std::move(p); }
  void SetKeywords(std::unique_ptr<IKeywordTable> p) { keywords_ = std::move(p); }
  void SetCompressor(std::unique_ptr<ICompressor> p) { compressor_ = std::move(p); }
  // Returns the dispatcher it replaces, for a stand-in that passes work on to it.
  std::unique_ptr<IOutputDispatcher> SetOutputs(std::unique_ptr<IOutputDispatcher> p) {
    outputs_.swap(p);
    return p;
  }

  // Points the lexer's and the machine's option readers at the current option cells.
  void PointOptionReaders();

  // The resets every pass begins with (counters, last error line, requests, flags).
  void BeginPass();

 private:
  // Cross-wiring of the subsystems, done once at construction.
  void WireSubsystems();

  IStatementProcessor* processor_ = &Statements;
  std::unique_ptr<IStatementProcessor> ownProcessor_;
  std::unique_ptr<IDriverSymbols> symbols_;
  std::unique_ptr<IKeywordTable> keywords_;
  std::unique_ptr<ICompressor> compressor_;
  std::unique_ptr<IOutputDispatcher> outputs_;
};

// Program entry: args are the command-line arguments after the program name.
// Returns the process exit code.
int ProgramEntry(TAssembler& ctx, const std::vector<std::string>& args);

// One or more runs over the first source; leaves ctx.ExitCode set.
void RunLoop(TAssembler& ctx, const std::string& firstSource);

// The pass driver for one run; returns whether the run succeeded.
bool RunPassDriver(TAssembler& ctx, int sourceNumber);

}  // namespace tevo
