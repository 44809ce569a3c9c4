// What the TAP and TZX writers share apart from the loading streams: the
// choice of the bytes to save, the BASIC loader program that starts a
// self-loading tape, the patching of the four machine-code loader images and
// the copy stub of tape mode 2. The loader images themselves are constant
// arrays assembled from the sources under z80/ (LoaderImages.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "output/Common.h"

namespace tevo {

class TImageView;

// The range of logical addresses from $4000 (with the screen) or $5B00 up to
// $FFFF that holds every used byte; start $FFFF, length 1 when none is used.
void FindUsedBytesInBase48K(const TImageView& image, uint32_t& start, uint32_t& length, bool bWithScreen);

// Every maximal run of used bytes, page by page: banks 5, 2 and 0 (the 48K
// view on the 48K and the Next), then banks 1, 3, 4, 6 and 7 on the paged
// models. A run ends at the end of its 16K page.
std::vector<TBLOCK_DEFN> FindUsedBytesInAllBlocks(const TImageView& image, int32_t model);

// True on the paged models when banks 1, 3, 4, 6 or 7 hold a used byte.
bool ThereAreUsedBytesInHighPages(const TImageView& image, int32_t model);

// True when the range and every block lie in $5CDE .. $FCFE, clear of the
// BASIC system below and of the loader's place above: the EI loader forms
// can then hand back to the caller.
bool InterruptsMayStayOn(uint32_t start, uint32_t length, const TBLOCK_DEFN* blocks, int32_t count);

// Whether the model has no paging (48K).
inline bool Is48KModel(int32_t model) { return model == 0 || model == 1; }

// A tape block's bytes: the flag, the data and the exclusive-or of both.
std::string StandardBlock(uint8_t flag, const std::string& data);
// The exclusive-or of all bytes.
uint8_t XorOf(const std::string& bytes);
// The 19 bytes of a standard header block (flag 0 .. checksum).
std::string TapeHeader(uint8_t type, const std::string& name, uint16_t dataLength, uint16_t param1,
                       uint16_t param2);

// The two blocks of the BASIC loader whose first line holds `body` in a REM
// statement at 23760 and whose second line calls it.
struct TBasicLoader {
  std::string Header;  // the standard header block, 19 bytes
  std::string Data;    // the standard data block, body + 36 bytes
};
TBasicLoader BuildBasicLoader(const std::string& tapeName, const std::string& body);

// The six colour bytes of the border options: pair 1 (first colour, edge
// mask), pair 2 (the same), single colours 1 and 2.
void BorderColourBytes(uint32_t borderOptions, uint8_t out[6]);

// The screen loader body with n, the start address and the colours patched in.
std::string PrepareScreenLoader(uint8_t n, uint16_t start, uint32_t borderOptions, bool bInterrupts);
// The block loader body with the colours patched in and relocated to `page`.
std::string PrepareBlockLoader(bool bInterrupts, uint32_t borderOptions, uint16_t page);

// The contents of the first BASIC line of tape mode 2: `range` (the program's
// bytes, start .. start + length) behind the stub that moves it into place.
std::string BuildCopyStub(uint32_t start, uint32_t length, uint32_t exec, bool bInterrupts,
                          const std::string& range);

// Lowest address the screen loaders' resident code and stack reach: a mode-1
// program must stay below it.
constexpr uint32_t kScreenLoaderFloorDI = 0xFF00;
constexpr uint32_t kScreenLoaderFloorEI = 0xFD00;

}  // namespace tevo
