// GNU as for Z80 as an encoding oracle: assembles Z80 source text in a
// temporary folder and returns the bytes. AssembleLinesWithGnuAs handles
// thousands of independent statements in one run and maps each back to its
// own bytes, so a whole instruction table costs one assembler call.
#pragma once
#include <gtest/gtest.h>

#include "harness/Host.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tevo::test {

inline constexpr const char* kGnuAs = "z80-unknown-coff-as";
inline constexpr const char* kGnuObjcopy = "z80-unknown-coff-objcopy";
inline constexpr const char* kGnuNm = "z80-unknown-coff-nm";
inline constexpr const char* kGnuObjdump = "z80-unknown-coff-objdump";
inline constexpr const char* kGnuAsPackage = "binutils-z80";
// Every instruction set GNU as knows for this family: Z80N, the index-register
// halves, IN F,(C) / OUT (C),0, SLI and the (IX+d),r rotations.
inline constexpr const char* kGnuAsMarch = "-march=z80n+xyhl+infc+sli+xdcb";

// Success when the assembler, objcopy, nm and objdump are all installed.
::testing::AssertionResult RequireGnuAs();
#ifdef _WIN32
#define TEVO_REQUIRE_GNU_AS() TEVO_LINUX_ONLY("GNU as for the Z80 (binutils-z80)")
#else
#define TEVO_REQUIRE_GNU_AS() ASSERT_TRUE(::tevo::test::RequireGnuAs())
#endif

struct TGnuAsProgram {
  bool Ok = false;
  std::string Bytes;     // the assembled bytes from `origin` on (see AssembleWithGnuAs)
  std::string Messages;  // what the tools printed (errors and warnings)
  std::map<std::string, uint32_t> Symbols;  // the program's labels and their addresses
};

// Assembles a whole program. The source may use labels, ORG and data
// directives; the result starts at address `origin` (GNU as fills everything
// below the first ORG with zeros, which is cut off here). A program that refers
// to a symbol it does not define fails.
TGnuAsProgram AssembleWithGnuAs(const std::string& source, uint16_t origin = 0);

struct TGnuAsLine {
  bool Ok = false;
  std::string Bytes;  // this entry's bytes
  std::string Error;  // the assembler's complaint (errors and warnings) when !Ok
};

// Assembles each entry as an independent piece of code and returns one result
// per entry, in order. An entry is one statement, or several separated by
// "\n" (their bytes are concatenated). Entries are laid out one after another
// from address 0, so `$` means the entry's own address. An entry that draws
// an error or a warning, or uses an undefined symbol, is reported on its own
// (with Ok false) and does not spoil the others.
std::vector<TGnuAsLine> AssembleLinesWithGnuAs(const std::vector<std::string>& entries);

}  // namespace tevo::test
