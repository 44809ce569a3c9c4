// The NEX writer: the executable format of the ZX Spectrum Next. A 512-byte
// header, the loading screen's palette and pixels when there are any, the
// used 16K banks (5, 2, 0, 1, 3, 4, 6, 7, 8, ...) and the data attached with
// OUTPUT_NEX_DATA.
#pragma once
#include <cstdint>
#include <string>

#include "output/Common.h"
#include "output/WriterEnv.h"

namespace tevo {


// A 9-bit palette entry (two bytes) from an 8-bit RRRGGGBB value, and from a
// 24-bit colour.
void NexPaletteEntry8(uint8_t v, uint8_t out[2]);
void NexPaletteEntry24(uint8_t r, uint8_t g, uint8_t b, uint8_t out[2]);

// The whole file; false (nothing to write) when the core text does not parse.
bool NexBytes(const TFILE_Def& e, const TWriterEnv& env, std::string& bytes);

}  // namespace tevo
