// The SLD file of OUTPUT_SLD: the source-level debugging data a debugger
// reads to step through the source, set breakpoints on its lines and show
// its labels. One text record per line, fields separated by "|":
//   file | line | definition file | definition line | page | value | type | data
// A version record and the keyword header come first, then the memory
// model (Z), a trace record (T) for each instruction and data statement,
// a label record (L) for each label and constant, and a keyword record (K)
// for each comment naming WPMEM, LOGPOINT or ASSERTION.
#pragma once
#include <cstdint>
#include <string>

namespace tevo {

class TWriterEnv;

// The length of the Z80 or Z80N instruction whose bytes start at b (n of
// them available, at least 1), at most n.
int Z80InstructionLength(const uint8_t* b, int n);

// The whole file for the run the environment shows.
std::string SldText(const TWriterEnv& env);

}  // namespace tevo
