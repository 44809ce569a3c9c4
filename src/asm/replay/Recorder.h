// The recorder: the one door through which the statement loop, the
// evaluator, the encoder and the data directives tell the line replay what a
// line did while it is recorded (asm/replay/Replay.h), and through which the loop
// asks it to replay a line.
//
// Every report is guarded by Recording(), a plain flag read, so a line that
// is not recorded costs one test per report. With replay off the context
// hands out the null recorder, which never records and never replays.
#pragma once
#include <cstdint>
#include <string_view>

#include "expr/ExpRes.h"
#include "expr/IntOps.h"

namespace tevo {

struct TRec;

class IStatementRecorder {
 public:
  // ---- The statement loop.
  // Run start, and before the source texts are freed: forgets every record.
  virtual void BeginRun() = 0;
  virtual void BeginPass() = 0;
  // At the top of an iteration: ends the recording of the line just done,
  // then either replays the line the lexer stands before (true: the lexer
  // then stands before the line after it) or starts recording it.
  virtual bool AtStatementStart() = 0;
  // Inside a line: unless it is being recorded, its statements may change
  // the settings the next line starts with.
  virtual void InsideLine() = 0;
  // The loop is left (end of a text, end of the pass): a recording is dropped.
  virtual void LeaveLoop() = 0;

  // ---- Reports while a line is recorded (call only when Recording()).
  bool Recording() const { return bRecording_; }
  // Something happened the record cannot hold: the line is not recorded.
  void Spoil() { bRecording_ = false; }
  // A plain label was declared on the line.
  virtual void NoteLabel(TRec* p) = 0;
  // The label was defined with this value; bAtPC when the value is the address.
  virtual void NoteDefine(TRec* p, int32_t value, bool bAtPC) = 0;
  // The label became the scope of local labels.
  virtual void NoteMainLabel() = 0;
  // A symbol's value was read through a plain reference.
  virtual void NoteRead(TRec* p) = 0;
  // A name read that names no symbol yet (a forward reference in the first pass).
  virtual void NoteUnknown(std::string_view name) = 0;
  // The address was read ($, . or *).
  virtual void NoteReadsPC() = 0;
  // A relative jump to target: its distance byte is the next byte but one
  // emitted. Pass 1 gives it a fixed value, later passes the distance.
  virtual void NoteRelative(int32_t target, int32_t statementPC) = 0;
  // Bytes went out through the machine's emitters.
  virtual void NoteEmit(const uint8_t* v, int n, bool isCode, bool writable) = 0;
  void NoteEmitByte(uint8_t v, bool isCode, bool writable) { NoteEmit(&v, 1, isCode, writable); }

  // ---- The program of the outermost expression being evaluated.
  virtual void BeginProgram() = 0;
  virtual void EndProgram(const TExpRes& r, bool failed) = 0;
  virtual void ProgramConst(int32_t v) = 0;
  virtual void ProgramOp(TIntOp op) = 0;
  // The expression holds something a program cannot (a float, a string, a call).
  virtual void ProgramInvalid() = 0;
  // The operand being read was one lone name or number, with nothing after it.
  virtual void NoteLoneOperand() = 0;
  // The program of the expression evaluated last on the line, or -1: none
  // kept (its value is fixed by what it read) or the line is not recorded.
  virtual int8_t LastSlot() const = 0;
  // The value of slot is within lo..hi here, or the bytes would differ.
  virtual void NoteRange(int8_t slot, int32_t lo, int32_t hi) = 0;
  // The byte at offset from the start of the next bytes emitted is byte part
  // (0 the lowest) of slot's value.
  virtual void NoteValueByte(int offset, int8_t slot, int part) = 0;

 protected:
  IStatementRecorder() = default;
  ~IStatementRecorder() = default;
  bool bRecording_ = false;
};

// Replay off: nothing is recorded, every line is scanned.
// The replay, or with replay off (bOn false) the null recorder: what a
// subsystem that reports to the replay holds instead of the context.
class TRecorderDoor {
 public:
  TRecorderDoor(const bool& bOn, IStatementRecorder& on, IStatementRecorder& off) : bOn_(&bOn), on_(&on), off_(&off) {}
  IStatementRecorder& operator()() const { return *bOn_ ? *on_ : *off_; }

 private:
  const bool* bOn_;
  IStatementRecorder* on_;
  IStatementRecorder* off_;
};

class TNullRecorder final : public IStatementRecorder {
 public:
  void BeginRun() override {}
  void BeginPass() override {}
  bool AtStatementStart() override { return false; }
  void InsideLine() override {}
  void LeaveLoop() override {}
  void NoteLabel(TRec*) override {}
  void NoteDefine(TRec*, int32_t, bool) override {}
  void NoteMainLabel() override {}
  void NoteRead(TRec*) override {}
  void NoteUnknown(std::string_view) override {}
  void NoteReadsPC() override {}
  void NoteRelative(int32_t, int32_t) override {}
  void NoteEmit(const uint8_t*, int, bool, bool) override {}
  void BeginProgram() override {}
  void EndProgram(const TExpRes&, bool) override {}
  void ProgramConst(int32_t) override {}
  void ProgramOp(TIntOp) override {}
  void ProgramInvalid() override {}
  void NoteLoneOperand() override {}
  int8_t LastSlot() const override { return -1; }
  void NoteRange(int8_t, int32_t, int32_t) override {}
  void NoteValueByte(int, int8_t, int) override {}
};

}  // namespace tevo
