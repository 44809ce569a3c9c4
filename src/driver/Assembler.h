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

#include "driver/Hooks.h"

namespace tevo {

struct TPassState;
struct TRunWatch;
class TMessages;
class TSourceFiles;
class TStatementReplay;
class TMachine;
class TLexer;
class TSymbolTable;
class TPredefinedSymbols;
class TLexerSymbols;
class MT19937;
class TOptionCells;
struct TSnapRegs;
class TRegisterSettings;
class TStatementEnv;
class TEvaluator;
class TStatementTable;
class TZ80Encoder;
class TDataDirectives;
class TConditionals;
class TLoops;
class TMacros;
class TStructures;
class TMiscDirectives;
class TImports;
class TCompression;
class TUserFunctions;
class VerOzu;
class TOutputTable;
struct TOutputDirectivesEnv;
class TOutputDirectives;
class TNexDirectives;
class TWriterEnv;
class TCpmDisks;
class IStatementRecorder;
class TRecorderDoor;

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
  int32_t MachineModel = 0;  // kept from one run to the next

  // Clock and seed, replaceable for repeatable tests.
  std::function<std::string()> TimeSource;
  std::function<uint32_t()> SeedSource;

 private:
  // Services of later subsystems (see the accessors below). Before the
  // subsystems, which refer to the driver symbols' slot.
  IStatementProcessor* processor_ = nullptr;
  std::unique_ptr<IStatementProcessor> ownProcessor_;
  std::unique_ptr<IDriverSymbols> symbols_;
  std::unique_ptr<IKeywordTable> keywords_;
  std::unique_ptr<ICompressor> compressor_;
  std::unique_ptr<IOutputDispatcher> outputs_;

  // The subsystems themselves, built and wired in Assembler.cpp; the names
  // below refer into it. Declared before them, so it is built first.
  struct TParts;
  std::unique_ptr<TParts> parts_;

 public:
  // The subsystems, in the order they are built (Assembler.cpp says who
  // needs whom).
  TPassState& Pass;
  TRunWatch& Watch;  // progress counters and a stop request, for an observer on another thread
  TMessages& Msg;
  TSourceFiles& Files;
  // Lines done again from what an earlier pass recorded; with replay off its
  // reports go to the null recorder instead.
  TStatementReplay& Replay;
  TMachine& Machine;  // memory image, segments, address mapping
  TLexer& Lexer;
  TSymbolTable& Symbols;
  TPredefinedSymbols& Predefined;  // predefined symbols and the option cells
  TLexerSymbols& LexerSymbols;
  MT19937& Random;
  TSnapRegs& Snap;                       // the snapshot register set
  TRegisterSettings& RegisterSettings;   // the register-setting symbols, read after the final pass
  TStatementEnv& Env;                    // what the statement families see of the run
  TEvaluator& Eval;                      // expressions
  TStatementTable& StatementTable;       // keyword -> handler, filled by the statement families
  TZ80Encoder& Z80;                      // instruction encoder
  TDataDirectives& Data;                 // data directives
  // The statement families the dispatch forwards to, each owning its stacks.
  TConditionals& Conditionals;
  TLoops& Loops;
  TMacros& Macros;                       // macros, procedures and their scopes
  TStructures& Structures;               // STRUCT, SEGMENT, ALIGN, MALIGN
  TMiscDirectives& Misc;
  TImports& Imports;
  TCompression& Compression;             // TEVOCOMPRESS and the in-image compressor
  TUserFunctions& Functions;
  VerOzu& Statements;                    // the statement loop and the labels
  TOutputTable& OutputTable;             // output requests recorded in the final pass
  TOutputDirectivesEnv& OutputDirectivesEnv;  // what the output directives see of the run
  TOutputDirectives& OutputDirectives;
  TNexDirectives& Nex;                   // OUTPUT_NEX_SCREEN/_PALETTE/_DATA
  TWriterEnv& WriterEnv;                 // what the format writers see of the run
  TCpmDisks& Cpm;                        // CP/M drive settings, read after a successful run

  const TOptionCells& Options() const;
  // What the statement loop, the evaluator and the encoder report to: the
  // replay, or with replay off the null recorder.
  IStatementRecorder& Recorder();
  TRecorderDoor RecorderDoor();

  // Services of later subsystems; defaults do nothing.
  IStatementProcessor& Processor() { return *processor_; }
  IDriverSymbols& DriverSymbols() { return *symbols_; }
  IKeywordTable& Keywords() { return *keywords_; }
  ICompressor& Compressor() { return *compressor_; }
  IOutputDispatcher& Outputs() { return *outputs_; }
  // A stand-in processor (tests); null returns to the statement loop.
  void SetProcessor(std::unique_ptr<IStatementProcessor> p);
  void SetDriverSymbols(std::unique_ptr<IDriverSymbols> p) { symbols_ = std::move(p); }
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
};

// Program entry: args are the command-line arguments after the program name.
// Returns the process exit code.
int ProgramEntry(TAssembler& ctx, const std::vector<std::string>& args);

// One or more runs over the first source; leaves ctx.ExitCode set.
void RunLoop(TAssembler& ctx, const std::string& firstSource);

// The pass driver for one run; returns whether the run succeeded.
bool RunPassDriver(TAssembler& ctx, int sourceNumber);

}  // namespace tevo
