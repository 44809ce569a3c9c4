// The symbol map of OUTPUT_MAP: one line per label or integer value, with the
// value twice in 8 hexadecimal digits, a type (0 for labels, 1 for values)
// and the name shortened to a fixed width.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tevo {

class TWriterEnv;

// The name as a map line shows it: longer than width (at least 4), it loses
// its bracketed parts; still longer, its middle becomes "..".
std::string ShortenMapName(const std::string& name, uint32_t width);

// The lines of a map with names of the given width.
std::vector<std::string> BuildMapLines(const TWriterEnv& env, uint32_t width);

// The OUTPUT_MAP output: builds the lines and, when the name is not empty,
// saves them (folders created). A failure to save throws THostIoError.
void WriteMapFile(const TWriterEnv& env, const std::string& fileName, uint32_t width);

}  // namespace tevo
