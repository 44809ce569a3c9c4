// Structures, segments and alignment: STRUCT ... SEND, SEGMENT, ALIGN and
// MALIGN ... MALIGNED. None of them emits bytes; they decide where bytes
// go. Owns the STRUCT stack, the MALIGN stack, its block numbering and the
// alignment decisions kept from pass to pass: a MALIGN block found crossing
// its boundary while the passes are still settling is aligned in the next
// pass (the realignment request tells the pass driver to run one).
#pragma once
#include <cstdint>
#include <memory>

#include "asm/BlockStack.h"
#include "asm/StatementEnv.h"
#include "lexer/Tokens.h"

namespace tevo {

class TStatementTable;

// The segment counters a STRUCT saves and SEND gives back.
struct TStructEntry {
  int32_t SegPC = 0;
  int32_t SegStmtPC = 0;
  int32_t SegItemPC = 0;
  bool SegFlows = false;
};
constexpr int kStructStackSize = 257;

struct TMalignEntry {
  int32_t Start = 0;     // where the block begins (after any alignment)
  bool bAlign = false;   // the block was aligned
  int32_t Boundary = 1;  // n
  int32_t Number = 0;    // the block's number in the pass
};
constexpr int kMalignStackSize = 255;
constexpr int32_t kMalignBlockCount = 65536;

class TStructures final : public IBlockStack {
 public:
  explicit TStructures(const TStatementEnv& env);
  // Enters this family's keywords in the statement dispatch table.
  void Register(TStatementTable& table);
  TStructures(const TStructures&) = delete;
  TStructures& operator=(const TStructures&) = delete;

  // STRUCT SEND SEGMENT ALIGN MALIGN MALIGNED
  void Statement(TToken t);

  // --- IBlockStack: MALIGN blocks still open. The pass start also empties
  // the STRUCT stack and restarts the MALIGN numbering. ---
  void ReportOpen() override;
  void Clear() override;

 private:
  // Structures.cpp
  void Struct();
  void Send();
  void Segment();
  bool ReadSegmentRange(int32_t number, bool bFatal);

  // Alignment.cpp
  void Align();
  void Malign();
  void Maligned();

  TStatementEnv env_;
  TStructEntry structs_[kStructStackSize];
  int32_t structCount_ = 0;
  TMalignEntry maligns_[kMalignStackSize];
  int32_t malignCount_ = 0;
  int32_t malignNumber_ = 0;  // the next block's number
  std::unique_ptr<bool[]> decisions_;
};

}  // namespace tevo
