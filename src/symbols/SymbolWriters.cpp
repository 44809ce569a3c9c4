// Registration of the symbol module's writers with the dispatcher.
#include "symbols/SymbolWriters.h"

#include "output/Dispatcher.h"
#include "symbols/Listing.h"
#include "symbols/MapFile.h"
#include "symbols/SymbolExport.h"

namespace tevo {

// Nothing is written here. The lambdas hold ctx by reference and read it when the dispatcher calls
// them, so ctx must outlive every use of the registered writers.
void RegisterSymbolFileWriters(TOutputDispatcher& d, TAssembler& ctx) {
  d.SetWriter(ftSYM, [&ctx](const TFILE_Def& e) { WriteSymbolFile(ctx, e.FileName, e.Options); });
  d.SetWriter(ftNextMAP, [&ctx](const TFILE_Def& e) { WriteMapFile(ctx, e.FileName, e.Param1); });
  d.SetWriter(ftList, [&ctx](const TFILE_Def& e) { WriteListingFile(ctx, e.FileName); });
}

}  // namespace tevo
