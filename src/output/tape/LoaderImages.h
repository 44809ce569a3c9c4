// The four machine-code tape loaders as constant images: a body that the
// BASIC loader carries at 23760, followed by its patch table. The bytes are
// assembled from z80/LoaderUnit*.asm by scripts/gen-loader-images; a test
// assembles the sources again and compares.
//
// Screen loaders (LoaderUnitEI, LoaderUnitDI): eight 16-bit little-endian
// offsets into the body: the byte for n, the word for the start address,
// then the six colour bytes (pair 1, pair 2, single colours 1 and 2).
// Block loaders (LoaderUnit2EI, LoaderUnit2DI): six 8-bit offsets of the
// colour bytes, then 8-bit offsets of the words to relocate, ended by 0. The
// block loader bodies are written for the loader page $7F00.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tevo {

struct TLoaderImage {
  const uint8_t* Bytes;  // body, then patch table
  size_t Size;           // of the whole image
  size_t BodySize;
};

extern const TLoaderImage LoaderUnitEI;   // screen loader, interrupts back on at the end
extern const TLoaderImage LoaderUnitDI;   // screen loader, interrupts stay off
extern const TLoaderImage LoaderUnit2EI;  // block loader, interrupts back on at the end
extern const TLoaderImage LoaderUnit2DI;  // block loader, interrupts stay off

}  // namespace tevo
