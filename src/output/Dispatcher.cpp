// The dispatch walk and the plain writers. Every file is built in memory and
// written in one go, so a failure never leaves a partial file behind.
#include "output/Dispatcher.h"

#include "asm/Machine.h"
#include "driver/Assembler.h"
#include "output/OutputFiles.h"
#include "output/PlainFormats.h"
#include "output/SourceCode.h"

namespace tevo {

namespace {

// Empties the table when the walk ends, however it ends.
struct TClearOnExit {
  TOutputTable& Table;
  // Also runs when a writer throws, so entries of a failed dispatch can't be written again by the
  // next one.
  ~TClearOnExit() { Table.Clear(); }
};

bool IsPlainKind(TFileKind k) {
  switch (k) {
    case ftBinary: case ftBinaryInsert: case ftSrecHex: case ftIntelHex: case ftHexDB:
    case ftHexDH: case ftDelphiUnit: case ftCrayonArray: case ftQuellix: case ftRawHex: case ftCPM:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TOutputDispatcher::SetWriter(TFileKind kind, TEntryWriter writer) {
  // A second call for the same kind replaces the first writer. Kinds that DispatchEntry handles
  // itself, such as the plain ones, never reach this table.
  if (kind < kFileKindCount) writers_[kind] = std::move(writer);
}

void TOutputDispatcher::Dispatch() {
  TClearOnExit clear{table_};
  for (int32_t i = 1; i < table_.NextFree(); ++i) DispatchEntry(table_[i]);
  // Commands wait for a second walk, so that each one finds the files of all entries written, even
  // those that follow it in source order. An exception in the first walk means no command runs.
  if (writers_[ftInvoke]) {
    for (int32_t i = 1; i < table_.NextFree(); ++i)
      if (table_[i].Sort == ftInvoke) writers_[ftInvoke](table_[i]);
  }
}

void TOutputDispatcher::DispatchEntry(const TFILE_Def& e) {
  switch (e.Sort) {
    case ftNull: case ftHex: case ftRaw: case ftHexNAS: case ftInvoke:
      return;
    case ftTextFile:
      TextFileWriter(e);
      return;
    case ftSNA:
      DispatchSna(e);
      return;
    default:
      break;
  }
  // Plain kinds are tested first; for the rest, an entry whose kind has no registered writer is
  // skipped silently.
  if (IsPlainKind(e.Sort)) {
    PlainWriter(e);
  } else if (e.Sort < kFileKindCount && writers_[e.Sort]) {
    writers_[e.Sort](e);
  }
}

void TOutputDispatcher::DispatchSna(const TFILE_Def& e) {
  TSnaLayout layout;
  // The machine model alone picks the snapshot layout. An unsupported model prints its line and
  // skips this entry, while the walk goes on with the next.
  switch (ctx_.MachineModel) {
    case mmCPC64: case mmCPC128: layout = snaCPC; break;
    case 0: case 1: layout = snaZX48; break;
    case 2: case 3: case 4: case 5: case 6: case 7: case mmNext: layout = snaZX128; break;
    default:
      ctx_.Msg.WriteErr("Sorry, Tevo can't generate SNA files for this machine model");
      return;
  }
  if (sna_) sna_(e, layout);
}

std::string TOutputDispatcher::GatherRange(uint32_t start, uint32_t length) const {
  std::string bytes(length, '\0');
  // Each address is mapped separately, because neighbouring addresses need not be neighbours in
  // the image. A length of zero gives an empty string.
  for (uint32_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>(
        ctx_.Machine.Image.CellValue(ctx_.Machine.MapAddress(static_cast<int32_t>(start + i))));
  return bytes;
}

void TOutputDispatcher::PlainWriter(const TFILE_Def& e) {
  if (!IsPlainKind(e.Sort) || e.Sort == ftQuellix) return;
  const bool sourceCode = e.Sort == ftDelphiUnit || e.Sort == ftCrayonArray;
  // Tested before the size limit, so a source-code entry with an invalid range still gets its
  // text, built from no bytes, instead of raising the error below.
  if (sourceCode && !SourceCodeRangeValid(e)) {
    SaveSourceCode(e, std::string());
    return;
  }
  // Checked before GatherRange allocates the buffer. A CP/M entry is passed on with no bytes,
  // which WriteCpmFile recognises as shorter than the length and reports as a failed write; other
  // kinds throw, which ends the whole dispatch.
  if (e.Length > kPlainBufferSize) {
    if (e.Sort == ftCPM) {
      if (cpm_) cpm_(e, std::string());
      return;
    }
    throw THostIoError(e.FileName, "a range of " + std::to_string(e.Length) + " bytes is larger than the " +
                                       std::to_string(kPlainBufferSize) + " bytes one output can hold");
  }
  const std::string bytes = GatherRange(e.Start, e.Length);
  if (sourceCode) {
    SaveSourceCode(e, bytes);
    return;
  }
  std::string text;
  switch (e.Sort) {
    case ftBinary: text = bytes; break;
    // Inserting and CP/M return from inside the switch, since the code after it would write text,
    // still empty here, as the complete file.
    case ftBinaryInsert:
      ForceOutputFolder(ctx_, e.FileName);
      InsertIntoOutputFile(ctx_, e.FileName, e.Param1, bytes);
      return;
    case ftIntelHex: text = IntelHexText(e.Start, bytes); break;
    case ftSrecHex: text = SRecordText(e.Start, bytes); break;
    case ftHexDB: text = DbListingText(e.Start, bytes); break;
    case ftHexDH: text = DhListingText(e.Start, bytes, e.Param2); break;
    case ftRawHex: text = HexDumpText(e.Start, bytes, e.Param1, e.Param2); break;
    case ftCPM:
      if (cpm_) cpm_(e, bytes);
      return;
    default: return;
  }
  ForceOutputFolder(ctx_, e.FileName);
  WriteOutputFile(ctx_, e.FileName, text);
}

void TOutputDispatcher::SaveSourceCode(const TFILE_Def& e, const std::string& bytes) {
  const std::string text = e.Sort == ftDelphiUnit ? PascalUnitText(e, bytes) : CHeaderText(e, bytes);
  WriteWholeFile(OutputPath(ctx_, e.FileName), text);  // failures are ignored
}

// The content comes from the entry's Comment alone; no memory range is read.
void TOutputDispatcher::TextFileWriter(const TFILE_Def& e) {
  ForceOutputFolder(ctx_, e.FileName);
  WriteWholeFile(OutputPath(ctx_, e.FileName), TextFileText(e.Comment));  // failures are ignored
}

}  // namespace tevo
