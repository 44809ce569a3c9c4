// The writers of the symbol module: symbol files (EXPORT_SYM), Next map files
// and listings. They read the symbol table, the source files and the image,
// so they are handed the run's context read-only.
#pragma once

namespace tevo {

class TAssembler;
class TOutputDispatcher;

void RegisterSymbolFileWriters(TOutputDispatcher& d, TAssembler& ctx);

}  // namespace tevo
