// A compression request for the block tests: the range, the start address,
// the work area and the options, as the compressing directive would set them.
#pragma once
#include <cstdint>

#include "asm/compression/Compression.h"
#include "driver/Hooks.h"

namespace tevo::test {

inline TCompressRequest CompressRequest(int32_t start, int32_t end, int32_t exec, int32_t work, int32_t options = 0) {
  TCompressRequest r;
  r.bRequested = true;
  r.Param[cpStart] = start;
  r.Param[cpEnd] = end;
  r.Param[cpExec] = exec;
  r.Param[cpWork] = work;
  r.Param[cpOptions] = options;
  return r;
}

}  // namespace tevo::test
