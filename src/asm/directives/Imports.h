// Imports: IMPORT_BIN, IMPORT_COMPARISON, IMPORT_HEX and IMPORT_CPM place the
// bytes of other files in the image. Imported bytes are data; bytes stored at
// an explicit address are marked writable, bytes emitted at SegPC are not.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "asm/StatementEnv.h"
#include "expr/ExpRes.h"
#include "lexer/Tokens.h"

namespace tevo {

class TOutputDirectives;
class TStatementTable;

class TImports final {
 public:
  // No import takes more bytes than the address space holds: a larger
  // range is a "Range Error" rather than millions of bytes emitted in vain.
  static constexpr int64_t kMaxImportBytes = 0x23D000;

  // outputs resolves output names (an IMPORT_BIN of a file this run writes);
  // workDir is what relative names are read against.
  TImports(const TStatementEnv& env, TOutputDirectives& outputs, const std::string& workDir)
      : env_(env), outputs_(outputs), workDir_(workDir) {}
  // Enters this family's keywords in the statement dispatch table.
  void Register(TStatementTable& table);
  TImports(const TImports&) = delete;
  TImports& operator=(const TImports&) = delete;

  // IMPORT_BIN IMPORT_COMPARISON IMPORT_CPM IMPORT_HEX
  void Statement(TToken t);

  // Run start: the comparison flag cleared.
  void BeginRun() { bComparison_ = false; }
  // Set whenever IMPORT_COMPARISON has stored bytes.
  bool ComparisonStored() const { return bComparison_; }

  // Reads a file from the CP/M drives for IMPORT_CPM: true with its bytes.
  // Unset, every file is missing.
  std::function<bool(const std::string& name, std::string& bytes)> ReadCpmFile;

 private:
  struct TOperands {
    TExpRes Name;
    bool bHasStart = false;
    int32_t Start = 0;
    int32_t Length = INT32_MAX;
    int32_t User = 0;
    int32_t Offset = 0;
  };
  // name [, start [, length [, user] [, offset]]]; false when an operand failed.
  bool ReadOperands(TOperands& op, bool bWithUser);
  bool NameIsText(const TOperands& op);
  void FileNotFound(const std::string& name);
  std::string FindDataFile(const std::string& name) const;
  // The bytes of the range of the named data file; false (reported) when the
  // file is not found or none are taken.
  bool TakeBytes(const TOperands& op, std::string& bytes);
  // The same rule for a file already held in memory.
  bool TakeFromMemory(const std::string& file, const TOperands& op, std::string& bytes);
  // False (reported) when no bytes are taken or more than the address space.
  bool CheckCount(int64_t count);
  void Place(const std::string& bytes, const TOperands& op, bool bStoreEveryPass);
  void ImportBin();
  void ImportComparison();
  void ImportHex();
  void ImportCpm();

  TStatementEnv env_;
  TOutputDirectives& outputs_;
  const std::string& workDir_;
  bool bComparison_ = false;
};

}  // namespace tevo
