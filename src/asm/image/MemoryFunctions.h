// What the expression functions SUM_MEM, XOR_MEM, TEVOPAGE, TEVOMMU and
// TEVOROM need from the memory image and the machine model. The evaluator
// sees only this interface.
#pragma once
#include <cstdint>

namespace tevo {

class IMemoryFunctions {
 public:
  virtual ~IMemoryFunctions() = default;
  // Sum (wrapping in 32 bits) of the n bytes at logical addresses a .. a+n-1;
  // 0 when a+n-1 < a.
  virtual int32_t SumMem(int32_t a, int32_t n) const = 0;
  // XOR (8 bits) of the same bytes.
  virtual int32_t XorMem(int32_t a, int32_t n) const = 0;
  // Entry n (0..7) of the bank base table; 0 for any other n.
  virtual int32_t TevoPage(int32_t n) const = 0;
  // Logical address of Next 8K page n, or the discard cell for n >= 224.
  // Reports "Not supported for this machine" (without skipping the
  // statement) unless the model is the Next, and still yields the value.
  virtual int32_t TevoMmu(int32_t n) = 0;
  // Address of ROM area n of the image: 0..4, 5 or -2, 6 or -1; else 0.
  virtual int32_t TevoRom(int32_t n) const = 0;
};

}  // namespace tevo
