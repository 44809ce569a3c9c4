// The keywords and writers of the symbol module: symbol files (EXPORT_SYM),
// Next map files (OUTPUT_MAP) and listings (OUTPUT_LIST).
#include <optional>

#include "output/Formats.h"
#include "output/OutputDirectives.h"
#include "output/OutputOperands.h"
#include "output/WriterEnv.h"
#include "output/symbols/Listing.h"
#include "output/symbols/MapFile.h"
#include "output/symbols/SymbolExport.h"

namespace tevo {

namespace {

// OUTPUT_LIST name [, options]; EXPORT_SYM name, options.
void ReadListOrSym(TOutputOperands& in, TFileKind kind) {
  std::string name;
  if (!in.FileName(name)) return;
  if (kind == ftSYM) {
    if (!in.Comma()) return;
    in.Directives().ExportSym(name, in.Integer());
    return;
  }
  std::optional<int32_t> options;
  if (in.More()) options = in.Integer();
  in.Directives().OutputList(name, options);
}

// OUTPUT_MAP name [, width]
void ReadMap(TOutputOperands& in, TFileKind) {
  std::string name;
  if (!in.FileName(name)) return;
  std::optional<int32_t> width;
  if (in.More()) width = in.Integer();
  in.Directives().OutputMap(name, width);
}

}  // namespace

void RegisterSymbolFormats(TFormatRegistry& r) {
  const TWriterEnv* env = &r.Env();
  r.Keyword(tEXPORT_SYM, ftSYM, ReadListOrSym);
  r.Writer(ftSYM, [env](const TFILE_Def& e) { WriteSymbolFile(*env, e.FileName, e.Options); });
  r.Keyword(tOUTPUT_MAP, ftNextMAP, ReadMap);
  r.Writer(ftNextMAP, [env](const TFILE_Def& e) { WriteMapFile(*env, e.FileName, e.Param1); });
  r.Keyword(tOUTPUT_LIST, ftList, ReadListOrSym);
  r.Writer(ftList, [env](const TFILE_Def& e) { WriteListingFile(*env, e.FileName); });
}

}  // namespace tevo
