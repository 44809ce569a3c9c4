// The SNA snapshots, ZX Spectrum and Amstrad CPC: the byte builders and the
// choice of layout by machine model. The keyword and writer register in SNA.cpp.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "output/snapshot/Snapshots.h"

namespace tevo {

// The ZX Spectrum SNA. The start address goes on the stack (48K always, 128K
// unless the SNA-vector choice is set); when the two stack bytes would not
// both lie in the memory dump ($4000-$FFFF) a 128K file leaves the stack
// alone (its start address is in the extension), and a 48K file, which has
// nowhere else to keep it, cannot be built: false, with the reason in error
// (the writer reports it and the run ends with exit code 1).
bool ZXSNABytes(const TSnapshotInput& in, bool b128K, std::string& bytes, std::string& error);
std::string CPCSNABytes(const TSnapshotInput& in);

// Layout of a ZX or CPC SNA snapshot, chosen by the machine model.
enum TSnaLayout : uint8_t { snaCPC, snaZX48, snaZX128 };
// The layout for a machine model; none for a model without SNA files.
std::optional<TSnaLayout> SnaLayout(int32_t model);

}  // namespace tevo
