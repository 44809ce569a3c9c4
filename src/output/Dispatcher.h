// The output dispatcher: after a run it walks the output table in source
// order, hands each entry to the writer of its kind, then runs the recorded
// commands and empties the table. Every format installs its writer through
// its registration (Formats.h); a kind without a writer is skipped without
// a message.
#pragma once
#include <cstdint>
#include <string>

#include "driver/Hooks.h"
#include "output/Common.h"
#include "output/Formats.h"

namespace tevo {

class TWriterEnv;

class TOutputDispatcher final : public IOutputDispatcher {
 public:
  // With the writer of every registered format, over env.
  TOutputDispatcher(const TWriterEnv& env, TOutputTable& table);

  // Replaces the writer of one kind (tests put stand-ins here). The writer
  // of ftInvoke runs after every other entry.
  void SetWriter(TFileKind kind, TEntryWriter writer);

  // Writes every entry, runs the commands, empties the table (also when a
  // writer throws THostIoError, which is passed on).
  void Dispatch() override;

 private:
  TOutputTable& table_;
  TEntryWriter writers_[256];  // by kind: the fixed kinds, then those of NewKind
};

}  // namespace tevo
