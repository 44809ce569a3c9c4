// Imports. The files are read again in every pass, so a file changed between
// runs is always read as it is now; only the range that is taken is read.
#include "asm/directives/Imports.h"

#include <algorithm>
#include <optional>

#include "asm/directives/HexRecords.h"
#include "asm/image/Machine.h"
#include "asm/StatementTable.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/Sources.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"
#include "output/OutputDirectives.h"
#include "platform/BinaryFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "symbols/Predefined.h"

namespace tevo {

void TImports::Register(TStatementTable& table) {
  table.Register<&TImports::Statement>(this, {tIMPORT_BIN, tIMPORT_COMPARISON, tIMPORT_CPM, tIMPORT_HEX});
}

namespace {

constexpr const char* kStartText = "Start must be positive";
constexpr const char* kLengthText = "Length must be positive";
constexpr const char* kOffsetText = "Offset must be positive";
constexpr const char* kUserText = "User must be positive";
constexpr const char* kEscapeHint =
    " - zoSupportStringEscapes is enabled, have you used \\ where you should have used \\\\?";
constexpr uint32_t kComparisonEnd = 0x23CFFF;  // last logical address with a comparison byte

}  // namespace

void TImports::Statement(TToken t) {
  switch (t) {
    case tIMPORT_BIN: ImportBin(); return;
    case tIMPORT_COMPARISON: ImportComparison(); return;
    case tIMPORT_HEX: ImportHex(); return;
    case tIMPORT_CPM: ImportCpm(); return;
    default: env_.Msg.Error(ecNotImplemented); return;
  }
}

bool TImports::ReadOperands(TOperands& op, bool bWithUser) {
  TLexer& L = env_.Lexer;
  TOutputDirectives& od = outputs_;
  std::optional<TExpRes> name = env_.Eval.ReadExpression();
  if (!name) return false;
  op.Name = std::move(*name);
  // Each operand, when present; a negative one is reported and reading goes on.
  int32_t* fields[] = {&op.Start, &op.Length, bWithUser ? &op.User : nullptr, &op.Offset};
  const char* texts[] = {kStartText, kLengthText, kUserText, kOffsetText};
  for (int i = 0; i < 4; ++i) {
    if (!fields[i]) continue;
    if (!L.IsComma()) break;
    L.Take();
    const std::optional<int32_t> v = env_.Eval.ReadInteger();
    if (!v) return false;
    // A negative value is reported without skipping, and reading goes on.
    *fields[i] = od.EvalNonNegative(*v, texts[i]);
    if (i == 0) op.bHasStart = true;
  }
  return true;
}

bool TImports::NameIsText(const TOperands& op) {
  if (op.Name.Sort == erString) return true;
  env_.Msg.Error(ecSyntax);
  return false;
}

// The name as given, then placed next to the first source; empty when neither exists.
std::string TImports::FindDataFile(const std::string& name) const {
  std::string path = platform::ResolveAgainst(workDir_, name);
  if (platform::FileExists(path)) return path;
  const std::string resolved = env_.Files.ResolveDataFileName(name);
  if (resolved.empty()) return std::string();
  path = platform::ResolveAgainst(workDir_, resolved);
  return platform::FileExists(path) ? path : std::string();
}

// "File Not Found", the hint about escapes when the name shows one (a "\\",
// or a control character an escape such as "\\n" made), and a note naming
// the paths that were tried.
void TImports::FileNotFound(const std::string& name) {
  const bool bEscaped = std::any_of(name.begin(), name.end(), [](char c) {
    return c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
  const bool bHint = env_.Options().On(zoSupportStringEscapes) && bEscaped;
  std::string tried = QuotedName(platform::ResolveAgainst(workDir_, name));
  const std::string resolved = env_.Files.ResolveDataFileName(name);
  if (!resolved.empty() && resolved != name)
    tried += " and " + QuotedName(platform::ResolveAgainst(workDir_, resolved));
  env_.Msg.ErrorWithText(ecFileNotFound, bHint ? kEscapeHint : "", true);
  env_.Msg.Note("no file " + QuotedName(name) + ": looked for " + tried);
}

bool TImports::CheckCount(int64_t count) {
  if (count <= 0) {
    env_.Msg.Error(ecSyntax);
    return false;
  }
  if (count > kMaxImportBytes) {
    env_.Msg.Error(ecRange);
    return false;
  }
  return true;
}

bool TImports::TakeBytes(const TOperands& op, std::string& bytes) {
  const std::string path = FindDataFile(op.Name.Str);
  if (path.empty()) {
    FileNotFound(op.Name.Str);
    return false;
  }
  const int64_t count = std::min<int64_t>(op.Length, platform::FileSize(path) - op.Offset);
  if (!CheckCount(count)) return false;
  std::string reason;
  if (!platform::ReadFileAt(path, static_cast<uint64_t>(op.Offset), static_cast<size_t>(count), bytes, reason) ||
      static_cast<int64_t>(bytes.size()) != count) {
    env_.Msg.Error(ecFileNotFound);
    return false;
  }
  return true;
}

bool TImports::TakeFromMemory(const std::string& file, const TOperands& op, std::string& bytes) {
  const int64_t count = std::min<int64_t>(op.Length, static_cast<int64_t>(file.size()) - op.Offset);
  if (!CheckCount(count)) return false;
  bytes.assign(file, static_cast<size_t>(op.Offset), static_cast<size_t>(count));
  return true;
}

// Without a start address: data bytes at SegPC. With one: stored at start
// upward, writable, SegPC unmoved (in the final pass, or in every pass).
void TImports::Place(const std::string& bytes, const TOperands& op, bool bStoreEveryPass) {
  TMachine& m = env_.Machine;
  if (!op.bHasStart) {
    m.CheckDataFlow();
    m.EmitData(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false);
    return;
  }
  if (!bStoreEveryPass && !env_.Pass.bFinalPass) return;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int32_t a = static_cast<int32_t>(static_cast<uint32_t>(op.Start) + static_cast<uint32_t>(i));
    m.StoreCell(a, static_cast<uint8_t>(bytes[i]), false, m.ProfileFlag, true);
  }
}

// IMPORT_BIN file [, start [, length [, offset]]]
void TImports::ImportBin() {
  TOperands op;
  if (!ReadOperands(op, false) || !NameIsText(op)) return;
  std::string bytes;
  if (!TakeBytes(op, bytes)) return;
  Place(bytes, op, false);
}

// IMPORT_COMPARISON file, start [, length [, offset]]: the comparison bytes
// of the cells, in every pass; values and SegPC untouched.
void TImports::ImportComparison() {
  TOperands op;
  if (!ReadOperands(op, false) || !NameIsText(op)) return;
  if (!op.bHasStart) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  std::string bytes;
  if (!TakeBytes(op, bytes)) return;
  TMachine& m = env_.Machine;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint32_t a = static_cast<uint32_t>(op.Start) + static_cast<uint32_t>(i);
    if (a > kComparisonEnd) break;
    m.Image.SetCellCompare(m.MapAddress(static_cast<int32_t>(a)), static_cast<uint8_t>(bytes[i]));
  }
  bComparison_ = true;
}

// IMPORT_HEX file [, start [, length [, offset]]]: records placed relative to
// the first data record, in every pass. The file is looked for as IMPORT_BIN
// looks for it. A record that is cut short or not
// hexadecimal is a Syntax Error naming its line; nothing after it is read.
void TImports::ImportHex() {
  TOperands op;
  if (!ReadOperands(op, false) || !NameIsText(op)) return;
  const std::string path = FindDataFile(op.Name.Str);
  std::string text;
  platform::TLineViews lines;
  if (path.empty() || !platform::ReadSourceText(path, text, lines)) {
    FileNotFound(op.Name.Str);
    return;
  }
  TMachine& m = env_.Machine;
  const int32_t start = op.bHasStart ? op.Start : m.Segments.Current().SegPC;
  const uint32_t base = static_cast<uint32_t>(start) + static_cast<uint32_t>(op.Offset);
  uint32_t offset = 0, origin = 0;
  bool bOrigin = false;
  int64_t left = op.Length;
  THexRecord rec;
  int32_t lineNumber = 0;
  for (std::string_view line : lines) {
    ++lineNumber;
    if (left <= 0) break;
    const THexLineKind kind = DecodeHexLine(line, offset, rec);
    if (kind == hlMalformed) {
      env_.Msg.ErrorWithText(ecSyntax, " : \"" + op.Name.Str + "\" line " + std::to_string(lineNumber), true);
      return;
    }
    if (kind != hlData) continue;
    if (!bOrigin) {
      origin = rec.Address;
      bOrigin = true;
    }
    const uint32_t at = rec.Address - origin + base;
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(rec.Data.size())));
    for (size_t i = 0; i < n; ++i)
      m.StoreCell(static_cast<int32_t>(at + static_cast<uint32_t>(i)), static_cast<uint8_t>(rec.Data[i]), false,
                  m.ProfileFlag, true);
    left -= static_cast<int64_t>(n);
  }
}

// IMPORT_CPM name [, start [, length [, user [, offset]]]]: a file of the
// CP/M drives; the user number is read and not used.
void TImports::ImportCpm() {
  TOperands op;
  if (!ReadOperands(op, true) || !NameIsText(op)) return;
  std::string file;
  if (!ReadCpmFile || !ReadCpmFile(op.Name.Str, file)) {
    env_.Msg.Error(ecFileNotFound);
    return;
  }
  std::string bytes;
  if (!TakeFromMemory(file, op, bytes)) return;
  Place(bytes, op, true);
}

}  // namespace tevo
