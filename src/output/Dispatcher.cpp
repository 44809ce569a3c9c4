// The dispatch walk. Every file is built in memory and written in one go, so
// a failure never leaves a partial file behind.
#include "output/Dispatcher.h"

namespace tevo {

namespace {

// Empties the table when the walk ends, however it ends.
struct TClearOnExit {
  TOutputTable& Table;
  // Also runs when a writer throws, so entries of a failed dispatch can't be written again by the
  // next one.
  ~TClearOnExit() { Table.Clear(); }
};

// The writer half of the registration; keywords belong to the directives.
class TWriterRegistry final : public TFormatRegistry {
 public:
  TWriterRegistry(const TWriterEnv& env, TOutputDispatcher& d) : TFormatRegistry(env), d_(d) {}
  void Keyword(TToken, TFileKind, TOperandReader) override {}
  void Writer(TFileKind kind, TEntryWriter write) override { d_.SetWriter(kind, std::move(write)); }

 private:
  TOutputDispatcher& d_;
};

}  // namespace

TOutputDispatcher::TOutputDispatcher(const TWriterEnv& env, TOutputTable& table) : table_(table) {
  TWriterRegistry r(env, *this);
  RegisterOutputFormats(r);
}

void TOutputDispatcher::SetWriter(TFileKind kind, TEntryWriter writer) { writers_[kind] = std::move(writer); }

void TOutputDispatcher::Dispatch() {
  TClearOnExit clear{table_};
  for (int32_t i = 1; i < table_.NextFree(); ++i) {
    const TFILE_Def& e = table_[i];
    if (e.Sort != ftInvoke && writers_[e.Sort]) writers_[e.Sort](e);
  }
  if (writers_[ftInvoke]) {
    for (int32_t i = 1; i < table_.NextFree(); ++i)
      if (table_[i].Sort == ftInvoke) writers_[ftInvoke](table_[i]);
  }
}

}  // namespace tevo
