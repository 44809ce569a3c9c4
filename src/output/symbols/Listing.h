// The listing of OUTPUT_LIST: the memory image walked cell by cell, each
// stretch of cells stored by one source line written as its first cell's
// index, its bytes and the text of that line, with "# File " and
// "# End of file " lines around the lines of each source.
#pragma once
#include <string>
#include <vector>

namespace tevo {

class TWriterEnv;

std::vector<std::string> BuildListingLines(const TWriterEnv& env);

// The OUTPUT_LIST output (its options are not used): builds the lines and,
// when the name is not empty, saves them (folders created). A failure to
// save throws THostIoError.
void WriteListingFile(const TWriterEnv& env, const std::string& fileName);

}  // namespace tevo
