// The register set a snapshot is written with. The output directives set PC
// and SP; the register-setting symbols read after the final pass override them.
#pragma once
#include <cstdint>

namespace tevo {

struct TSnapRegs {
  uint16_t PC = 0, SP = 0;
  uint8_t A = 0, F = 0;
  uint16_t BC = 0, DE = 0, HL = 0, IX = 0, IY = 0;
  uint16_t AltAF = 0, AltBC = 0, AltDE = 0, AltHL = 0;
  uint8_t I = 0, R = 0;
  uint8_t IFF1 = 0, IFF2 = 0, IM = 0;
  uint16_t MEMPTR = 0;
  int32_t P1FFD = -1, P7FFD = -1, PDFFD = -1;  // -1: not set
  bool bOnlyUse128KSNAVector = false;
};

class IDriverSymbols;

// Present flag and value of one register-setting symbol.
struct TRegSetting {
  bool bPresent = false;
  int32_t Value = 0;
};
constexpr int kRegSettingCount = 37;

// The register-setting symbols (Tevo_PC, Tevo_SP, ... and their other
// spellings) of one run.
class TRegisterSettings {
 public:
  // Run start: no setting present, the machine's default stack pointer.
  void BeginRun(TSnapRegs& regs, int32_t model);
  // After the final pass: reads the settings, applies them over the register
  // set, and sets the interrupt flip-flops and the 128K SNA vector flag.
  void ReadAfterFinalPass(TSnapRegs& regs, IDriverSymbols& symbols);

 private:
  TRegSetting settings_[kRegSettingCount];
};

}  // namespace tevo
