// The dispatch table's default entry: a keyword that is no statement.
#include "asm/StatementTable.h"

#include "driver/Messages.h"

namespace tevo {

TStatementTable::TStatementTable(TMessages& msg) {
  for (TEntry& e : entries_) e = TEntry{&Refuse, &msg, kfNone};
}

void TStatementTable::Refuse(void* msg, TToken) { static_cast<TMessages*>(msg)->Error(ecSyntax); }

}  // namespace tevo
