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
// (asm/Recorder.h: Note..., or Spoil when the record cannot hold it); counters kept by the messages, the symbol
// table and the pass confirm at the line's end that nothing else happened.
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
// Nothing in a record without a label, an address read or a relative jump
// depends on the line it was made for: a line with no record of its own
// first tries the record of an earlier line of exactly the same text (the
// same checks decide), and keeps it when it replays.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "driver/Sources.h"
#include "asm/Recorder.h"
#include "expr/IntOps.h"

namespace tevo {

class TAssembler;
struct TRec;

class TStatementReplay final : public IStatementRecorder {
 public:
  explicit TStatementReplay(TAssembler& ctx);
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
    if (unknownProgram_ == programs_ && progOpen_) Spoil();  // the unknown name's value was not used as it is
    progValid_ = false;
  }
  void NoteLoneOperand() override {
    if (unknownProgram_ == programs_ && progOpen_) bUnknownLone_ = true;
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

  // One per source line; Data == 0: none. The rest of a record is in the
  // arena at Data: a byte with the statement count and two marks, the
  // separator column when kHasSep, the label and its value when kHasLabel,
  // the symbols read with their values, the bytes.
  struct TLineRecord {
    uint32_t Data = 0;
    int32_t StartPC = 0;
    uint16_t LastLPos = 0;   // the lexer's LastLPos after the line
    uint16_t NextDelta = 0;  // lines from this one to the next one read
    uint8_t NBytes = 0;
    uint8_t Settings = 0;
    uint8_t Flags = 0;
    uint8_t NReads : 4 = 0;
    uint8_t Misses : 4 = 0;  // replays refused; at the limit the line is no longer recorded
  };
  enum : uint8_t {
    kHasLabel = 1, kSetsMain = 2, kReadsPC = 4, kRelative = 8, kHasSlots = 16,
    kStartFlows = 32, kEndFlows = 64, kDataBytes = 128,
  };
  // The first byte of a record's data: statements (6 bits) and two marks.
  // After it: the separator column (kHasSep), the relative jump's byte index
  // and target (kRelative), the label (kHasLabel), the reads, the bytes, and
  // with kHasSlots the programs: their total size (16 bits), their number,
  // then each: operation count, marked byte count, the range (two int32),
  // the marked bytes (index, part), the operations (a code; a Const with its
  // int32, a Symbol with its record).
  // kShared: data that records of other lines point at too (below);
  // recording a line again never writes into it.
  enum : uint8_t { kStatementMask = 0x1F, kShared = 0x20, kWritable = 0x40, kHasSep = 0x80 };
  struct TSourceRecords {
    const TSourceLines* Lines = nullptr;
    // By line number (1-based), zero-filled by the allocation itself: the
    // pages of lines never reached are never touched.
    std::unique_ptr<TLineRecord[]> Records;
  };

  bool ReplayLine(const TSourceRecords& src, TLineRecord& r) { return r.Data != 0 && Replay(r); }

  static constexpr int kMaxReads = 15;
  static constexpr int kMaxSlots = 8;
  static constexpr int kMaxSlotBytes = 4;      // marked bytes of one program
  static constexpr int kMaxProgramOps = 32;    // also the depth of its stack
  static constexpr int kProgramSpace = 512;    // the programs of one line
  static constexpr size_t kSlotHeader = 2 + 2 * sizeof(int32_t);
  static constexpr int kMaxBytes = 255;
  static constexpr int kMaxStatements = kStatementMask;
  static constexpr uint8_t kMissLimit = 12;
  static constexpr uint8_t kNoSettings = 255;
  static constexpr size_t kPointerAndValue = sizeof(TRec*) + sizeof(int32_t);
  // A relative jump's data: the distance byte's index, the target (or the
  // hash of the target's name), the name's length (0: the target is fixed),
  // then the name.
  static constexpr size_t kRelativeData = 2 + sizeof(int32_t);
  // A jump's target name this long or longer is replaced by its record once found.
  static constexpr size_t kResolvedNameMin = 1 + sizeof(void*) - sizeof(int32_t);
  static void KeepResolvedName(uint8_t* name, TRec* p);
  static TRec* ResolvedName(const uint8_t* name);
  static constexpr size_t kMaxTargetName = 255;

  // Whether the lexer and the statement state allow a line to be recorded
  // or replayed here; sets lines_ and line_.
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
  // Room for n more bytes at the arena's end; returns its offset.
  size_t ArenaAppend(size_t n) {
    if (arenaSize_ + n > arenaCap_) ArenaGrow(n);
    const size_t at = arenaSize_;
    arenaSize_ += n;
    return at;
  }
  void ArenaGrow(size_t n);
  void ArenaReserve(size_t cap);
  static constexpr size_t kTypicalLineData = 16;
  size_t DataSize(const TLineRecord& r) const;
  static size_t DataSize(bool sep, bool relative, size_t nameLen, bool label, int reads, int bytes);
  // Runs n operations at p; false when a symbol no longer holds an integer
  // or a division by zero. p ends after the program; syms gets each symbol.
  static bool RunProgram(const uint8_t*& p, int n, int32_t& out, TRec** syms, int& nSyms);

  TAssembler& ctx_;
  std::vector<std::unique_ptr<TSourceRecords>> sources_;
  TSourceRecords* current_ = nullptr;  // the records of the source last looked at
  std::unique_ptr<uint8_t[]> arena_;
  size_t arenaSize_ = 0;
  size_t arenaCap_ = 0;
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
  int programs_ = 0;         // programs begun on the line
  bool bRelByName_ = false;
  bool bUnknownLone_ = false;  // the unknown name was its operand's whole text
  int32_t undefined_ = 0;    // the pass's count of undefined names at the line's start
  bool bHaveBytes_ = false;
  bool bIsCode_ = false;
  bool bWritable_ = false;
  struct TRead {
    TRec* Rec;
    int32_t Value;
  };
  TRead reads_[kMaxReads];
  int nReads_ = 0;
  uint8_t bytes_[kMaxBytes];
  int nBytes_ = 0;

  // Programs of the line: kept ones are slots, in the order evaluated.
  struct TSlot {
    uint16_t Begin = 0, End = 0;  // its operations in progSpace_
    uint8_t ReadsBegin = 0, ReadsEnd = 0;  // its symbols among reads_
    uint8_t NOps = 0;
    uint8_t NMarked = 0;
    int32_t Lo = INT32_MIN, Hi = INT32_MAX;
    int32_t Value = 0;  // what it gave on this line
    uint8_t MarkIndex[kMaxSlotBytes] = {};
    uint8_t MarkPart[kMaxSlotBytes] = {};
  };
  TSlot slots_[kMaxSlots];
  int nSlots_ = 0;
  int8_t lastSlot_ = -1;
  bool progOpen_ = false;
  bool progValid_ = false;
  int progSymbols_ = 0;
  int progOps_ = 0;
  uint16_t progBegin_ = 0;
  uint8_t progReadsBegin_ = 0;
  uint16_t progSize_ = 0;  // bytes used in progSpace_
  uint8_t progSpace_[kProgramSpace];
  void ProgramAppend(TIntOp op, const void* payload, size_t n);
};

}  // namespace tevo
