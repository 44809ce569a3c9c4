// Program entry and the run loop: argument checks, then one run per
// MULTIPASS request, each with its set-up, passes, outputs and tear-down.
#include <new>
#include <ostream>

#include "driver/Assembler.h"
#include "driver/Messages.h"
#include "driver/Sources.h"
#include "output/Common.h"
#include "platform/Paths.h"

namespace tevo {

namespace {

void RunSetUp(TAssembler& ctx) {
  ctx.DriverSymbols().RunSetUp();
  ctx.Keywords().RunSetUp();
  ctx.Files.Clear();
}

void RunTearDown(TAssembler& ctx) {
  ctx.Keywords().RunTearDown();
  ctx.Files.Clear();
  ctx.DriverSymbols().RunTearDown();
}

}  // namespace

void RunLoop(TAssembler& ctx, const std::string& firstSource) {
  ctx.MultipassIndex = 0;
  ctx.MultipassCount = 0;
  bool success = false;
  do {
    RunSetUp(ctx);
    ctx.Files.LoadSource(firstSource);
    success = RunPassDriver(ctx, 0);
    if (success) {
      if (ctx.MultipassIndex == 0)
        ctx.Msg.WriteOut("Assembled: " + firstSource);
      else
        ctx.Msg.WriteOut("Assembled: " + firstSource + " (Multipass " + std::to_string(ctx.MultipassIndex) + ")");
      ctx.ExitCode = 0;
    } else {
      ctx.ExitCode = 1;
    }
    // A run that succeeds and asks for no file is mostly a slip (no output
    // directive, or all of them after END): said in a final line.
    const bool bNothingAsked = ctx.OutputTable.NextFree() <= 1;
    try {
      ctx.Outputs().Dispatch();
    } catch (const THostIoError& e) {
      ctx.Msg.WriteErr(e.what());
      ctx.ExitCode = 1;
      success = false;
    }
    if (success && bNothingAsked) ctx.Msg.WriteOut("Note: no file written: no output directive was assembled");
    const bool last = !success || ctx.MultipassIndex + 1 >= ctx.MultipassCount;
    if (!last || !ctx.bExitAfterRun) RunTearDown(ctx);
    ++ctx.MultipassIndex;
  } while (success && ctx.MultipassIndex < ctx.MultipassCount);
}

int ProgramEntry(TAssembler& ctx, const std::vector<std::string>& args) {
  ctx.ExitCode = 1;
  const auto usage = [&ctx] {
    ctx.Msg.WriteOut("Tevo (command line) Z80 assembler... Version 4.14 9 Oct 2024");
    ctx.Msg.WriteOut("Usage: Tevo expects only one parameter - the first source file");
    ctx.Msg.WriteOut("e.g. \"tevo test.asm\"");
  };
  if (args.empty()) {
    usage();
    ctx.Msg.WriteErr("No file specified");
    return 1;
  }
  // Asked for, the usage lines and the version are an answer, not a failure.
  if (args[0] == "--help") {
    usage();
    return 0;
  }
  if (args[0] == "--version") {
    ctx.Msg.WriteOut("Tevo (command line) Z80 assembler... Version 4.14 9 Oct 2024");
    return 0;
  }
  const std::string& first = args[0];
  if (!platform::FileReadable(platform::ResolveAgainst(ctx.WorkDir, first))) {
    ctx.Msg.WriteErr(" Source file \"" + first + "\" not found");
    return 1;
  }
  // Everything else is said inside the source; extra arguments are not used.
  for (size_t i = 1; i < args.size(); ++i)
    ctx.Msg.WriteOut("Warning: argument \"" + args[i] + "\" is ignored: tevo takes one source file, and the rest is said inside it");
  try {
    RunLoop(ctx, first);
  } catch (const std::bad_alloc&) {
    // The memory ceiling was reached despite the limits checked on the way.
    ctx.Msg.WriteErr("Ran out of resources - endless loop?");
    ctx.Msg.WriteErr("ABORTED!");
    ctx.ExitCode = 1;
  }
  ctx.Out.flush();
  ctx.Err.flush();
  return ctx.ExitCode;
}

}  // namespace tevo
