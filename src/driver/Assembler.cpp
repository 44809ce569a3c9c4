// Construction of the context with the default services, and the per-pass resets.
#include "driver/Assembler.h"

#include <ostream>

#include "asm/VerOzu.h"
#include "output/Dispatcher.h"
#include "platform/Clock.h"
#include "symbols/Listing.h"
#include "symbols/MapFile.h"
#include "symbols/SymbolExport.h"
#include "symbols/DriverSymbols.h"

namespace tevo {

TAssembler::TAssembler(std::ostream& out, std::ostream& err, std::string workDir)
    : Out(out), Err(err), WorkDir(std::move(workDir)), Msg(*this), Files(*this), Symbols(*this), Predefined(*this, Symbols) {
  TimeSource = [] { return platform::CurrentTimeString(); };
  SeedSource = [] { return platform::ClockSeed(); };
  processor_ = std::make_unique<VerOzu>(*this);
  symbols_ = std::make_unique<TDriverSymbols>(Symbols);
  keywords_ = std::make_unique<TKeywordRunHook>(Lexer.Keywords);
  compressor_ = std::make_unique<ICompressor>();
  auto dispatcher = std::make_unique<TOutputDispatcher>(*this, OutputTable);
  OutputDispatcher = dispatcher.get();
  // Format writers: one line per output module.
  dispatcher->SetWriter(ftSYM, [this](const TFILE_Def& e) { WriteSymbolFile(*this, e.FileName, e.Options); });
  dispatcher->SetWriter(ftNextMAP, [this](const TFILE_Def& e) { WriteMapFile(*this, e.FileName, e.Param1); });
  dispatcher->SetWriter(ftList, [this](const TFILE_Def& e) { WriteListingFile(*this, e.FileName); });
  outputs_ = std::move(dispatcher);
  Predefined.OnCellsMoved = [this] { PointOptionReaders(); };
  Lexer.SetSymbols(&LexerSymbols);
  Symbols.SetItemLineSource(&Lexer.ILine);
  Lexer.PasteExpression = [this](std::string& text) { return Eval.PasteExpression(text); };
  PointOptionReaders();
}

void TAssembler::PointOptionReaders() {
  const TOptionCells& c = Predefined.Options();
  Lexer.SetOptionCells(c.Cell(zoSupportStringEscapes), c.Cell(zoWarnLeadingZero));
  Machine.Options = {c.Cell(zoCheckORG), c.Cell(zoWarnFlow), c.Cell(zoSupportNext), c.Cell(zoSpectrumFloats)};
}

TAssembler::~TAssembler() = default;

void TAssembler::BeginPass() {
  Watch.Count(Watch.Passes);
  Pass.ErrorCount = 0;
  Pass.RedefCount = 0;
  Pass.UndefCount = 0;
  Pass.StatementCount = 0;
  Pass.LastErrorLine = -1;
  Pass.bRealignRequest = false;
  Pass.Compress = TCompressRequest{};
  Pass.bAbort = false;
  Pass.bStop = false;
  Files.BeginPass();
  OutputTable.Clear();
}

}  // namespace tevo
