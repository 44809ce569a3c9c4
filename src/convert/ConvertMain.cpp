// tevo-convert: program entry only.
#include <iostream>
#include <string>
#include <vector>

#include "convert/Convert.h"
#include "platform/Paths.h"

// Hands the arguments after the program name, the current folder and both output streams to
// ConvertEntry, and returns its code.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int code = tevo::convert::ConvertEntry(args, tevo::platform::CurrentFolder(), std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return code;
}
