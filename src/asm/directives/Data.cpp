// The data directives' dispatch and the data-list reader with its item
// kinds, space items and the statements built on it: DS/DEFS/DEFV, the
// length-prefixed DBL/DBLW/DBLL, the scrambled DBX/DBXTB/DBXO and
// TEVOEMUCMD. Data bytes go out as data (not code) with flows false.
#include "asm/directives/Data.h"

#include "asm/directives/DataFloat.h"
#include "asm/image/Machine.h"
#include "asm/StatementTable.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"
#include "symbols/Predefined.h"
#include "symbols/SymbolTable.h"

namespace tevo {

void TDataDirectives::Register(TStatementTable& table) {
  // The plain data lists, which the replay may record, and the rest.
  table.Register<&TDataDirectives::DataDirective>(this, {tDB, tDEFB, tDEFM, tDW, tDEFW}, kfReplayable);
  table.Register<&TDataDirectives::DataDirective>(this, {
    tDEFWBE, tDL, tDEFLBE, tDF, tDG, tDH, tDS, tDEFS, tDEFV, tDBL, tDBLL, tDBLW, tDBTB, tDBX, tDBXO, tDBXTB,
    tTEVOEMUCMD});
}

void TDataDirectives::DataDirective(TToken directive) {
  switch (directive) {
    case tDB: case tDEFB: case tDEFM: DataList(dkByte, false); return;
    case tDBTB: DataList(dkByte, true); return;
    case tDW: case tDEFW: DataList(dkWord, false); return;
    case tDEFWBE: DataList(dkWordBE, false); return;
    case tDL: DataList(dkLong, false); return;
    case tDEFLBE: DataList(dkLongBE, false); return;
    case tDF: DataList(dkFloat, false); return;  // also DEFF
    case tDS: case tDEFS: SpaceStatement(false); return;
    case tDEFV: SpaceStatement(true); return;
    case tDBL: LengthPrefixed(1); return;
    case tDBLW: LengthPrefixed(2); return;
    case tDBLL: LengthPrefixed(4); return;
    case tDBX: Scrambled(false); return;
    case tDBXTB: Scrambled(true); return;
    case tDBXO: {
      int32_t step = 0;
      if (Integer(step)) ScrambleStep = static_cast<uint8_t>(step);
      return;
    }
    case tDH: HexString(); return;
    case tDG: Bitmap(); return;  // also DEFG
    case tTEVOEMUCMD: EmuCommand(); return;
    default: env_.Msg.Error(ecSyntax); return;
  }
}

// ---- Operands.

bool TDataDirectives::Operand(TExpRes& r) {
  const int32_t errors = env_.Pass.ErrorCount, undefined = env_.Pass.UndefCount;
  r = env_.Eval.EvalOperand();
  if (r.Sort == erError) {  // e.g. a function without a result
    env_.Msg.Error(ecIntegerExpected);
    return false;
  }
  // A counted error skipped the rest of the statement, except "Label Not
  // Found" (which also counts an undefined symbol): there the value 0 goes on.
  return env_.Pass.ErrorCount == errors || env_.Pass.UndefCount != undefined;
}

bool TDataDirectives::Integer(int32_t& v) {
  const int32_t errors = env_.Pass.ErrorCount, undefined = env_.Pass.UndefCount;
  v = env_.Eval.EvalInteger();
  return env_.Pass.ErrorCount == errors || env_.Pass.UndefCount != undefined;
}

bool TDataDirectives::DefineSMCLabel(int32_t addr) {
  const std::string& name = env_.Eval.SMCLabel;
  if (name.empty()) return false;
  env_.Symbols.DefineAddress(env_.Symbols.Declare(name), addr);
  return true;
}

bool TDataDirectives::DataWritable() const { return !env_.Options().On(zoConstData); }

// ---- Emission.

// The bytes of an integer item are its value, whatever the value: a replay
// of the line may put in another value of the item's expression.
void TDataDirectives::MarkValue(TDataKind kind) {
  IStatementRecorder& replay = env_.Recorder();
  const int8_t slot = replay.LastSlot();
  if (slot < 0 || bScramble_) return;
  int n = 0;
  bool bigEndian = false;
  switch (kind) {
    case dkByte: n = 1; break;
    case dkWord: n = 2; break;
    case dkWordBE: n = 2, bigEndian = true; break;
    case dkLong: n = 4; break;
    case dkLongBE: n = 4, bigEndian = true; break;
    default: return;  // floats: the value stays as it was
  }
  for (int i = 0; i < n; ++i) replay.NoteValueByte(i, slot, bigEndian ? n - 1 - i : i);
}

void TDataDirectives::Put(uint8_t v, bool writable) { PutBytes(&v, 1, writable); }

void TDataDirectives::PutBytes(uint8_t* v, int n, bool writable) {
  if (bScramble_) {
    for (int i = 0; i < n; ++i) {
      v[i] = static_cast<uint8_t>(v[i] ^ ScrambleKey);
      ScrambleKey = static_cast<uint8_t>(ScrambleKey + ScrambleStep);
    }
  }
  env_.Machine.EmitData(v, n, writable);
}

void TDataDirectives::EmitInteger(TDataKind kind, int32_t v, bool writable) {
  const uint32_t u = static_cast<uint32_t>(v);
  uint8_t b[4];
  switch (kind) {
    case dkWord:
    case dkWordBE:
      for (int i = 0; i < 2; ++i) b[i] = static_cast<uint8_t>(u >> (8 * (kind == dkWord ? i : 1 - i)));
      PutBytes(b, 2, writable);
      return;
    case dkLong:
    case dkLongBE:
      for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(u >> (8 * (kind == dkLong ? i : 3 - i)));
      PutBytes(b, 4, writable);
      return;
    case dkFloat: EmitFloat(TExpRes::Integer(v), writable); return;
    default: Put(static_cast<uint8_t>(u), writable); return;
  }
}

// Float-kind bytes are never scrambled.
void TDataDirectives::EmitFloat(const TExpRes& value, bool writable) {
  TMachine& m = env_.Machine;
  const bool isFloat = value.Sort == erFloat;
  if (!env_.Options().On(zoSpectrumFloats)) {
    const uint32_t bits = IeeeSingleBits(isFloat ? value.Float : static_cast<long double>(value.Int));
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
    m.EmitData(b, 4, writable);
    return;
  }
  TSpectrumFloat bytes;
  bool ok = true;
  if (isFloat)
    ok = SpectrumFloat(value.Float, bytes);  // five zero bytes when out of range
  else
    bytes = SpectrumInteger(value.Int);
  m.EmitData(bytes.data(), static_cast<int>(bytes.size()), writable);
  if (!ok) env_.Msg.Error(ecRange);
}

// ---- The data-list reader.

bool TDataDirectives::DataList(TDataKind kind, bool bTopBit) {
  TLexer& L = env_.Lexer;
  env_.Machine.CheckDataFlow();
  L.OptComma();
  bool planted = false;
  for (;;) {
    L.Peek();
    if (L.Item == I_TokenN) {
      bool isKind = true;
      switch (L.ITokVal) {
        case tDB: case tDEFB: kind = dkByte; bTopBit = false; break;
        case tDBTB: kind = dkByte; bTopBit = true; break;
        case tDW: case tDEFW: kind = dkWord; break;
        case tDEFWBE: kind = dkWordBE; break;
        case tDL: case tDEFL: kind = dkLong; break;
        case tDEFLBE: kind = dkLongBE; break;
        case tDF: kind = dkFloat; break;
        case tDS: kind = dkSpace; break;
        case tDEFV: kind = dkVoid; break;
        default: isKind = false; break;
      }
      if (isKind) L.Take();
    }
    planted = ListItem(kind, bTopBit);
    if (!planted || !L.IsComma()) break;
    L.Take();
  }
  if (!planted) env_.Msg.Error(ecSyntax);
  return planted;
}

bool TDataDirectives::ListItem(TDataKind kind, bool bTopBit) {
  TSegment& s = env_.Machine.Segments.Current();
  s.SegItemPC = s.SegPC;
  if (kind == dkSpace || kind == dkVoid) return SpaceItem(kind == dkVoid);
  TExpRes r;
  if (!Operand(r)) return false;
  const bool writable = DefineSMCLabel(s.SegPC) || DataWritable();
  switch (r.Sort) {
    case erInteger:
      MarkValue(kind);
      EmitInteger(kind, r.Int, writable);
      break;
    case erFloat:
      if (kind == dkFloat)
        EmitFloat(r, writable);
      else
        EmitInteger(kind, RoundToInt32(r.Float), writable);
      break;
    case erString: {
      // Each character is an item of the kind; an empty string plants nothing.
      const size_t n = r.Str.size();
      for (size_t i = 0; i < n; ++i) {
        int32_t c = static_cast<unsigned char>(r.Str[i]);
        if (bTopBit && i + 1 == n) c |= 0x80;
        EmitInteger(kind, c, writable);
      }
      break;
    }
    default: return false;
  }
  return true;
}

// ---- Space.

bool TDataDirectives::SpaceItem(bool bVoid) { return SpaceOperands(bVoid, false); }

void TDataDirectives::SpaceStatement(bool bVoid) {
  env_.Machine.CheckDataFlow();
  SpaceOperands(bVoid, true);
}

// count [fill]: the fill follows a "," in the statement, a ":" in a list item.
bool TDataDirectives::SpaceOperands(bool bVoid, bool bStatement) {
  int32_t count = 0;
  if (!Integer(count)) return false;
  DefineSMCLabel(env_.Machine.Segments.Current().SegPC);
  int32_t fill = 0;
  if (env_.Lexer.IsChar(bStatement ? ',' : ':')) {
    env_.Lexer.Take();
    fill = env_.Eval.EvalByte();
  }
  Space(count, static_cast<uint8_t>(fill), bVoid, bStatement);
  return true;
}

void TDataDirectives::Space(int32_t count, uint8_t fill, bool bVoid, bool bStatement) {
  if (count <= 0) return;
  TMachine& m = env_.Machine;
  TSegment& s = m.Segments.Current();
  if (m.Segments.bInStruct) {  // a structure member: only the offset moves
    s.SegPC = static_cast<int32_t>(static_cast<uint32_t>(s.SegPC) + static_cast<uint32_t>(count));
    return;
  }
  // Both ends are tested: a start below the segment with a large count would
  // otherwise pass and emit up to two billion faulty bytes one by one.
  const int64_t start = s.SegPC;
  const int64_t end = start + count;
  const int64_t base = s.SegBase, limit = base + s.SegSize;
  if (start < 0 || start < base || end < 0 || end < base || end > limit) {
    env_.Msg.Error(ecAddress);
    return;
  }
  // DS and DEFS space is writable, DEFV space is not; inside a list the
  // other way round. Void space is unreadable, and as a statement unused.
  const bool writable = bStatement ? !bVoid : bVoid;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t at = static_cast<int32_t>(static_cast<uint32_t>(s.SegPC) + static_cast<uint32_t>(s.SegDisp));
    Put(fill, writable);
    if (bVoid) MarkCell(at, false, !bStatement);
  }
}

void TDataDirectives::MarkCell(int32_t a, bool readable, bool used) {
  TMachine& m = env_.Machine;
  if (env_.Recorder().Recording()) env_.Recorder().Spoil();
  if (!env_.Pass.bFinalPass || !m.Segments.Current().Contains(a) || a >= static_cast<int32_t>(kLogicalLimit)) return;
  const uint32_t i = m.MapAddress(a);
  m.Image.SetCellReadable(i, readable);
  m.Image.SetCellUsed(i, used);
}

void TDataDirectives::Patch(int32_t a, uint32_t value, int n, bool writable) {
  TMachine& m = env_.Machine;
  if (env_.Recorder().Recording()) env_.Recorder().Spoil();
  if (!env_.Pass.bFinalPass) return;
  for (int i = 0; i < n; ++i) {
    const int32_t at = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(i));
    if (m.Segments.Current().Contains(at))
      m.StoreCell(at, static_cast<uint8_t>(value >> (8 * i)), false, m.ProfileFlag, writable);
  }
}

// ---- Directives built on the list reader.

void TDataDirectives::LengthPrefixed(int width) {
  TMachine& m = env_.Machine;
  m.CheckDataFlow();
  TSegment& s = m.Segments.Current();
  const int32_t storeAt = static_cast<int32_t>(static_cast<uint32_t>(s.SegPC) + static_cast<uint32_t>(s.SegDisp));
  const bool writable = DataWritable();
  for (int i = 0; i < width; ++i) m.EmitByte(0, false, false, writable);
  const int32_t start = s.SegPC;
  DataList(dkByte, false);
  const uint32_t length = static_cast<uint32_t>(s.SegPC) - static_cast<uint32_t>(start);
  if ((width == 1 && length > 255) || (width == 2 && length > 65535)) {
    env_.Msg.Error(ecRange);  // the placeholder stays 0
    return;
  }
  Patch(storeAt, length, width, writable);
}

void TDataDirectives::Scrambled(bool bTopBit) {
  env_.Machine.CheckDataFlow();
  int32_t key = 0;
  if (!Integer(key)) return;
  ScrambleKey = static_cast<uint8_t>(key);
  if (!env_.Lexer.IsComma()) {  // the list reader takes this ","
    env_.Msg.Error(ecSyntax);
    return;
  }
  bScramble_ = true;
  DataList(dkByte, bTopBit);
  bScramble_ = false;
}

// DD C3 nn nn jumps over the command that follows; without zoDebug the
// command takes no space and the following code overwrites it.
void TDataDirectives::EmuCommand() {
  TMachine& m = env_.Machine;
  TSegment& s = m.Segments.Current();
  const int32_t startPC = s.SegPC;
  const int32_t jumpAt = static_cast<int32_t>(static_cast<uint32_t>(s.SegPC) + static_cast<uint32_t>(s.SegDisp) + 2);
  const bool writable = DataWritable();
  for (uint8_t b : {uint8_t{0xDD}, uint8_t{0xC3}, uint8_t{0x00}, uint8_t{0x00}}) m.EmitByte(b, false, false, writable);
  DataList(dkByte, false);
  Patch(jumpAt, static_cast<uint32_t>(s.SegPC), 2, writable);
  if (!env_.Options().On(zoDebug)) s.SegPC = startPC;
}

}  // namespace tevo
