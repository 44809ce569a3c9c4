// The services the pass driver and run loop call in the subsystems that
// build on them. Each has a harmless default, so the driver runs the whole
// way before those subsystems exist; the subsystems install real ones.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace tevo {

// Parameters of a TEVOCOMPRESS request recorded in a pass.
struct TCompressRequest {
  bool bRequested = false;
  int32_t Param[5] = {0, 0, 0, 0x5B00, 0};
  int32_t Source = -1, Line = 0;  // where the statement stands
};

// One pass over the first source and everything it includes.
class IStatementProcessor {
 public:
  virtual ~IStatementProcessor() = default;
  // Must begin with TAssembler::BeginPass (the counter resets of every pass).
  virtual void AssemblePass(int sourceNumber) = 0;
  // Before pass 1: empty the user-function call stack.
  virtual void BeforeFirstPass() {}
  // Closing steps: clear the label prefix, empty the block stacks and reset the lexer.
  virtual void EndOfRun() {}
};

// Symbol queries the driver makes after the final pass.
class IDriverSymbols {
 public:
  virtual ~IDriverSymbols() = default;
  virtual void RunSetUp() {}     // empty table, build the hash's CRC table
  virtual void RunTearDown() {}  // release every symbol
  virtual void ReleaseAll() {}
  // Lookup that counts as a reference; true when the symbol exists, with its integer value.
  virtual bool FindInteger(const std::string& name, int32_t& value) { return false; }
  // True when the symbol exists as a value of kind address, variable or fixed
  // and holds a non-zero integer, a non-zero float or a non-empty string.
  virtual bool IsTruthy(const std::string& name) { return false; }
  // True when the symbol exists as a variable or fixed value holding a string.
  virtual bool FindString(const std::string& name, std::string& value) { return false; }
  virtual int32_t ValueOrDefault(const std::string& name, int32_t def) { return def; }
  // Visitors in creation order: (name, source number, line).
  using TVisit = std::function<void(const std::string&, int, int)>;
  virtual void ForEachUndefined(const TVisit& visit) {}
  virtual void ForEachRedefined(const TVisit& visit) {}
};

// The keyword table's per-run build and release.
class IKeywordTable {
 public:
  virtual ~IKeywordTable() = default;
  virtual void RunSetUp() {}
  virtual void RunTearDown() {}
};

// The in-image compressor: compresses in place, plants its decompressor and
// sets its result cell to where the compressed block ends (a TEVOCOMPRESS
// statement continues assembly there).
class ICompressor {
 public:
  virtual ~ICompressor() = default;
  // Before pass 1 of a run: no block placed in this run yet.
  virtual void BeginRun() {}
  virtual void SetResultCell(int32_t address) {}
  virtual void Compress(const TCompressRequest& request) {}
};

// Writes every recorded output after a run and empties the output table.
class IOutputDispatcher {
 public:
  virtual ~IOutputDispatcher() = default;
  virtual void Dispatch() {}
};

}  // namespace tevo

#include <stdexcept>

namespace tevo {

// A host I/O failure in an output writer: the only exception path. Caught at
// the top, reported as one line naming the file and the reason, exit code 1.
class THostIoError : public std::runtime_error {
 public:
  THostIoError(const std::string& file, const std::string& reason)
      : std::runtime_error(file + ": " + reason) {}
};

}  // namespace tevo
