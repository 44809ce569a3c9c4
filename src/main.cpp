// tevo: a cross-assembler for the Z80 family. One argument, the first source.
#include <iostream>
#include <string>
#include <vector>

#include "driver/Assembler.h"
#include "platform/Paths.h"
#include "platform/Process.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  tevo::platform::LimitMemory(tevo::platform::kMemoryCeiling);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  tevo::TAssembler ctx(std::cout, std::cerr, tevo::platform::CurrentFolder());
  // Every file is written and closed by the time ProgramEntry returns: what
  // is left is memory, which freeing piece by piece would only delay the exit.
  ctx.bExitAfterRun = true;
  const int code = tevo::ProgramEntry(ctx, args);
  std::cout.flush();
  std::cerr.flush();
  tevo::platform::ExitNow(code);
}
