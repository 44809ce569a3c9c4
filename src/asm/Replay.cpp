// Statement replay: see Replay.h.
#include "asm/Replay.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "driver/Assembler.h"

namespace tevo {

TStatementReplay::TStatementReplay(TAssembler& ctx) : ctx_(ctx) {
  BeginRun();
  const char* v = std::getenv("TEVO_REPLAY");
  if (v && std::strcmp(v, "off") == 0) bEnabled = false;
}

TStatementReplay::~TStatementReplay() = default;

bool TStatementReplay::TSettings::operator==(const TSettings& o) const {
  return std::memcmp(this, &o, sizeof *this) == 0;
}

void TStatementReplay::BeginRun() {
  bOutOfMemory_ = false;
  sources_.clear();
  current_ = nullptr;
  arena_.reset();
  arenaCap_ = 0;
  arenaSize_ = 1;  // offset 0 means "no record"
  settings_.clear();
  bRecording_ = false;
  recRecord_ = nullptr;
  bSettingsKnown_ = false;
  symbolGeneration_ = ctx_.Symbols.Generation();
  fileGeneration_ = ctx_.Files.Generation();
}

void TStatementReplay::BeginPass() {
  recRecord_ = nullptr;
  // Records point at symbols and source lines: gone when either was released.
  if (symbolGeneration_ != ctx_.Symbols.Generation() || fileGeneration_ != ctx_.Files.Generation()) BeginRun();
  bRecording_ = false;
  bSettingsKnown_ = false;
}

// ---- Reports while recording.

void TStatementReplay::NoteLabel(TRec* p) {
  if (label_ || !p || (p->Mode != T_Undef && p->Mode != T_Addr)) {
    Spoil();
    return;
  }
  label_ = p;
  bLabelNew_ = ctx_.Symbols.SymbolCount() != symbols_;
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
    if (unknownProgram_ != programs_ || progOpen_ || !bUnknownLone_ || target != 0) {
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

// A resolved name: its first byte 0 (no name starts so), the record's address
// in the hash before it and the name's next bytes.
void TStatementReplay::KeepResolvedName(uint8_t* name, TRec* p) {
  static_assert(sizeof p <= sizeof(int32_t) + kResolvedNameMin - 1);
  uint8_t bytes[sizeof p];
  std::memcpy(bytes, &p, sizeof p);
  std::memcpy(name - 1 - sizeof(int32_t), bytes, sizeof(int32_t));
  std::memcpy(name + 1, bytes + sizeof(int32_t), sizeof p - sizeof(int32_t));
  name[0] = 0;
}

TRec* TStatementReplay::ResolvedName(const uint8_t* name) {
  TRec* p;
  uint8_t bytes[sizeof p];
  std::memcpy(bytes, name - 1 - sizeof(int32_t), sizeof(int32_t));
  std::memcpy(bytes + sizeof(int32_t), name + 1, sizeof p - sizeof(int32_t));
  std::memcpy(&p, bytes, sizeof p);
  return p;
}

// A label, an EQU constant or a variable holding an integer: what the
// evaluator reads from either is the same integer.
static bool HoldsInteger(const TRec* p) {
  return p->Mode == T_Addr || (p->Mode == T_VarVal && p->Val.Sort == erInteger);
}

void TStatementReplay::NoteRead(TRec* p) {
  if (!p || !HoldsInteger(p) || nReads_ >= kMaxReads) {
    Spoil();
    return;
  }
  reads_[nReads_++] = TRead{p, p->Val.Int};
  if (progOpen_) {
    ProgramAppend(TIntOp::Symbol, &p, sizeof p);
    ++progSymbols_;
  }
}

// ---- Programs.

void TStatementReplay::NoteUnknown(std::string_view name) {
  // Only a lone name that is a relative jump's whole target (NoteRelative
  // checks the rest): the program holds nothing else.
  if (unknownLen_ != 0 || !progOpen_ || progOps_ != 0 || name.empty() || name.size() > kMaxTargetName) {
    Spoil();
    return;
  }
  std::memcpy(unknownName_, name.data(), name.size());
  unknownLen_ = name.size();
  unknownProgram_ = programs_;
  progValid_ = false;  // its value (0) stands for nothing
}

void TStatementReplay::BeginProgram() {
  ++programs_;
  progOpen_ = true;
  progValid_ = nSlots_ < kMaxSlots;
  progSymbols_ = 0;
  progOps_ = 0;
  progBegin_ = progSize_;
  progReadsBegin_ = static_cast<uint8_t>(nReads_);
  lastSlot_ = -1;
}

void TStatementReplay::ProgramAppend(TIntOp op, const void* payload, size_t n) {
  if (unknownProgram_ == programs_ && progOpen_) {  // the unknown name was not alone
    Spoil();
    return;
  }
  if (!progOpen_ || !progValid_) return;
  if (progOps_ >= kMaxProgramOps || progSize_ + 1 + n > sizeof progSpace_) {
    progValid_ = false;
    return;
  }
  progSpace_[progSize_] = static_cast<uint8_t>(op);
  if (n) std::memcpy(progSpace_ + progSize_ + 1, payload, n);
  progSize_ = static_cast<uint16_t>(progSize_ + 1 + n);
  ++progOps_;
}

void TStatementReplay::ProgramConst(int32_t v) { ProgramAppend(TIntOp::Const, &v, sizeof v); }

void TStatementReplay::ProgramOp(TIntOp op) { ProgramAppend(op, nullptr, 0); }

void TStatementReplay::EndProgram(const TExpRes& r, bool failed) {
  progOpen_ = false;
  lastSlot_ = -1;
  // Kept only when it reads a symbol (otherwise the value is fixed) and
  // gives, run here, exactly the value the evaluator found.
  bool keep = progValid_ && !failed && r.Sort == erInteger && progSymbols_ > 0;
  // A lone symbol gives its own value (the evaluator read it as an integer).
  if (keep && progOps_ > 1) {
    const uint8_t* p = progSpace_ + progBegin_;
    int32_t v = 0;
    TRec* syms[kMaxProgramOps];
    int nSyms = 0;
    keep = RunProgram(p, progOps_, v, syms, nSyms) && v == r.Int && p == progSpace_ + progSize_;
  }
  if (!keep) {
    progSize_ = progBegin_;  // its symbols stay among the reads, each pinned to its value
    return;
  }
  TSlot& t = slots_[nSlots_];
  t = TSlot{};
  t.Begin = progBegin_;
  t.End = progSize_;
  t.NOps = static_cast<uint8_t>(progOps_);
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

bool TStatementReplay::RunProgram(const uint8_t*& p, int n, int32_t& out, TRec** syms, int& nSyms) {
  int32_t stack[kMaxProgramOps];
  int sp = 0;
  for (int i = 0; i < n; ++i) {
    const TIntOp op = static_cast<TIntOp>(*p++);
    if (op == TIntOp::Const) {
      std::memcpy(&stack[sp++], p, sizeof(int32_t));
      p += sizeof(int32_t);
    } else if (op == TIntOp::Symbol) {
      TRec* s;
      std::memcpy(&s, p, sizeof s);
      p += sizeof s;
      if (!HoldsInteger(s)) return false;
      syms[nSyms++] = s;
      stack[sp++] = s->Val.Int;
    } else if (IsUnaryIntOp(op)) {
      if (sp < 1) return false;
      stack[sp - 1] = ApplyIntUnary(op, stack[sp - 1]);
    } else {
      if (sp < 2 || !ApplyIntBinary(op, stack[sp - 2], stack[sp - 1], stack[sp - 2])) return false;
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
  for (int i = 0; i < n; ++i) bytes_[nBytes_ + i] = v[i];  // a few bytes: no call
  nBytes_ += n;
}

// ---- Where a line may be recorded or replayed.

bool TStatementReplay::AtPlainLineStart() {
  TAssembler& c = ctx_;
  if (!c.Lexer.AtPlainLineStart(lines_, line_)) return false;
  if (!c.Lexer.ProcPrefix.empty() || c.Symbols.HasAliases() || c.Misc.AnyDataFollows() ||
      c.Machine.Segments.bInStruct || c.Macros.ProcDepth() != 0 || c.Macros.MacroDepth() != 0 ||
      c.Statements.HasLineState())
    return false;
  return true;
}

uint8_t TStatementReplay::ComputeSettings() {
  TAssembler& c = ctx_;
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
  s.Model = c.MachineModel;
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
  current_->Records = std::make_unique<TLineRecord[]>(count);
  // About what a typical line's record takes, reserved at once: pages never
  // written cost nothing, and the arena is not copied while it fills.
  ArenaReserve(arenaSize_ + lines->size() * kTypicalLineData);
  return *current_;
}

void TStatementReplay::ArenaReserve(size_t cap) {
  if (cap <= arenaCap_) return;
  std::unique_ptr<uint8_t[]> bigger(new uint8_t[cap]);
  if (arena_) std::memcpy(bigger.get(), arena_.get(), arenaSize_);
  arena_ = std::move(bigger);
  arenaCap_ = cap;
}

void TStatementReplay::ArenaGrow(size_t n) {
  ArenaReserve(std::max({arenaCap_ + arenaCap_ / 2, arenaSize_ + n, size_t{1} << 16}));
}

size_t TStatementReplay::DataSize(bool sep, bool relative, size_t nameLen, bool label, int reads, int bytes) {
  return 1 + (sep ? sizeof(uint16_t) : 0) + (relative ? kRelativeData + nameLen : 0) + (label ? kPointerAndValue : 0) +
         static_cast<size_t>(reads) * kPointerAndValue + static_cast<size_t>(bytes);
}

size_t TStatementReplay::DataSize(const TLineRecord& r) const {
  const bool sep = (arena_[r.Data] & kHasSep) != 0, relative = (r.Flags & kRelative) != 0;
  const size_t nameLen = relative ? arena_[r.Data + 1 + (sep ? sizeof(uint16_t) : 0) + kRelativeData - 1] : 0;
  const size_t fixed = DataSize(sep, relative, nameLen, (r.Flags & kHasLabel) != 0, r.NReads, r.NBytes);
  if (!(r.Flags & kHasSlots)) return fixed;
  uint16_t programs;
  std::memcpy(&programs, arena_.get() + r.Data + fixed, sizeof programs);
  return fixed + sizeof programs + programs;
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
      if (recRecord_->Misses < kMissLimit) recRecord_->Misses = static_cast<uint8_t>(recRecord_->Misses + 1) & 0xF;
    }
    recRecord_ = nullptr;
  }
  if (line_ <= 0 || static_cast<size_t>(line_) > lines_->size()) return false;
  TSourceRecords& src = RecordsFor(lines_);
  TLineRecord* r = &src.Records[static_cast<size_t>(line_)];
  if (ReplayLine(src, *r)) {
    // A replayed line leaves the lexer at the next line's start and changes
    // nothing the checks above look at: the lines after it go on from here
    // while they replay, and the first one that does not is taken as usual.
    // The lexer is put where they leave it when the run of lines ends.
    if (ctx_.Watch.StopRequested() || ctx_.Pass.bStop || ctx_.Pass.bAbort) {
      EndReplayedLines();
      return true;
    }
    r = &src.Records[static_cast<size_t>(line_)];
    for (;;) {
      if (!ReplayLine(src, *r)) break;
      if (ctx_.Watch.StopRequested()) break;
      r = &src.Records[static_cast<size_t>(line_)];
    }
    EndReplayedLines();
    if (r->Data == 0 || ctx_.Watch.StopRequested()) return true;
  }
  if (r->Data != 0 && r->Misses < kMissLimit) r->Misses = static_cast<uint8_t>(r->Misses + 1) & 0xF;
  if (r->Misses >= kMissLimit) {
    bSettingsKnown_ = false;
    return false;
  }
  StartRecording();
  if (bRecording_) recRecord_ = r;
  return false;
}

void TStatementReplay::StartRecording() {
  TAssembler& c = ctx_;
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
  programs_ = 0;
  undefined_ = c.Pass.UndefCount;
  bHaveBytes_ = false;
  nReads_ = 0;
  nBytes_ = 0;
  nSlots_ = 0;
  lastSlot_ = -1;
  progOpen_ = false;
  progSize_ = 0;
}

// Errors, warnings, undefined symbols and redefinitions: each only grows
// within a pass, so the sum is unchanged only when none happened.
int64_t TStatementReplay::Events() const {
  return static_cast<int64_t>(ctx_.Msg.ReportCount()) + ctx_.Msg.WarningCount() + ctx_.Pass.UndefCount +
         ctx_.Pass.RedefCount;
}

bool TStatementReplay::FinishRecording() {
  TAssembler& c = ctx_;
  TLexer& L = c.Lexer;
  const TSegment& s = c.Machine.Segments.Current();
  // Only a line read to its end, and the line after it read as the next one.
  if (lines_ != recLines_ || line_ <= recLine_ || line_ - recLine_ > 0xFFFF) return false;
  if (!L.LastLineIs(recText_) || L.LastLPos <= 0 || L.LastLPos > 0xFFFF) return false;
  // Nothing happened that the record does not hold: but for a jump's target
  // not known yet, counted once as undefined.
  if (unknownLen_ != 0 && !bRelByName_) return false;
  const int32_t unknowns = unknownLen_ != 0 ? 1 : 0;
  if (Events() != events_ + unknowns || c.Pass.UndefCount != undefined_ + unknowns) return false;
  if (c.Pass.bStop || c.Pass.bAbort) return false;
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
        L.LastSepPos > 0xFFFF)
      return false;
    sepPos = L.LastSepPos;
  }

  TLineRecord& r = *recRecord_;
  if (bRelative_) {
    const int32_t distance = RelativeDistance(relTarget_, recPC_ + relIndex_ - 1, c.Pass.PassNumber);
    if (relIndex_ >= nBytes_ || bytes_[relIndex_] != static_cast<uint8_t>(distance)) return false;
  }
  // The programs whose value went into marked bytes are kept; the symbols
  // they read are then no longer pinned. Every other read is.
  static_assert(kMaxReads <= 32);
  uint32_t inSlot = 0;  // bit i: read i is a kept program's
  size_t programs = 0;
  int nKept = 0;
  int nPins = nReads_;
  for (int i = 0; i < nSlots_; ++i) {
    const TSlot& t = slots_[i];
    if (t.NMarked == 0) continue;
    if (t.Lo > t.Hi) return false;
    for (int k = 0; k < t.NMarked; ++k) {
      const int at = t.MarkIndex[k];
      if (at >= nBytes_ || (bRelative_ && at == relIndex_)) return false;
      if (bytes_[at] != static_cast<uint8_t>(static_cast<uint32_t>(t.Value) >> (8 * t.MarkPart[k]))) return false;
    }
    for (int k = t.ReadsBegin; k < t.ReadsEnd; ++k) inSlot |= uint32_t{1} << k;
    nPins -= t.ReadsEnd - t.ReadsBegin;
    programs += kSlotHeader + 2u * t.NMarked + (t.End - t.Begin);
    ++nKept;
  }
  if (nKept > 0) programs += 1;
  if (programs > 0xFFFF) return false;
  const size_t size = DataSize(sepPos != 0, bRelative_, unknownLen_, label_ != nullptr, nPins, nBytes_) +
                      (nKept > 0 ? sizeof(uint16_t) + programs : 0);
  size_t at = r.Data;
  if (at == 0 || (arena_[at] & kShared) || DataSize(r) < size) {
    if (arenaSize_ + size > 0xFFFFFFFFu) return false;
    at = ArenaAppend(size);
  }
  uint8_t* d = arena_.get() + at;
  *d++ = static_cast<uint8_t>(statements | (bHaveBytes_ && bWritable_ ? kWritable : 0) | (sepPos ? kHasSep : 0));
  if (sepPos) {
    const uint16_t v = static_cast<uint16_t>(sepPos);
    std::memcpy(d, &v, sizeof v);
    d += sizeof v;
  }
  if (bRelative_) {
    *d = static_cast<uint8_t>(relIndex_);
    const uint32_t target = unknownLen_ != 0 ? NameHash(std::string_view(unknownName_, unknownLen_))
                                             : static_cast<uint32_t>(relTarget_);
    std::memcpy(d + 1, &target, sizeof target);
    d[1 + sizeof target] = static_cast<uint8_t>(unknownLen_);
    d += kRelativeData;
    std::memcpy(d, unknownName_, unknownLen_);
    d += unknownLen_;
  }
  if (label_) {
    std::memcpy(d, &label_, sizeof label_);
    std::memcpy(d + sizeof label_, &labelValue_, sizeof labelValue_);
    d += kPointerAndValue;
  }
  for (int i = 0; i < nReads_; ++i) {
    if (inSlot & (uint32_t{1} << i)) continue;
    std::memcpy(d, &reads_[i].Rec, sizeof reads_[i].Rec);
    std::memcpy(d + sizeof reads_[i].Rec, &reads_[i].Value, sizeof reads_[i].Value);
    d += kPointerAndValue;
  }
  // Most lines have a few bytes: one fixed copy when the eight bytes stay
  // inside this record, or run past the arena's last record into free room.
  const size_t pos = static_cast<size_t>(d - arena_.get()), end = at + size;
  if (nBytes_ <= 8 && (pos + 8 <= end || (end == arenaSize_ && pos + 8 <= arenaCap_)))
    std::memcpy(d, bytes_, 8);
  else if (nBytes_ > 0)
    std::memcpy(d, bytes_, static_cast<size_t>(nBytes_));
  d += nBytes_;
  if (nKept > 0) {
    const uint16_t total = static_cast<uint16_t>(programs);
    std::memcpy(d, &total, sizeof total);
    d += sizeof total;
    *d++ = static_cast<uint8_t>(nKept);
    for (int i = 0; i < nSlots_; ++i) {
      const TSlot& t = slots_[i];
      if (t.NMarked == 0) continue;
      *d++ = t.NOps;
      *d++ = t.NMarked;
      std::memcpy(d, &t.Lo, sizeof t.Lo);
      std::memcpy(d + sizeof t.Lo, &t.Hi, sizeof t.Hi);
      d += 2 * sizeof(int32_t);
      for (int k = 0; k < t.NMarked; ++k) {
        *d++ = t.MarkIndex[k];
        *d++ = t.MarkPart[k];
      }
      std::memcpy(d, progSpace_ + t.Begin, static_cast<size_t>(t.End - t.Begin));
      d += t.End - t.Begin;
    }
  }
  r.Data = static_cast<uint32_t>(at);
  r.StartPC = recPC_;
  r.LastLPos = static_cast<uint16_t>(L.LastLPos);
  r.NextDelta = static_cast<uint16_t>(line_ - recLine_);
  r.NBytes = static_cast<uint8_t>(nBytes_);
  r.NReads = static_cast<uint8_t>(nPins) & 0xF;
  r.Settings = recSettings_;
  r.Flags = static_cast<uint8_t>((label_ ? kHasLabel : 0) | (bSetsMain_ ? kSetsMain : 0) | (bReadsPC_ ? kReadsPC : 0) |
                                 (bRelative_ ? kRelative : 0) | (recStartFlows_ ? kStartFlows : 0) |
                                 (s.SegFlows ? kEndFlows : 0) | (bHaveBytes_ && !bIsCode_ ? kDataBytes : 0) |
                                 (nKept > 0 ? kHasSlots : 0));
  return true;
}

void TStatementReplay::EndReplayedLines() {
  TLexer& L = ctx_.Lexer;
  if (lastLine_ != 0) {
    L.ReplayLineEnd(*lines_, lastLine_, line_, lastLPos_, sepLine_, sepPos_, ctx_.Files.cSourceListPos);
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
  TAssembler& c = ctx_;
  TSegment& s = c.Machine.Segments.Current();
  if (r.Settings != CurrentSettings()) return false;
  if (((r.Flags & kStartFlows) != 0) != s.SegFlows) return false;
  if ((r.Flags & kReadsPC) && s.SegPC != r.StartPC) return false;
  const int n = r.NBytes;
  if (n > 0) {
    const uint32_t first = static_cast<uint32_t>(s.SegPC) + static_cast<uint32_t>(s.SegDisp);
    const uint32_t last = first + static_cast<uint32_t>(n - 1);
    if (last < first || !s.Contains(static_cast<int32_t>(first)) || !s.Contains(static_cast<int32_t>(last)))
      return false;
  }
  const uint8_t* d = arena_.get() + r.Data;
  const uint8_t meta = *d++;
  uint16_t sepPos = 0;
  if (meta & kHasSep) {
    std::memcpy(&sepPos, d, sizeof sepPos);
    d += sizeof sepPos;
  }
  int32_t relIndex = -1;
  uint8_t distance = 0;
  TRec* targetSym = nullptr;
  if (r.Flags & kRelative) {
    // The distance as this pass gives it: out of range is the encoder's error to report.
    int32_t target;
    relIndex = *d;
    std::memcpy(&target, d + 1, sizeof target);
    const size_t nameLen = d[1 + sizeof target];
    d += kRelativeData;
    if (nameLen != 0) {
      // A target not known when the line was recorded: the symbol of its
      // name, as the evaluator would find it now. Records are never dropped
      // during a run (nor these data once they are), so the one found stays
      // the name's: once it exists, it is kept in place of the name.
      uint8_t* name = arena_.get() + (d - arena_.get());  // the same bytes, writable
      d += nameLen;
      if (name[0] == 0) {
        targetSym = ResolvedName(name);
      } else {
        targetSym = c.Symbols.FindWithHash(std::string_view(reinterpret_cast<const char*>(name), nameLen),
                                           static_cast<uint32_t>(target), false);
        if (targetSym && nameLen >= kResolvedNameMin && !(meta & kShared)) KeepResolvedName(name, targetSym);
      }
      if (!targetSym || !HoldsInteger(targetSym)) return false;
      target = targetSym->Val.Int;
    }
    const int32_t v = RelativeDistance(target, r.StartPC + relIndex - 1, c.Pass.PassNumber);
    if (v < -128 || v > 127 || relIndex >= n) return false;
    distance = static_cast<uint8_t>(v);
  }
  TRec* label = nullptr;
  if (r.Flags & kHasLabel) {
    int32_t value;
    std::memcpy(&label, d, sizeof label);
    std::memcpy(&value, d + sizeof label, sizeof value);
    d += sizeof label + sizeof value;
    // Defined before, to this value: defining it again only confirms it.
    if (label->Mode != T_Addr || label->Val.Int != value) return false;
  }
  const uint8_t* reads = d;
  for (int i = 0; i < r.NReads; ++i) {
    TRec* p;
    int32_t value;
    std::memcpy(&p, d, sizeof p);
    std::memcpy(&value, d + sizeof p, sizeof value);
    d += sizeof p + sizeof value;
    if (!HoldsInteger(p) || p->Val.Int != value) return false;
  }
  // The programs: each value computed again, inside its ranges, into its bytes.
  uint8_t bytes[kMaxBytes];
  const uint8_t* out = d;
  TRec* syms[kMaxSlots * kMaxProgramOps];
  int nSyms = 0;
  if (r.Flags & kHasSlots) {
    std::memcpy(bytes, d, static_cast<size_t>(n));
    out = bytes;
    const uint8_t* q = d + n + sizeof(uint16_t);
    const int nSlots = *q++;
    for (int i = 0; i < nSlots; ++i) {
      const int nOps = q[0], nMarked = q[1];
      int32_t lo, hi, v;
      std::memcpy(&lo, q + 2, sizeof lo);
      std::memcpy(&hi, q + 2 + sizeof lo, sizeof hi);
      const uint8_t* marks = q + kSlotHeader;
      q = marks + 2 * nMarked;
      if (!RunProgram(q, nOps, v, syms, nSyms) || v < lo || v > hi) return false;
      for (int k = 0; k < nMarked; ++k)
        bytes[marks[2 * k]] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * marks[2 * k + 1]));
    }
  }

  // The same effects, in an order nothing can tell apart from the line's own
  // (the lexer's part once the lines stop replaying: EndReplayedLines).
  c.Pass.StatementLine = line_;
  for (int i = 0; i < r.NReads; ++i) {
    TRec* p;
    std::memcpy(&p, reads + i * (sizeof p + sizeof(int32_t)), sizeof p);
    ++p->RefCount;
  }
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
    if (out != bytes) std::memcpy(bytes, d, static_cast<size_t>(n));
    bytes[relIndex] = distance;
    c.Machine.ReplayEmit(bytes, n, true, (meta & kWritable) != 0);
  } else if (n > 0) {
    c.Machine.ReplayEmit(out, n, (r.Flags & kDataBytes) == 0, (meta & kWritable) != 0);
  }
  s.SegFlows = (r.Flags & kEndFlows) != 0;
  s.SegStmtPC = s.SegPC;
  s.SegItemPC = s.SegPC;
  const int32_t statements = meta & kStatementMask;
  c.Pass.StatementCount += statements;
  c.Watch.Statements.store(c.Watch.Statements.load(std::memory_order_relaxed) + static_cast<uint64_t>(statements),
                           std::memory_order_relaxed);
  ++replayed_;
  lastLine_ = line_;
  lastLPos_ = r.LastLPos;
  if (sepPos != 0) {
    sepLine_ = line_;
    sepPos_ = sepPos;
  }
  line_ += r.NextDelta;
  return true;
}

}  // namespace tevo
