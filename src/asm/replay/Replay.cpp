// Statement replay: see Replay.h.
#include "asm/replay/Replay.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "asm/image/Machine.h"
#include "asm/control/Macros.h"
#include "asm/StatementEnv.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/RunWatch.h"
#include "driver/Sources.h"
#include "lexer/Parser.h"
#include "symbols/Predefined.h"
#include "symbols/SymbolTable.h"

namespace tevo {

TStatementReplay::TStatementReplay(const TStatementEnv& env, const TMacros& macros, const int32_t& machineModel)
    : env_(env), macros_(macros), machineModel_(machineModel) {
  Forget();
  const char* v = std::getenv("TEVO_REPLAY");
  if (v && std::strcmp(v, "off") == 0) bEnabled = false;
}

TStatementReplay::~TStatementReplay() = default;

bool TStatementReplay::TSettings::operator==(const TSettings& o) const {
  return std::memcmp(this, &o, sizeof *this) == 0;
}

void TStatementReplay::BeginRun() {
  Forget();
  symbolGeneration_ = env_.Symbols.Generation();
  fileGeneration_ = env_.Files.Generation();
}

// Every record and view dropped; touches nothing but the replay's own state,
// so the constructor can run before the peers exist.
void TStatementReplay::Forget() {
  bOutOfMemory_ = false;
  sources_.clear();
  current_ = nullptr;
  parts_.assign(1, TLineParts{});  // entry 0: none
  reads_.clear();
  bytes_.clear();
  jumps_.clear();
  keptPrograms_.clear();
  ops_.clear();
  names_.clear();
  settings_.clear();
  bRecording_ = false;
  recRecord_ = nullptr;
  bSettingsKnown_ = false;
}

void TStatementReplay::BeginPass() {
  recRecord_ = nullptr;
  // Records point at symbols and source lines: gone when either was released.
  if (symbolGeneration_ != env_.Symbols.Generation() || fileGeneration_ != env_.Files.Generation()) BeginRun();
  bRecording_ = false;
  bSettingsKnown_ = false;
}

// ---- Reports while recording.

void TStatementReplay::NoteLabel(TRec* p) {
  if (label_ || recInMacro_ || !p || (p->Mode != T_Undef && p->Mode != T_Addr)) {
    Spoil();
    return;
  }
  label_ = p;
  bLabelNew_ = env_.Symbols.SymbolCount() != symbols_;
}

void TStatementReplay::NoteDefine(TRec* p, int32_t value, bool bAtPC) {
  if (p != label_ || bLabelDefined_) {
    Spoil();
    return;
  }
  bLabelDefined_ = true;
  labelValue_ = value;
  if (bAtPC) bReadsPC_ = true;
}

void TStatementReplay::NoteRelative(int32_t target, int32_t statementPC) {
  // One jump per line, starting where the line's bytes so far end.
  if (bRelative_ || nBytes_ + 1 >= kMaxBytes ||
      static_cast<uint32_t>(statementPC) != static_cast<uint32_t>(recPC_) + static_cast<uint32_t>(nBytes_)) {
    Spoil();
    return;
  }
  // A target read as an unknown name must be this operand, read alone.
  if (unknownLen_ != 0) {
    if (unknownProgram_ != programsBegun_ || progOpen_ || !bUnknownLone_ || target != 0) {
      Spoil();
      return;
    }
    bRelByName_ = true;
  }
  bRelative_ = true;
  bReadsPC_ = true;
  relIndex_ = nBytes_ + 1;
  relTarget_ = target;
}

// The distance byte of a relative jump at statementPC, as the encoder gives it in this pass.
static int32_t RelativeDistance(int32_t target, int32_t statementPC, int32_t pass) {
  return pass == 1 ? 2 : IntSub(target, IntAdd(statementPC, 2));
}

// A label, an EQU constant or a variable holding an integer: what the
// evaluator reads from either is the same integer.
static bool HoldsInteger(const TRec* p) {
  return p->Mode == T_Addr || (p->Mode == T_VarVal && p->Val.Sort == erInteger);
}

void TStatementReplay::NoteRead(TRec* p) {
  if (!p || recInMacro_ || !HoldsInteger(p) || nReads_ >= kMaxReads) {
    Spoil();
    return;
  }
  lineReads_[nReads_++] = TSymbolRead{p, p->Val.Int};
  if (progOpen_) {
    TProgramOp op;
    op.Op = TIntOp::Symbol;
    op.Sym = p;
    ProgramAppend(op);
    ++progSymbols_;
  }
}

// ---- Programs.

void TStatementReplay::NoteUnknown(std::string_view name) {
  // Only a lone name that is a relative jump's whole target (NoteRelative
  // checks the rest): the program holds nothing else.
  if (unknownLen_ != 0 || recInMacro_ || !progOpen_ || nLineOps_ != progBegin_ || name.empty() || name.size() > kMaxTargetName) {
    Spoil();
    return;
  }
  std::memcpy(unknownName_, name.data(), name.size());
  unknownLen_ = name.size();
  unknownProgram_ = programsBegun_;
  progValid_ = false;  // its value (0) stands for nothing
}

void TStatementReplay::BeginProgram() {
  ++programsBegun_;
  progOpen_ = true;
  progValid_ = nSlots_ < kMaxSlots;
  progSymbols_ = 0;
  progBegin_ = nLineOps_;
  progReadsBegin_ = static_cast<uint8_t>(nReads_);
  lastSlot_ = -1;
}

void TStatementReplay::ProgramAppend(const TProgramOp& op) {
  if (unknownProgram_ == programsBegun_ && progOpen_) {  // the unknown name was not alone
    Spoil();
    return;
  }
  if (!progOpen_ || !progValid_) return;
  if (nLineOps_ - progBegin_ >= kMaxProgramOps || nLineOps_ >= kLineOps) {
    progValid_ = false;
    return;
  }
  lineOps_[nLineOps_++] = op;
}

void TStatementReplay::ProgramConst(int32_t v) {
  TProgramOp op;
  op.Op = TIntOp::Const;
  op.Const = v;
  ProgramAppend(op);
}

void TStatementReplay::ProgramOp(TIntOp o) {
  TProgramOp op;
  op.Op = o;
  ProgramAppend(op);
}

void TStatementReplay::EndProgram(const TExpRes& r, bool failed) {
  progOpen_ = false;
  lastSlot_ = -1;
  const int nOps = nLineOps_ - progBegin_;
  // Kept only when it reads a symbol (otherwise the value is fixed) and
  // gives, run here, exactly the value the evaluator found.
  bool keep = progValid_ && !failed && r.Sort == erInteger && progSymbols_ > 0;
  // A lone symbol gives its own value (the evaluator read it as an integer).
  if (keep && nOps > 1) {
    int32_t v = 0;
    keep = RunProgram(lineOps_ + progBegin_, nOps, v, nullptr, nullptr) && v == r.Int;
  }
  if (!keep) {
    nLineOps_ = progBegin_;  // its symbols stay among the reads, each pinned to its value
    return;
  }
  TSlot& t = slots_[nSlots_];
  t = TSlot{};
  t.Begin = progBegin_;
  t.End = nLineOps_;
  t.ReadsBegin = progReadsBegin_;
  t.ReadsEnd = static_cast<uint8_t>(nReads_);
  t.Value = r.Int;
  lastSlot_ = static_cast<int8_t>(nSlots_++);
}

void TStatementReplay::NoteRange(int8_t slot, int32_t lo, int32_t hi) {
  if (slot < 0 || slot >= nSlots_) return;
  TSlot& t = slots_[slot];
  if (lo > t.Lo) t.Lo = lo;
  if (hi < t.Hi) t.Hi = hi;
}

void TStatementReplay::NoteValueByte(int offset, int8_t slot, int part) {
  if (slot < 0 || slot >= nSlots_) return;  // a value fixed by what it read
  TSlot& t = slots_[slot];
  const int at = nBytes_ + offset;
  if (t.NMarked >= kMaxSlotBytes || at < 0 || at >= kMaxBytes || part < 0 || part > 3) {
    Spoil();
    return;
  }
  t.MarkIndex[t.NMarked] = static_cast<uint8_t>(at);
  t.MarkPart[t.NMarked] = static_cast<uint8_t>(part);
  ++t.NMarked;
}

bool TStatementReplay::RunProgram(const TProgramOp* ops, int n, int32_t& out, TRec** syms, int* nSyms) {
  int32_t stack[kMaxProgramOps];
  int sp = 0;
  for (int i = 0; i < n; ++i) {
    const TProgramOp& o = ops[i];
    if (o.Op == TIntOp::Const) {
      stack[sp++] = o.Const;
    } else if (o.Op == TIntOp::Symbol) {
      if (!HoldsInteger(o.Sym)) return false;
      if (syms) syms[(*nSyms)++] = o.Sym;
      stack[sp++] = o.Sym->Val.Int;
    } else if (IsUnaryIntOp(o.Op)) {
      if (sp < 1) return false;
      stack[sp - 1] = ApplyIntUnary(o.Op, stack[sp - 1]);
    } else {
      if (sp < 2 || !ApplyIntBinary(o.Op, stack[sp - 2], stack[sp - 1], stack[sp - 2])) return false;
      --sp;
    }
  }
  if (sp != 1) return false;
  out = stack[0];
  return true;
}

void TStatementReplay::NoteEmit(const uint8_t* v, int n, bool isCode, bool writable) {
  if (!bHaveBytes_) {
    bHaveBytes_ = true;
    bIsCode_ = isCode;
    bWritable_ = writable;
  } else if (isCode != bIsCode_ || writable != bWritable_) {
    Spoil();
    return;
  }
  if (n > kMaxBytes - nBytes_) {
    Spoil();
    return;
  }
  for (int i = 0; i < n; ++i) lineBytes_[nBytes_ + i] = v[i];  // a few bytes: no call
  nBytes_ += n;
}

// ---- Where a line may be recorded or replayed.

bool TStatementReplay::AtPlainLineStart() { return env_.Lexer.AtReplayableLineStart(lines_, line_); }

uint8_t TStatementReplay::ComputeSettings() {
  const TStatementEnv& c = env_;
  TSettings s;
  std::memset(&s, 0, sizeof s);
  static_assert(kOptionCount <= sizeof s.Option / sizeof s.Option[0]);
  for (int i = 0; i < kOptionCount; ++i) s.Option[i] = c.Options().Value(static_cast<TOptionId>(i));
  const TMachineOptions& m = c.Machine.Options;
  s.MachineOption[0] = m.zoCheckORG ? *m.zoCheckORG : 0;
  s.MachineOption[1] = m.zoWarnFlow ? *m.zoWarnFlow : 0;
  s.MachineOption[2] = m.zoSupportNext ? *m.zoSupportNext : 0;
  s.MachineOption[3] = m.zoSpectrumFloats ? *m.zoSpectrumFloats : 0;
  s.Radix = c.Lexer.Radix;
  s.RadixMode = c.Lexer.bRadixMode ? 1 : 0;
  s.Model = machineModel_;
  const TSegment& seg = c.Machine.Segments.Current();
  s.Segment = c.Machine.Segments.CurrSegment;
  s.SegBase = seg.SegBase;
  s.SegSize = seg.SegSize;
  s.SegDisp = seg.SegDisp;
  s.Profile = c.Machine.ProfileFlag;
  bSettingsKnown_ = true;
  settingsId_ = kNoSettings;
  for (size_t i = 0; i < settings_.size(); ++i) {
    if (settings_[i] == s) {
      settingsId_ = static_cast<uint8_t>(i);
      return settingsId_;
    }
  }
  if (settings_.size() < kNoSettings) {
    settings_.push_back(s);
    settingsId_ = static_cast<uint8_t>(settings_.size() - 1);
  }
  return settingsId_;
}

TStatementReplay::TSourceRecords& TStatementReplay::NewSourceRecords(const TSourceLines* lines) {
  for (auto& r : sources_) {
    if (r->Lines == lines) {
      current_ = r.get();
      return *current_;
    }
  }
  sources_.push_back(std::make_unique<TSourceRecords>());
  current_ = sources_.back().get();
  current_->Lines = lines;
  const size_t count = lines->size() + 1;
  current_->Records.reset(static_cast<TLineRecord*>(std::calloc(count, sizeof(TLineRecord))));
  if (!current_->Records) throw std::bad_alloc();
  // Room for the parts of a typical program's lines, reserved at once: room
  // never written costs nothing, and the pools are not copied while they fill.
  const size_t n = lines->size();
  parts_.reserve(parts_.size() + n / 2);
  reads_.reserve(reads_.size() + n / 4);
  jumps_.reserve(jumps_.size() + n / 8);
  keptPrograms_.reserve(keptPrograms_.size() + n / 6);
  ops_.reserve(ops_.size() + n / 2);
  return *current_;
}

// ---- The loop's hook.


bool TStatementReplay::AtStatementStart() {
  if (!bEnabled || bOutOfMemory_) return false;
  // The records are an aid: when there is no memory for them, the run goes
  // on without (they are only ever allocated before a line's effects).
  try {
    return LineStart();
  } catch (const std::bad_alloc&) {
    BeginRun();
    bOutOfMemory_ = true;
    return false;
  }
}

bool TStatementReplay::LineStart() {
  if (!AtPlainLineStart()) {  // inside a line: a recording goes on
    InsideLine();
    return false;
  }
  // Only a line recorded to its end leaves the settings as they were. A line
  // that could not be recorded counts as a miss, like a refused replay.
  if (recRecord_) {
    const bool recorded = bRecording_ && FinishRecording();
    bRecording_ = false;
    if (!recorded) {
      bSettingsKnown_ = false;
      if (recRecord_->Misses < kMissLimit) ++recRecord_->Misses;
    }
    recRecord_ = nullptr;
  }
  if (line_ <= 0 || static_cast<size_t>(line_) > lines_->size()) return false;
  TSourceRecords& src = RecordsFor(lines_);
  TLineRecord* r = &src.Records[static_cast<size_t>(line_)];
  if (ReplayLine(*r)) {
    // A replayed line leaves the lexer at the next line's start and changes
    // nothing the checks above look at: the lines after it go on from here
    // while they replay, and the first one that does not is taken as usual.
    // The lexer is put where they leave it when the run of lines ends.
    if (env_.Watch.StopRequested() || env_.Pass.bStop || env_.Pass.bAbort) {
      EndReplayedLines();
      return true;
    }
    r = &src.Records[static_cast<size_t>(line_)];
    for (;;) {
      if (!ReplayLine(*r)) break;
      if (env_.Watch.StopRequested()) break;
      r = &src.Records[static_cast<size_t>(line_)];
    }
    EndReplayedLines();
    if (r->Statements == 0 || env_.Watch.StopRequested()) return true;
  }
  if (r->Statements != 0 && r->Misses < kMissLimit) ++r->Misses;
  if (r->Misses >= kMissLimit) {
    bSettingsKnown_ = false;
    return false;
  }
  StartRecording();
  if (bRecording_) recRecord_ = r;
  return false;
}

void TStatementReplay::StartRecording() {
  const TStatementEnv& c = env_;
  recSettings_ = CurrentSettings();
  if (recSettings_ == kNoSettings) {
    bSettingsKnown_ = false;
    return;
  }
  const TSegment& s = c.Machine.Segments.Current();
  bRecording_ = true;
  recLines_ = lines_;
  recLine_ = line_;
  recText_ = c.Lexer.LineText();
  recPC_ = s.SegPC;
  recStartFlows_ = s.SegFlows;
  recSepLine_ = c.Lexer.LastSepLine;
  recSepPos_ = c.Lexer.LastSepPos;
  recSepSrc_ = c.Lexer.LastSepSrc;
  recInMacro_ = macros_.MacroDepth() != 0;
  recArguments_ = c.Lexer.ArgumentsSubstituted;
  events_ = Events();
  statements_ = c.Pass.StatementCount;
  lookups_ = c.Symbols.LookupCount();
  defines_ = c.Symbols.DefineCount();
  symbols_ = c.Symbols.SymbolCount();
  label_ = nullptr;
  bLabelDefined_ = false;
  bLabelNew_ = false;
  bSetsMain_ = false;
  bReadsPC_ = false;
  bRelative_ = false;
  bRelByName_ = false;
  bUnknownLone_ = false;
  unknownLen_ = 0;
  unknownProgram_ = -1;
  programsBegun_ = 0;
  undefined_ = c.Pass.UndefCount;
  bHaveBytes_ = false;
  nReads_ = 0;
  nBytes_ = 0;
  nSlots_ = 0;
  lastSlot_ = -1;
  progOpen_ = false;
  nLineOps_ = 0;
}

// Errors, warnings, undefined symbols and redefinitions: each only grows
// within a pass, so the sum is unchanged only when none happened.
int64_t TStatementReplay::Events() const {
  return static_cast<int64_t>(env_.Msg.ReportCount()) + env_.Msg.WarningCount() + env_.Pass.UndefCount +
         env_.Pass.RedefCount;
}

bool TStatementReplay::FinishRecording() {
  const TStatementEnv& c = env_;
  TLexer& L = c.Lexer;
  const TSegment& s = c.Machine.Segments.Current();
  // Only a line read to its end, and the line after it read as the next one.
  if (lines_ != recLines_ || line_ <= recLine_ || line_ - recLine_ > 0xFF) return false;
  if (!L.LastLineIs(recText_) || L.LastLPos <= 0 || L.LastLPos > kMaxColumn) return false;
  // Nothing happened that the record does not hold: but for a jump's target
  // not known yet, counted once as undefined.
  if (unknownLen_ != 0 && !bRelByName_) return false;
  const int32_t unknowns = unknownLen_ != 0 ? 1 : 0;
  if (Events() != events_ + unknowns || c.Pass.UndefCount != undefined_ + unknowns) return false;
  if (c.Pass.bStop || c.Pass.bAbort) return false;
  if (L.ArgumentsSubstituted != recArguments_) return false;
  const int32_t statements = c.Pass.StatementCount - statements_;
  if (statements <= 0 || statements > kMaxStatements) return false;
  if (label_ && !bLabelDefined_) return false;
  const uint64_t expectedLookups = static_cast<uint64_t>(nReads_) + (label_ ? 1 : 0) + static_cast<uint64_t>(unknowns);
  if (c.Symbols.LookupCount() - lookups_ != expectedLookups) return false;
  if (c.Symbols.DefineCount() - defines_ != (label_ ? 1u : 0u)) return false;
  if (c.Symbols.SymbolCount() - symbols_ != (bLabelNew_ ? 1 : 0)) return false;
  if (c.Machine.Segments.CurrSegment != settings_[recSettings_].Segment) return false;
  if (static_cast<uint32_t>(s.SegPC) != static_cast<uint32_t>(recPC_) + static_cast<uint32_t>(nBytes_)) return false;
  if (L.LineNumberOfLastItem() != recLine_ || c.Pass.StatementLine != recLine_) return false;
  int32_t sepPos = 0;
  if (L.LastSepLine != recSepLine_ || L.LastSepPos != recSepPos_ || L.LastSepSrc != recSepSrc_) {
    if (L.LastSepLine != recLine_ || L.LastSepSrc != c.Files.cSourceListPos || L.LastSepPos <= 0 ||
        L.LastSepPos > kMaxColumn)
      return false;
    sepPos = L.LastSepPos;
  }

  if (bRelative_) {
    const int32_t distance = RelativeDistance(relTarget_, recPC_ + relIndex_ - 1, c.Pass.PassNumber);
    if (relIndex_ >= nBytes_ || lineBytes_[relIndex_] != static_cast<uint8_t>(distance)) return false;
  }
  // The programs whose value went into marked bytes are kept; the symbols
  // they read are then no longer pinned. Every other read is.
  static_assert(kMaxReads <= 32);
  uint32_t inSlot = 0;  // bit i: read i is a kept program's
  int nKept = 0, nKeptOps = 0;
  for (int i = 0; i < nSlots_; ++i) {
    const TSlot& t = slots_[i];
    if (t.NMarked == 0) continue;
    if (t.Lo > t.Hi) return false;
    for (int k = 0; k < t.NMarked; ++k) {
      const int at = t.MarkIndex[k];
      if (at >= nBytes_ || (bRelative_ && at == relIndex_)) return false;
      if (lineBytes_[at] != static_cast<uint8_t>(static_cast<uint32_t>(t.Value) >> (8 * t.MarkPart[k]))) return false;
    }
    for (int k = t.ReadsBegin; k < t.ReadsEnd; ++k) inSlot |= uint32_t{1} << k;
    ++nKept;
    if (!IsLone(t)) nKeptOps += t.End - t.Begin;
  }
  int nPins = 0;
  for (int i = 0; i < nReads_; ++i)
    if (!(inSlot & (uint32_t{1} << i))) ++nPins;
  const int nSymbolReads = nPins + (label_ ? 1 : 0);
  const bool inlineBytes = nBytes_ <= kInlineBytes;
  TLineRecord& r = *recRecord_;
  // A line that had parts keeps them (and says there what it has now).
  const bool needParts = label_ || nPins > 0 || bRelative_ || nKept > 0 || !inlineBytes || bReadsPC_ || r.Parts != 0;
  if (needParts) {
    // The line's parts, in the room of its earlier record where they fit.
    if (r.Parts == 0) {
      if (parts_.size() > UINT32_MAX) return false;
      r.Parts = static_cast<uint32_t>(parts_.size());
      parts_.emplace_back();
    }
    TLineParts& q = parts_[r.Parts];
    const bool hadJump = r.Statements != 0 && (r.Flags & kRelative);
    int oldOps = 0;
    if (r.Statements != 0 && (r.Flags & kHasSlots))
      for (int i = 0; i < q.NPrograms; ++i) oldOps += keptPrograms_[q.Programs + i].NOps;
    const int oldPrograms = r.Statements != 0 && (r.Flags & kHasSlots) ? q.NPrograms : 0;
    const uint32_t oldFirstOp = oldPrograms > 0 ? keptPrograms_[q.Programs].FirstOp : 0;
    const int oldReads = r.Statements != 0 ? q.NReads : 0;
    const int oldBytes = r.Statements != 0 && r.NBytes > kInlineBytes ? r.NBytes : 0;
    if (nSymbolReads > oldReads) q.Reads = static_cast<uint32_t>(reads_.size());
    if (!inlineBytes && nBytes_ > oldBytes) q.Bytes = static_cast<uint32_t>(bytes_.size());
    if (bRelative_ && !hadJump) q.Jump = static_cast<uint32_t>(jumps_.size());
    if (nKept > oldPrograms || nKeptOps > oldOps) q.Programs = static_cast<uint32_t>(keptPrograms_.size());
    const uint32_t firstOp = nKeptOps > oldOps ? static_cast<uint32_t>(ops_.size()) : oldFirstOp;
    // Grown first, so that nothing is half written when memory runs out.
    if (nSymbolReads > oldReads) reads_.resize(reads_.size() + static_cast<size_t>(nSymbolReads));
    if (!inlineBytes && nBytes_ > oldBytes) bytes_.resize(bytes_.size() + static_cast<size_t>(nBytes_));
    if (bRelative_ && !hadJump) jumps_.emplace_back();
    if (nKept > oldPrograms || nKeptOps > oldOps) keptPrograms_.resize(keptPrograms_.size() + static_cast<size_t>(nKept));
    if (nKeptOps > oldOps) ops_.resize(ops_.size() + static_cast<size_t>(nKeptOps));

    TLineParts& parts = parts_[r.Parts];
    parts.StartPC = recPC_;
    parts.NReads = static_cast<uint8_t>(nSymbolReads);
    parts.NPrograms = static_cast<uint8_t>(nKept);
    TSymbolRead* reads = reads_.data() + parts.Reads;
    if (label_) *reads++ = TSymbolRead{label_, labelValue_};
    for (int i = 0; i < nReads_; ++i)
      if (!(inSlot & (uint32_t{1} << i))) *reads++ = lineReads_[i];
    if (!inlineBytes) std::memcpy(bytes_.data() + parts.Bytes, lineBytes_, static_cast<size_t>(nBytes_));
    if (bRelative_) {
      TRelativeJump& j = jumps_[parts.Jump];
      j = TRelativeJump{};
      j.Index = static_cast<uint8_t>(relIndex_);
      if (unknownLen_ != 0) {
        // The name's text is kept once; a jump recorded again keeps its place.
        const std::string_view name(unknownName_, unknownLen_);
        j.NameHash = NameHash(name);
        j.NameAt = static_cast<uint32_t>(names_.size());
        j.NameLen = static_cast<uint8_t>(unknownLen_);
        names_.append(name);
      } else {
        j.Target = relTarget_;
      }
    }
    TKeptProgram* kept = keptPrograms_.data() + parts.Programs;
    uint32_t op = firstOp;
    for (int i = 0; i < nSlots_; ++i) {
      const TSlot& t = slots_[i];
      if (t.NMarked == 0) continue;
      TKeptProgram& k = *kept++;
      k.FirstOp = op;
      k.Lone = IsLone(t) ? lineOps_[t.Begin].Sym : nullptr;
      k.NOps = k.Lone ? 0 : static_cast<uint8_t>(t.End - t.Begin);
      k.NMarked = t.NMarked;
      std::memcpy(k.MarkIndex, t.MarkIndex, sizeof k.MarkIndex);
      std::memcpy(k.MarkPart, t.MarkPart, sizeof k.MarkPart);
      k.Lo = t.Lo;
      k.Hi = t.Hi;
      std::copy(lineOps_ + t.Begin, lineOps_ + t.Begin + k.NOps, ops_.begin() + op);
      op += k.NOps;
    }
  }
  if (inlineBytes) std::memcpy(r.Bytes, lineBytes_, static_cast<size_t>(nBytes_));
  r.Statements = static_cast<uint32_t>(statements);
  r.Writable = bHaveBytes_ && bWritable_;
  r.SepPos = static_cast<uint32_t>(sepPos);
  r.LastLPos = static_cast<uint32_t>(L.LastLPos);
  r.NextDelta = static_cast<uint8_t>(line_ - recLine_);
  r.NBytes = static_cast<uint8_t>(nBytes_);
  r.Settings = recSettings_;
  r.Flags = static_cast<uint8_t>((label_ ? kHasLabel : 0) | (bSetsMain_ ? kSetsMain : 0) | (bReadsPC_ ? kReadsPC : 0) |
                                 (bRelative_ ? kRelative : 0) | (recStartFlows_ ? kStartFlows : 0) |
                                 (s.SegFlows ? kEndFlows : 0) | (bHaveBytes_ && !bIsCode_ ? kDataBytes : 0) |
                                 (nKept > 0 ? kHasSlots : 0));
  return true;
}

void TStatementReplay::EndReplayedLines() {
  TLexer& L = env_.Lexer;
  if (lastLine_ != 0) {
    L.ReplayLineEnd(*lines_, lastLine_, line_, lastLPos_, sepLine_, sepPos_, env_.Files.cSourceListPos);
    lastLine_ = 0;
    sepPos_ = 0;
  }
  if (!lastRaw_) return;
  L.sLastRawLabel = lastRaw_->Name;
  if (lastMain_) L.sLastMainLabel = lastMain_->Name;
  lastRaw_ = lastMain_ = nullptr;
}

// ---- Replaying a record.

bool TStatementReplay::Replay(TLineRecord& r) {
  const TStatementEnv& c = env_;
  TSegment& s = c.Machine.Segments.Current();
  if (r.Settings != CurrentSettings()) return false;
  if (((r.Flags & kStartFlows) != 0) != s.SegFlows) return false;
  TLineParts* parts = r.Parts != 0 ? &parts_[r.Parts] : nullptr;
  if ((r.Flags & kReadsPC) && s.SegPC != parts->StartPC) return false;
  const int n = r.NBytes;
  if (n > 0) {
    const uint32_t first = static_cast<uint32_t>(s.SegPC) + static_cast<uint32_t>(s.SegDisp);
    const uint32_t last = first + static_cast<uint32_t>(n - 1);
    if (last < first || !s.Contains(static_cast<int32_t>(first)) || !s.Contains(static_cast<int32_t>(last)))
      return false;
  }
  const uint8_t* recorded = n <= kInlineBytes ? r.Bytes : bytes_.data() + parts->Bytes;
  int32_t relIndex = -1;
  uint8_t distance = 0;
  TRec* targetSym = nullptr;
  if (r.Flags & kRelative) {
    // The distance as this pass gives it: out of range is the encoder's error to report.
    TRelativeJump& j = jumps_[parts->Jump];
    relIndex = j.Index;
    int32_t target = j.Target;
    if (j.NameLen != 0) {
      // A target not known when the line was recorded: the symbol of its
      // name, as the evaluator would find it now.
      if (!j.Found)
        j.Found = c.Symbols.FindWithHash(std::string_view(names_.data() + j.NameAt, j.NameLen), j.NameHash, false);
      targetSym = j.Found;
      if (!targetSym || !HoldsInteger(targetSym)) return false;
      target = targetSym->Val.Int;
    }
    const int32_t v = RelativeDistance(target, parts->StartPC + relIndex - 1, c.Pass.PassNumber);
    if (v < -128 || v > 127 || relIndex >= n) return false;
    distance = static_cast<uint8_t>(v);
  }
  const TSymbolRead* reads = parts ? reads_.data() + parts->Reads : nullptr;
  const int nReads = parts ? parts->NReads : 0;
  TRec* label = nullptr;
  if (r.Flags & kHasLabel) {
    // Defined before, to this value: defining it again only confirms it.
    label = reads[0].Rec;
    if (label->Mode != T_Addr || label->Val.Int != reads[0].Value) return false;
  }
  for (int i = label ? 1 : 0; i < nReads; ++i)
    if (!HoldsInteger(reads[i].Rec) || reads[i].Rec->Val.Int != reads[i].Value) return false;
  // The programs: each value computed again, inside its ranges, into its bytes.
  uint8_t bytes[kMaxBytes];
  const uint8_t* out = recorded;
  TRec* syms[kMaxSlots * kMaxProgramOps];
  int nSyms = 0;
  if (r.Flags & kHasSlots) {
    std::memcpy(bytes, recorded, static_cast<size_t>(n));
    out = bytes;
    const TKeptProgram* kept = keptPrograms_.data() + parts->Programs;
    for (int i = 0; i < parts->NPrograms; ++i) {
      const TKeptProgram& k = kept[i];
      int32_t v;
      if (k.Lone) {
        if (!HoldsInteger(k.Lone)) return false;
        v = k.Lone->Val.Int;
        syms[nSyms++] = k.Lone;
      } else if (!RunProgram(ops_.data() + k.FirstOp, k.NOps, v, syms, &nSyms)) {
        return false;
      }
      if (v < k.Lo || v > k.Hi) return false;
      for (int m = 0; m < k.NMarked; ++m)
        bytes[k.MarkIndex[m]] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k.MarkPart[m]));
    }
  }

  // The same effects, in an order nothing can tell apart from the line's own
  // (the lexer's part once the lines stop replaying: EndReplayedLines).
  c.Pass.StatementLine = line_;
  for (int i = label ? 1 : 0; i < nReads; ++i) ++reads[i].Rec->RefCount;
  if (label) {
    c.Symbols.ConfirmReplayed(label);
    lastRaw_ = label;
    if (r.Flags & kSetsMain) lastMain_ = label;
  }
  for (int i = 0; i < nSyms; ++i) ++syms[i]->RefCount;
  if (targetSym) ++targetSym->RefCount;
  if (n > 0 && !c.Pass.bFinalPass) {
    c.Machine.ReplaySkip(n);
  } else if (relIndex >= 0) {
    if (out != bytes) std::memcpy(bytes, recorded, static_cast<size_t>(n));
    bytes[relIndex] = distance;
    c.Machine.ReplayEmit(bytes, n, true, r.Writable);
  } else if (n > 0) {
    c.Machine.ReplayEmit(out, n, (r.Flags & kDataBytes) == 0, r.Writable);
  }
  s.SegFlows = (r.Flags & kEndFlows) != 0;
  s.SegStmtPC = s.SegPC;
  s.SegItemPC = s.SegPC;
  c.Pass.StatementCount += r.Statements;
  c.Watch.Statements.store(c.Watch.Statements.load(std::memory_order_relaxed) + static_cast<uint64_t>(r.Statements),
                           std::memory_order_relaxed);
  ++replayed_;
  lastLine_ = line_;
  lastLPos_ = r.LastLPos;
  if (r.SepPos != 0) {
    sepLine_ = line_;
    sepPos_ = r.SepPos;
  }
  line_ += r.NextDelta;
  return true;
}

}  // namespace tevo
