// Byte strings of the kinds a compressor meets: random bytes, runs of equal
// bytes, and repetitive data (copies of earlier pieces, some mutated, mixed
// with runs and fresh bytes). Each is fixed by its seed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace tevo::test {

// n bytes drawn from the first `alphabet` byte values.
std::string RandomBytes(size_t n, uint32_t seed, int alphabet = 256);
// n bytes as runs of 1 to 600 equal bytes, the markers 0xAA and 0xAB among them.
std::string RunBytes(size_t n, uint32_t seed);
std::string RepetitiveBytes(size_t n, uint32_t seed);

}  // namespace tevo::test
