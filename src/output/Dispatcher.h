// The output dispatcher: after a run it walks the output table in source
// order, hands each entry to the writer of its kind, then runs the recorded
// commands and empties the table. The plain formats and the source-code
// outputs are written here; the writers that other modules own are installed
// with SetWriter and friends, and a kind whose writer is not installed is
// skipped without a message.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "driver/Hooks.h"
#include "output/Common.h"

namespace tevo {

class TAssembler;

// The largest range one plain output can hold ($238000 bytes).
constexpr uint32_t kPlainBufferSize = 0x238000;

// Layout of a ZX or CPC SNA snapshot, chosen by the machine model.
enum TSnaLayout : uint8_t { snaCPC, snaZX48, snaZX128 };

class TOutputDispatcher final : public IOutputDispatcher {
 public:
  TOutputDispatcher(TAssembler& ctx, TOutputTable& table) : ctx_(ctx), table_(table) {}

  using TEntryWriter = std::function<void(const TFILE_Def&)>;
  using TSnaWriter = std::function<void(const TFILE_Def&, TSnaLayout)>;
  // Handed the entry and the range's bytes (none for a range above kPlainBufferSize).
  using TCpmWriter = std::function<void(const TFILE_Def&, const std::string& bytes)>;

  // Writer of one kind owned by another module: SZX, Z80, TAP, TZX, SYM,
  // NextMAP, List, Nex, the file operations, and Invoke (run after every
  // other entry). Installing a writer for a kind written here has no effect.
  void SetWriter(TFileKind kind, TEntryWriter writer);
  void SetSnaWriter(TSnaWriter writer) { sna_ = std::move(writer); }
  void SetCpmWriter(TCpmWriter writer) { cpm_ = std::move(writer); }

  // Writes every entry, runs the commands, empties the table (also when a
  // writer throws THostIoError, which is passed on).
  void Dispatch() override;

  // One entry of a plain kind, a source-code kind or CP/M; nothing for other
  // kinds. A range longer than kPlainBufferSize, or a file that cannot be
  // created, opened or written, throws THostIoError and leaves no file.
  void PlainWriter(const TFILE_Def& e);
  // The OUTPUT_TEXT file; failures are ignored.
  void TextFileWriter(const TFILE_Def& e);
  // The bytes of length logical addresses from start, read through the
  // machine's address mapping.
  std::string GatherRange(uint32_t start, uint32_t length) const;

 private:
  void DispatchEntry(const TFILE_Def& e);
  void DispatchSna(const TFILE_Def& e);
  void SaveSourceCode(const TFILE_Def& e, const std::string& bytes);

  TAssembler& ctx_;
  TOutputTable& table_;
  TEntryWriter writers_[kFileKindCount];
  TSnaWriter sna_;
  TCpmWriter cpm_;
};

}  // namespace tevo
