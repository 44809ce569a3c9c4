// tevo-convert: reads a program written for another Z80 assembler (pasmo,
// z80asm, GNU as) with every file it includes or imports, and writes the
// same program in tevo's dialect to a folder, so that tevo assembles it to
// the same bytes. What it cannot write with the same meaning it reports.
#pragma once
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "convert/Syntax.h"

namespace tevo::convert {

struct TConvertOptions {
  TDialect From = TDialect::Pasmo;
  std::vector<std::pair<std::string, std::string>> Defines;  // -D NAME[=VALUE]; "" when no value
  std::vector<std::string> IncludeDirs;                      // -I FOLDER
  std::string OutDir;
  std::string Main;
  std::string WorkDir;  // the folder relative names are read from
};

// Converts the program; the report goes to `out`, problems with the command
// or the files to `err`. 0 when everything was converted, 1 otherwise.
int ConvertProgram(const TConvertOptions& options, std::ostream& out, std::ostream& err);

// The command line: tevo-convert --from pasmo|z80asm|gas [-D NAME[=VALUE]]... [-I DIR]... -o OUTDIR MAIN
int ConvertEntry(const std::vector<std::string>& args, const std::string& workDir, std::ostream& out,
                 std::ostream& err);

}  // namespace tevo::convert
