// tevo: a cross-assembler for the Z80 family. One argument, the first source.
#include <iostream>
#include <string>
#include <vector>

#include "driver/Assembler.h"
#include "platform/Memory.h"
#include "platform/Paths.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  tevo::platform::LimitMemory(tevo::platform::kMemoryCeiling);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  tevo::TAssembler ctx(std::cout, std::cerr, tevo::platform::CurrentFolder());
  return tevo::ProgramEntry(ctx, args);
}
