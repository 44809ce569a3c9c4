// How an output format plugs in. A format module has one Register...
// function that names its keyword(s) with the reader of their operands, the
// kind of entry they record, and the writer of that kind; Formats.cpp lists
// those functions, one line per format. Adding a format is its module, its
// line there and its keyword in the keyword table.
#pragma once
#include <functional>

#include "lexer/Tokens.h"
#include "output/Common.h"

namespace tevo {

class TOutputOperands;
class TWriterEnv;

// Reads a keyword's operands (in source order, in every pass) and records
// the request as an entry of kind.
using TOperandReader = void (*)(TOutputOperands& in, TFileKind kind);
// Writes one entry of its kind after the run.
using TEntryWriter = std::function<void(const TFILE_Def&)>;

class TFormatRegistry {
 public:
  explicit TFormatRegistry(const TWriterEnv& env) : env_(env) {}
  virtual ~TFormatRegistry() = default;

  // The keyword t reads its operands with read and records entries of kind.
  virtual void Keyword(TToken t, TFileKind kind, TOperandReader read) = 0;
  // The writer of kind's entries.
  virtual void Writer(TFileKind kind, TEntryWriter write) = 0;
  // What the writers see of the run.
  const TWriterEnv& Env() const { return env_; }
  // A kind of its own for a format beyond the fixed kinds of TFileKind; the
  // same registration order gives the same kinds.
  TFileKind NewKind() { return static_cast<TFileKind>(nextKind_++); }

 private:
  const TWriterEnv& env_;
  int nextKind_ = kFileKindCount;
};

// Every format, in one list (Formats.cpp).
void RegisterOutputFormats(TFormatRegistry& r);

}  // namespace tevo
