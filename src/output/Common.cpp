// The output table's operations and the NEX core-text parser.
#include "output/Common.h"

namespace tevo {

void TOutputTable::Clear() {
  // A handed-out index may have no entry behind it yet, hence the pointer test. Entries already
  // made are reset, not released, so a later pass reuses them.
  for (int32_t i = 1; i < nextFree_ && i <= kOutputTableSize; ++i)
    if (slots_[i]) slots_[i]->MakeFree();
  nextFree_ = 1;
}

const TFILE_Def& TOutputTable::FreeEntry() {
  static const TFILE_Def free;
  return free;
}

int32_t TOutputTable::NewOutputEntry() {
  // The last index handed out is 511. Slot 512 is where Fit sends any out-of-range index, so a
  // stray access never lands on a live entry.
  if (nextFree_ >= kOutputTableSize) return -1;
  return nextFree_++;
}

namespace {

// The name of a file operation or a command is no output of its own (it is
// a source, a file to delete, a command line): an output directive naming
// the same file must never take such an entry over.
bool NamesAnOutput(TFileKind k) {
  return k != ftFileCopy && k != ftFileMove && k != ftFileDelete && k != ftInvoke;
}

bool Matches(const TFILE_Def& e, const std::string& name) {
  return e.Sort == ftNull || (e.FileName == name && NamesAnOutput(e.Sort));
}

}  // namespace

int32_t TOutputTable::FindOrNewOutputEntry(const std::string& name, bool bForceNew) {
  if (!bForceNew) {
    for (int32_t i = 1; i < nextFree_; ++i)
      if (Matches((*this)[i], name)) return i;
  }
  return NewOutputEntry();
}

int32_t TOutputTable::FindOutputEntry(const std::string& name) const {
  for (int32_t i = 1; i < nextFree_; ++i)
    if (Matches((*this)[i], name)) return i;
  return -1;
}

bool ParseNexCore(const std::string& text, uint8_t out[3]) {
  if (text.size() < 5) return false;
  size_t pos = 0;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return false;
      ++pos;
    }
    unsigned value = 0;
    size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
      // Checked after each digit, so a long run of digits stops before value can overflow. Leading
      // zeros pass: "03.1.0" gives 3, 1, 0. On failure, out may already hold the earlier parts.
      if (value > 255) return false;
      ++pos;
      ++digits;
    }
    if (digits == 0) return false;
    out[part] = static_cast<uint8_t>(value);
  }
  return pos == text.size();
}

}  // namespace tevo
