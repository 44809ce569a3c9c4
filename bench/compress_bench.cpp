// Times the TEVOCOMPRESS stream packer on a full 48K range (0x4000-0xFFFF):
// random bytes, repetitive bytes, and the bytes of a file (e.g. assembled
// code). Prints milliseconds and stream sizes; with --plain also the plain
// scan the hash chains stand in for, and whether both streams agree.
//
//   compress_bench [--plain] [file]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "asm/compression/Compression.h"

namespace {

constexpr size_t kRange = 0xC000;

std::vector<uint8_t> Random(uint32_t seed) {
  std::mt19937 g(seed);
  std::vector<uint8_t> v(kRange);
  for (auto& b : v) b = static_cast<uint8_t>(g());
  return v;
}

// Copies of earlier pieces (some mutated), runs and a few fresh bytes.
std::vector<uint8_t> Repetitive(uint32_t seed) {
  std::mt19937 g(seed);
  std::vector<uint8_t> v = Random(seed);
  v.resize(64);
  while (v.size() < kRange) {
    switch (g() % 4) {
      case 0: v.insert(v.end(), 1 + g() % 20, static_cast<uint8_t>(g())); break;
      case 1: for (int i = 0, n = 1 + g() % 8; i < n; ++i) v.push_back(static_cast<uint8_t>(g() % 4)); break;
      default: {
        const size_t len = 5 + g() % 300, at = g() % (v.size() - 1);
        std::vector<uint8_t> piece(v.begin() + at, v.begin() + std::min(v.size(), at + len));
        if (g() % 2) piece[g() % piece.size()] ^= 0x40;
        v.insert(v.end(), piece.begin(), piece.end());
      }
    }
  }
  v.resize(kRange);
  return v;
}

double Millis(const std::vector<uint8_t>& d, tevo::TMatchSearch s, size_t& size, std::vector<uint8_t>& out) {
  const auto t0 = std::chrono::steady_clock::now();
  out = tevo::PackBytes(d.data(), d.size(), 0x4000, s);
  const auto t1 = std::chrono::steady_clock::now();
  size = out.size();
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void Report(const char* name, const std::vector<uint8_t>& d, bool plain) {
  size_t size = 0;
  std::vector<uint8_t> fast, slow;
  const double ms = Millis(d, tevo::msHashChains, size, fast);
  std::printf("%-12s %6zu bytes -> %6zu  hash chains %8.2f ms", name, d.size(), size, ms);
  if (plain) {
    const double pms = Millis(d, tevo::msPlainScan, size, slow);
    std::printf("  plain scan %9.2f ms  %s", pms, fast == slow ? "same stream" : "STREAMS DIFFER");
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool plain = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plain") == 0)
      plain = true;
    else
      file = argv[i];
  }
  Report("random", Random(1), plain);
  Report("repetitive", Repetitive(2), plain);
  if (file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.empty()) {
      std::fprintf(stderr, "cannot read %s\n", file);
      return 1;
    }
    d.resize(kRange, 0);  // a shorter file is padded with zeros, a longer one cut
    Report("file", d, plain);
  }
  return 0;
}
