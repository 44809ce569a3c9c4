// The data directives: DB, DW, DL, DF, DS, DH, DG and their relatives, with
// the shared data-list reader. A list may change its item width on the way
// (DB 1, DW 2, DS 3:0xFF); the length-prefixed (DBL...), scrambled (DBX...)
// and emulator-command (TEVOEMUCMD) directives build on the same reader.
#pragma once
#include <cstdint>
#include <string>

#include "asm/StatementEnv.h"
#include "expr/ExpRes.h"
#include "lexer/Tokens.h"

namespace tevo {

class TStatementTable;

// Item kinds of the data-list reader.
enum TDataKind : uint8_t {
  dkByte,    // DB, DEFB, DEFM, DBTB: low 8 bits
  dkWord,    // DW, DEFW: low 16 bits, low byte first
  dkWordBE,  // DEFWBE: high byte first
  dkLong,    // DL, DEFL: 32 bits, lowest byte first
  dkLongBE,  // DEFLBE: highest byte first
  dkFloat,   // DF, DEFF: Spectrum five-byte / small integer, or IEEE single
  dkSpace,   // DS: count [":" fill]
  dkVoid,    // DEFV: count [":" fill], not readable
};

class TDataDirectives {
 public:
  explicit TDataDirectives(const TStatementEnv& env) : env_(env) {}
  // Enters this family's keywords in the statement dispatch table.
  void Register(TStatementTable& table);
  TDataDirectives(const TDataDirectives&) = delete;
  TDataDirectives& operator=(const TDataDirectives&) = delete;

  // Called with the lexer standing after the directive keyword.
  void DataDirective(TToken directive);

  // The data-list reader: items of the starting kind, changed by kind
  // keywords inside the list. Returns whether the last item read planted
  // (an erroneous last item or a trailing "," is a Syntax Error).
  bool DataList(TDataKind kind, bool bTopBit);

  // One value in the float kind (a float, or an integer or character code).
  void EmitFloat(const TExpRes& value, bool writable);

  // DBX state: the key is set by every DBX/DBXTB; the step only by DBXO and
  // kept across statements, passes and runs.
  uint8_t ScrambleKey = 0;
  uint8_t ScrambleStep = 0;

 private:
  // Directives.
  void SpaceStatement(bool bVoid);
  void LengthPrefixed(int width);
  void Scrambled(bool bTopBit);
  void HexString();
  void Bitmap();
  void EmuCommand();

  // The list reader's pieces.
  bool ListItem(TDataKind kind, bool bTopBit);
  bool SpaceItem(bool bVoid);
  bool SpaceOperands(bool bVoid, bool bStatement);
  void EmitInteger(TDataKind kind, int32_t v, bool writable);
  // One data byte, scrambled while a DBX list runs.
  void Put(uint8_t v, bool writable);
  // Scrambles (when on) and emits n data bytes in order.
  void PutBytes(uint8_t* v, int n, bool writable);
  // count fill bytes after the range test; bStatement selects the DS/DEFV
  // statement attributes over those of a space item.
  void Space(int32_t count, uint8_t fill, bool bVoid, bool bStatement);
  // Evaluates an operand; false when it failed (the statement is then skipped).
  bool Operand(TExpRes& r);
  // The same for an integer operand.
  bool Integer(int32_t& v);
  // Defines the SMC label of the last operand (if any) at addr.
  bool DefineSMCLabel(int32_t addr);
  // Writable attribute of plain data bytes: the negation of zoConstData.
  bool DataWritable() const;
  // Overwrites n bytes from logical store address a (final pass, inside the
  // segment only), lowest byte first.
  void Patch(int32_t a, uint32_t value, int n, bool writable);
  // Marks the cell at store address a (final pass, inside the segment only).
  void MarkCell(int32_t a, bool readable, bool used);
  uint8_t DHTransValue();

  // Marks an integer item's bytes for the line replay.
  void MarkValue(TDataKind kind);

  TStatementEnv env_;
  bool bScramble_ = false;  // a DBX or DBXTB list is being read
  std::string text_;        // DG's joined item texts (kept to avoid allocation)
};

}  // namespace tevo
