// The pass driver: passes until the labels settle (or it gives up), then the
// final pass, the register-setting symbols, the summary and the reports.
#include <cstdio>

#include "asm/image/Machine.h"
#include "driver/Assembler.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/Sources.h"
#include "output/cpm/CpmDisk.h"
#include "output/snapshot/SnapRegs.h"
#include "symbols/Predefined.h"

namespace tevo {

namespace {

bool CleanCounts(const TPassState& p) {
  return p.ErrorCount == 0 && p.RedefCount == 0 && p.UndefCount == 0;
}

void UndefinedReport(TAssembler& ctx) {
  ctx.DriverSymbols().ForEachUndefined([&](const std::string& name, int src, int line) {
    std::string shortName = (src >= 0 && src < kFileTableSize) ? ctx.Files.ListEntry(src).ShortName : "";
    if (shortName.empty() && src >= 0 && src < kFileTableSize) shortName = ctx.Files.Entry(src).ShortName;
    ctx.Msg.WriteErr(TMessages::PrefixFor(shortName, line) + " : Label " + name + " is undefined");
  });
}

void RedefinitionReport(TAssembler& ctx) {
  ctx.DriverSymbols().ForEachRedefined([&](const std::string& name, int src, int line) {
    std::string shortName = (src >= 0 && src < kFileTableSize) ? ctx.Files.Entry(src).ShortName : "";
    char num[16];
    std::snprintf(num, sizeof num, "%5d", line);
    ctx.Msg.WriteErr("\"" + shortName + "\":" + num + " : Symbol redefined: " + name);
  });
}

// Passes after the output pass, at most, for labels after TEVOCOMPRESS to settle.
constexpr int kCompressSettlePasses = 20;

// The compressor plants its block in the final pass's image; one more pass
// (the output pass) lets code after TEVOCOMPRESS follow the block, and the
// block is planted again in that pass's image. That pass gets a pass number
// of its own: labels after the statement move to the block's end in it, and
// under the final pass's number every such move would be "Label Redefined".
// As a new pass the moves are redefinitions, and while nothing else is wrong
// further passes let them settle, so such a program does not fail only
// because its labels moved once.
void CompressedPass(TAssembler& ctx, int sourceNumber) {
  TPassState& p = ctx.Pass;
  ICompressor& c = ctx.Compressor();
  TCompressRequest request = p.Compress;
  c.SetResultCell(request.Param[3]);
  c.Compress(request);
  p.bOutputPass = true;
  ++p.PassNumber;
  ctx.Msg.Hold();  // what the final pass said is said again, for this image
  ctx.Processor().AssemblePass(sourceNumber);
  p.bFinalPass = CleanCounts(p);
  for (int i = 0; i < kCompressSettlePasses && p.Compress.bRequested && p.ErrorCount == 0 &&
                  p.UndefCount == 0 && p.RedefCount > 0;
       ++i) {
    request = p.Compress;
    c.Compress(request);
    p.bFinalPass = true;
    ++p.PassNumber;
    ctx.Msg.Hold();  // only the last of these passes is heard: its image is written
    ctx.Processor().AssemblePass(sourceNumber);
    p.bFinalPass = CleanCounts(p);
  }
  ctx.Msg.Release();
  c.Compress(request);
}

}  // namespace

constexpr int32_t kPasmoAdvisoryValue = 0x0AAAAAAF;

bool RunPassDriver(TAssembler& ctx, int sourceNumber) {
  TPassState& p = ctx.Pass;
  IStatementProcessor& proc = ctx.Processor();

  proc.BeforeFirstPass();
  ctx.Compressor().BeginRun();
  ctx.DriverSymbols().ReleaseAll();
  ctx.RegisterSettings.BeginRun(ctx.Snap, ctx.MachineModel);
  ctx.Machine.BeginRun();  // no segments defined yet
  p.bPostLoop = false;
  p.TimeStr = ctx.TimeSource();
  p.RunSeed = ctx.SeedSource();
  p.PassNumber = 1;
  p.bFinalPass = false;
  p.bOutputPass = false;
  p.bPasmoSource = false;
  p.PrevStatementCount = 0;
  p.bSettling = true;
  proc.AssemblePass(sourceNumber);
  p.StablePassCount = 0;

  bool done = false;
  while (!done) {
    int32_t lastUndef = p.UndefCount, lastRedef = p.RedefCount;
    ++p.PassNumber;
    if (!p.bAbort) proc.AssemblePass(sourceNumber);
    done = CleanCounts(p) && !p.bRealignRequest;
    if (p.PassNumber > 200) done = true;
    if (p.StatementCount == p.PrevStatementCount && p.RedefCount >= lastRedef && p.UndefCount >= lastUndef) {
      p.bSettling = false;
      ++p.StablePassCount;
      if (p.StablePassCount > 20 || p.ErrorCount > 0) done = true;
    } else {
      p.StablePassCount = 0;
    }
    p.PrevStatementCount = p.StatementCount;
  }

  p.bPostLoop = true;
  if (p.bAbort) {
    ctx.Msg.WriteErr("ABORTED!");
  } else {
    p.bFinalPass = CleanCounts(p);
    p.bOutputPass = p.bFinalPass && !p.Compress.bRequested;
    ++p.PassNumber;
    // A compressed program's final pass is followed by the passes that
    // place the code after the block; its messages are held until it is
    // known whether they come.
    if (p.bFinalPass && p.Compress.bRequested) ctx.Msg.Hold();
    proc.AssemblePass(sourceNumber);

    ctx.RegisterSettings.ReadAfterFinalPass(ctx.Snap, ctx.DriverSymbols());

    if (p.bFinalPass && p.Compress.bRequested)
      CompressedPass(ctx, sourceNumber);
    else
      ctx.Msg.Release();

    ctx.Msg.WriteErr("nErrors = " + std::to_string(p.ErrorCount) + " nRedef = " + std::to_string(p.RedefCount) +
                     " nUndef = " + std::to_string(p.UndefCount));
    // The advice for sources written for another assembler (REPT, LOCAL), given
    // only while the logic-operator option holds the value it was meant for.
    if (p.bPasmoSource && ctx.Options().Value(zoLogicOperatorsHighPri) == kPasmoAdvisoryValue) {
      ctx.Msg.WriteErr(
          "Be careful... you seem to be assembling a pasmo source with logical operators set to high priority... "
          "Look at the assembler options on the config tab.");
      ctx.Msg.WriteErr(
          "You can avoid this warning by adding \"zoLogicOperatorsHighPri = false\" at the top of your sourcefile. "
          "Or = true if you really want high priority logical operators.");
    }
    if (p.ErrorCount == 0 && p.UndefCount > 0) UndefinedReport(ctx);
  }

  proc.EndOfRun();
  ctx.Files.EndOfRun();
  bool success = !p.bAbort && CleanCounts(p) && p.bFinalPass;
  ctx.Cpm.AfterRun(success);
  if (!success && p.RedefCount > 0) RedefinitionReport(ctx);
  return success;
}

}  // namespace tevo
