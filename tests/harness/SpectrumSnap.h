// A snapshot file read back through libspectrum, the independent reader of
// ZX Spectrum snapshots: machine type, registers, paging and RAM banks.
// Without the library (TEVO_HAVE_LIBSPECTRUM undefined) RequireLibspectrum()
// fails, naming the package to install.
#pragma once
#include <gtest/gtest.h>

#include "harness/Host.h"

#include <cstdint>
#include <string>

namespace tevo::test {

inline constexpr const char* kLibspectrumPackage = "libspectrum-dev";

::testing::AssertionResult RequireLibspectrum();
#ifdef _WIN32
#define TEVO_REQUIRE_LIBSPECTRUM() TEVO_LINUX_ONLY("the snapshot reader (libspectrum-dev)")
#else
#define TEVO_REQUIRE_LIBSPECTRUM() ASSERT_TRUE(::tevo::test::RequireLibspectrum())
#endif

// The machines the tests meet, by libspectrum's own classification.
enum class TSnapMachine { sm48K, sm128K, smPlus2, smPlus3, smPentagon, smOther };

struct TLoadedSnap {
  bool Ok = false;
  std::string Error;  // why libspectrum refused the file
  TSnapMachine Machine = TSnapMachine::smOther;
  uint16_t AF = 0, BC = 0, DE = 0, HL = 0, AltAF = 0, AltBC = 0, AltDE = 0, AltHL = 0;
  uint16_t IX = 0, IY = 0, SP = 0, PC = 0, MEMPTR = 0;
  uint8_t I = 0, R = 0, IFF1 = 0, IFF2 = 0, IM = 0;
  uint8_t Port7FFD = 0;
  std::string Banks[8];  // 16K each; empty for a bank the file does not hold
  bool Is128() const { return Machine != TSnapMachine::sm48K; }
};

// The file's type is found by libspectrum from its name and contents.
TLoadedSnap LoadSnapshot(const std::string& bytes, const std::string& fileName);

}  // namespace tevo::test
