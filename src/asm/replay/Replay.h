// Statement replay: what a plain source line did in one pass, kept so that a
// later pass can do the same again without scanning and parsing the line.
//
// A line is recorded only when nothing but its own text, the address it
// starts at, the settings in force and the symbols it reads can change what
// it does: labels, EQU, Z80 instructions and the plain data lists, outside
// macros, aliases, #define, user functions and procedures, and with no
// message of any kind (also none that a pass keeps quiet) while it ran. The
// record keeps the symbols read with their values, the label it defines, the
// bytes it emitted and where the lexer stood after it. A later pass replays
// the record only when every one of those inputs is still the same; anything
// else is assembled afresh and recorded again.
//
// Every subsystem a recorded line may touch reports to the recorder
// (asm/replay/Recorder.h: Note..., or Spoil when the record cannot hold it);
// counters kept by the messages, the symbol table and the pass confirm at
// the line's end that nothing else happened.
//
// An operand's expression made of numbers, symbols holding integers and the
// integer operators is also kept as a small postfix program. Where the
// encoder or a data list put such a value straight into bytes, after a range
// check that passed, it marks those bytes (NoteValueByte, NoteRange): a later
// replay computes the value again, and when it is inside every range checked
// puts it into the marked bytes. Such a line replays whatever the values of
// the symbols in the program (a loop body line reading its loop variable, a
// forward reference that moved); every other value read must be unchanged.
//
// A record is typed: a fixed part for every source line (TLineRecord: where
// the lexer stands after it, the settings, the flags, up to three bytes) and,
// for a line with more, its parts (TLineParts) pointing into pools of symbol
// reads, bytes, relative jumps and kept programs.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "driver/Sources.h"
#include "asm/replay/Recorder.h"
#include "expr/IntOps.h"

namespace tevo {

class TMacros;
class TStatementEnv;
struct TRec;

class TStatementReplay final : public IStatementRecorder {
 public:
  // env is held by reference: the context builds it after the replay.
  // macros tells whether an expansion is under way; machineModel is part of
  // a line's settings.
  TStatementReplay(const TStatementEnv& env, const TMacros& macros, const int32_t& machineModel);
  ~TStatementReplay();
  TStatementReplay(const TStatementReplay&) = delete;
  TStatementReplay& operator=(const TStatementReplay&) = delete;

  // Off: every line is assembled by scanning it (the result is the same),
  // and the context hands out the null recorder instead of this one.
  // Starts on unless the environment variable TEVO_REPLAY is "off".
  bool bEnabled = true;

  // Lines replayed since the context was made (for tests and figures).
  uint64_t ReplayedLines() const { return replayed_; }

  // ---- The statement loop (Recorder.h).
  void BeginRun() override;
  void BeginPass() override;
  bool AtStatementStart() override;
  void InsideLine() override {
    if (!bRecording_) bSettingsKnown_ = false;
  }
  void LeaveLoop() override {
    bRecording_ = false;
    recRecord_ = nullptr;
  }

  // ---- Reports while a line is recorded (Recorder.h).
  void NoteLabel(TRec* p) override;
  void NoteDefine(TRec* p, int32_t value, bool bAtPC) override;
  void NoteMainLabel() override { bSetsMain_ = true; }
  void NoteRead(TRec* p) override;
  void NoteUnknown(std::string_view name) override;
  void NoteReadsPC() override { bReadsPC_ = true; }
  void NoteRelative(int32_t target, int32_t statementPC) override;
  void NoteEmit(const uint8_t* v, int n, bool isCode, bool writable) override;
  void BeginProgram() override;
  void EndProgram(const TExpRes& r, bool failed) override;
  void ProgramConst(int32_t v) override;
  void ProgramOp(TIntOp op) override;
  void ProgramInvalid() override {
    if (unknownProgram_ == programsBegun_ && progOpen_) Spoil();  // the unknown name's value was not used as it is
    progValid_ = false;
  }
  void NoteLoneOperand() override {
    if (unknownProgram_ == programsBegun_ && progOpen_) bUnknownLone_ = true;
  }
  int8_t LastSlot() const override { return bRecording_ ? lastSlot_ : -1; }
  void NoteRange(int8_t slot, int32_t lo, int32_t hi) override;
  void NoteValueByte(int offset, int8_t slot, int part) override;

 private:
  // Everything a line's effect depends on beyond its text, the address and
  // the symbols it reads: options, radix, model, segment, displacement.
  struct TSettings {
    int32_t Option[16];         // the zo... options
    int32_t MachineOption[4];   // the option cells the machine reads
    int32_t Radix;
    int32_t Model;
    int32_t Segment;
    uint32_t SegBase;
    uint32_t SegSize;
    int32_t SegDisp;
    uint8_t RadixMode;
    uint8_t Profile;
    uint8_t Pad[2];
    bool operator==(const TSettings& o) const;
  };

  static constexpr int kInlineBytes = 3;
  // One per source line; Statements == 0: no record. All zero is "none":
  // a source's records come from zeroed memory (calloc), so the pages of
  // lines never reached are never written.
  struct TLineRecord {
    uint32_t Parts;                // its TLineParts in parts_; 0: none
    uint8_t Bytes[kInlineBytes];   // its bytes, when it has no parts
    uint8_t NextDelta;             // lines from this one to the next one read
    uint32_t LastLPos : 12;        // the lexer's LastLPos after the line
    uint32_t SepPos : 12;          // the column after its last separator; 0: none
    uint32_t Statements : 4;
    uint32_t Misses : 4;           // replays refused; at the limit the line is no longer recorded
    uint8_t NBytes;
    uint8_t Settings;
    uint8_t Flags;
    bool Writable;                 // its bytes went to writable cells
  };
  static_assert(sizeof(TLineRecord) == 16, "a record for every line: kept small");
  static_assert(std::is_trivial_v<TLineRecord>, "made by calloc");
  struct TFree {
    void operator()(void* p) const { std::free(p); }
  };
  static constexpr int32_t kMaxColumn = 0xFFF;  // of LastLPos and SepPos
  enum : uint8_t {
    kHasLabel = 1, kSetsMain = 2, kReadsPC = 4, kRelative = 8, kHasSlots = 16,
    kStartFlows = 32, kEndFlows = 64, kDataBytes = 128,
  };
  // A symbol a line read (or its label), and the value it had.
  struct TSymbolRead {
    TRec* Rec;
    int32_t Value;
  };
  // A relative jump: its target fixed, or a name no symbol had when the line
  // was recorded, looked up when it is replayed. Records are never dropped
  // during a run, so the symbol found stays the name's: once it exists it is
  // kept in Found.
  struct TRelativeJump {
    TRec* Found = nullptr;
    int32_t Target = 0;    // without a name
    uint32_t NameHash = 0;
    uint32_t NameAt = 0;   // in names_
    uint8_t NameLen = 0;   // 0: the target is fixed
    uint8_t Index = 0;     // the distance byte among the line's bytes
  };
  // One operation of a postfix program.
  struct TProgramOp {
    TRec* Sym = nullptr;  // Symbol
    int32_t Const = 0;    // Const
    TIntOp Op = TIntOp::Const;
  };
  static constexpr int kMaxSlotBytes = 4;  // marked bytes of one program
  // A kept program: its value worked out again, checked against the range
  // and put into the marked bytes (index among the line's bytes, byte part).
  struct TKeptProgram {
    TRec* Lone = nullptr;  // a program that is one symbol: the symbol (and no operations)
    uint32_t FirstOp = 0;  // in ops_
    uint8_t NOps = 0;
    uint8_t NMarked = 0;
    uint8_t MarkIndex[kMaxSlotBytes] = {};
    uint8_t MarkPart[kMaxSlotBytes] = {};
    int32_t Lo = INT32_MIN, Hi = INT32_MAX;
  };
  // What a line has beyond its fixed part.
  struct TLineParts {
    int32_t StartPC = 0;
    uint32_t Reads = 0;     // in reads_: the label first (kHasLabel), then the reads pinned to their values
    uint32_t Bytes = 0;     // in bytes_
    uint32_t Jump = 0;      // in jumps_ (kRelative)
    uint32_t Programs = 0;  // in keptPrograms_ (kHasSlots)
    uint8_t NReads = 0;     // the label included
    uint8_t NPrograms = 0;
  };
  struct TSourceRecords {
    const TSourceLines* Lines = nullptr;
    std::unique_ptr<TLineRecord[], TFree> Records;  // by line number (1-based)
  };

  bool ReplayLine(TLineRecord& r) { return r.Statements != 0 && Replay(r); }

  static constexpr int kMaxReads = 15;
  static constexpr int kMaxSlots = 8;
  static constexpr int kMaxProgramOps = 32;    // also the depth of its stack
  static constexpr int kLineOps = 128;         // the programs of one line
  static constexpr int kMaxBytes = 255;
  static constexpr int kMaxStatements = 15;
  static constexpr uint8_t kMissLimit = 12;
  static constexpr uint8_t kNoSettings = 255;
  static constexpr size_t kMaxTargetName = 255;

  // Whether a line may be recorded or replayed here (the rule is the
  // lexer's: TLexer::AtReplayableLineStart); sets lines_ and line_.
  bool AtPlainLineStart();
  bool LineStart();
  // What the lines replayed leave in the lexer, given to it once they stop
  // replaying (nothing reads it in between): the last line (0: none since),
  // where its scan ended, the last of them with a separator and its column
  // (0: none), the last labels for the lexer's label names.
  int32_t lastLine_ = 0;
  int32_t lastLPos_ = 0;
  int32_t sepLine_ = 0;
  int32_t sepPos_ = 0;
  TRec* lastRaw_ = nullptr;
  TRec* lastMain_ = nullptr;
  void EndReplayedLines();
  TSourceRecords& RecordsFor(const TSourceLines* lines) {
    return current_ && current_->Lines == lines ? *current_ : NewSourceRecords(lines);
  }
  TSourceRecords& NewSourceRecords(const TSourceLines* lines);
  bool FinishRecording();
  int64_t Events() const;
  void StartRecording();
  bool Replay(TLineRecord& r);
  uint8_t CurrentSettings() { return bSettingsKnown_ ? settingsId_ : ComputeSettings(); }
  uint8_t ComputeSettings();
  // Runs n operations from ops; false when a symbol no longer holds an
  // integer, a division by zero, or a program that does not give one value.
  // syms gets each symbol read (when given).
  static bool RunProgram(const TProgramOp* ops, int n, int32_t& out, TRec** syms, int* nSyms);

  void Forget();

  const TStatementEnv& env_;
  const TMacros& macros_;
  const int32_t& machineModel_;
  std::vector<std::unique_ptr<TSourceRecords>> sources_;
  TSourceRecords* current_ = nullptr;  // the records of the source last looked at
  // The pools the parts point into; entry 0 of parts_ stands for "none".
  std::vector<TLineParts> parts_;
  std::vector<TSymbolRead> reads_;
  std::vector<uint8_t> bytes_;
  std::vector<TRelativeJump> jumps_;
  std::vector<TKeptProgram> keptPrograms_;
  std::vector<TProgramOp> ops_;
  std::string names_;
  std::vector<TSettings> settings_;
  bool bSettingsKnown_ = false;
  bool bOutOfMemory_ = false;  // no memory for records: none kept for the rest of the run
  uint64_t replayed_ = 0;
  uint32_t symbolGeneration_ = 0, fileGeneration_ = 0;
  uint8_t settingsId_ = kNoSettings;

  // The line being recorded.
  const TSourceLines* lines_ = nullptr;  // where the lexer stands (AtPlainLineStart)
  int32_t line_ = 0;
  TLineRecord* recRecord_ = nullptr;  // the slot of the line being recorded
  const TSourceLines* recLines_ = nullptr;
  int32_t recLine_ = 0;
  std::string_view recText_;
  int32_t recPC_ = 0;
  uint8_t recSettings_ = kNoSettings;
  bool recStartFlows_ = false;
  // In a macro expansion: a line is recorded only when it names no symbol
  // and no argument is put into it.
  bool recInMacro_ = false;
  uint32_t recArguments_ = 0;
  int32_t recSepLine_ = 0, recSepPos_ = 0, recSepSrc_ = 0;
  // Counters at the line's start.
  int64_t events_ = 0;
  int32_t statements_ = 0;
  uint64_t lookups_ = 0, defines_ = 0;
  int32_t symbols_ = 0;
  TRec* label_ = nullptr;
  int32_t labelValue_ = 0;
  bool bLabelDefined_ = false;
  bool bLabelNew_ = false;
  bool bSetsMain_ = false;
  bool bReadsPC_ = false;
  bool bRelative_ = false;
  int32_t relIndex_ = 0;   // the distance byte among the line's bytes
  int32_t relTarget_ = 0;
  // A jump to a name no symbol had when the line was recorded: the name is
  // kept and looked up when the line is replayed.
  char unknownName_[kMaxTargetName];
  size_t unknownLen_ = 0;  // 0: no such name read
  int unknownProgram_ = -1;  // the program (operand) that read it, by number
  int programsBegun_ = 0;     // programs begun on the line
  bool bRelByName_ = false;
  bool bUnknownLone_ = false;  // the unknown name was its operand's whole text
  int32_t undefined_ = 0;    // the pass's count of undefined names at the line's start
  bool bHaveBytes_ = false;
  bool bIsCode_ = false;
  bool bWritable_ = false;
  TSymbolRead lineReads_[kMaxReads];
  int nReads_ = 0;
  uint8_t lineBytes_[kMaxBytes];
  int nBytes_ = 0;

  // Programs of the line: kept ones are slots, in the order evaluated.
  struct TSlot {
    uint16_t Begin = 0, End = 0;  // its operations in lineOps_
    uint8_t ReadsBegin = 0, ReadsEnd = 0;  // its symbols among lineReads_
    uint8_t NMarked = 0;
    int32_t Lo = INT32_MIN, Hi = INT32_MAX;
    int32_t Value = 0;  // what it gave on this line
    uint8_t MarkIndex[kMaxSlotBytes] = {};
    uint8_t MarkPart[kMaxSlotBytes] = {};
  };
  TSlot slots_[kMaxSlots];
  // A program of one symbol is kept as that symbol.
  bool IsLone(const TSlot& t) const { return t.End - t.Begin == 1 && lineOps_[t.Begin].Op == TIntOp::Symbol; }
  int nSlots_ = 0;
  int8_t lastSlot_ = -1;
  bool progOpen_ = false;
  bool progValid_ = false;
  int progSymbols_ = 0;
  uint16_t progBegin_ = 0;
  uint8_t progReadsBegin_ = 0;
  uint16_t nLineOps_ = 0;
  TProgramOp lineOps_[kLineOps];
  void ProgramAppend(const TProgramOp& op);
};

}  // namespace tevo
