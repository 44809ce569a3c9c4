// What the end-of-pass check and the pass resets see of a control-structure
// stack. Each statement family owns its stacks and registers them with the
// statement loop (VerOzu::SetBlockStack) under the kind the check visits.
#pragma once
#include <cstdint>

namespace tevo {

class IBlockStack {
 public:
  virtual ~IBlockStack() = default;
  // Reports error 255 for every open entry, innermost first, at the line where
  // it began, and removes the entries.
  virtual void ReportOpen() = 0;
  // Empties the stack and releases its saved positions (pass start, end of run).
  virtual void Clear() = 0;
};

// The stacks in the order the end-of-pass check visits them.
enum TBlockKind : uint8_t { bkRepeat, bkWhile, bkLoop, bkFor, bkIf, bkMacro, bkMalign, bkAlias, kBlockKindCount };

}  // namespace tevo
