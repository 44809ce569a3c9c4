// The register-setting symbols: looked up under their spellings after the
// final pass, then applied over the register set the directives left, so a
// single register overrides its half of a pair.
#include "output/snapshot/SnapRegs.h"

#include <cctype>
#include <string>

#include "driver/Hooks.h"

namespace tevo {

namespace {

// Register-setting entries, by index into the settings table.
enum : int {
  // These values only index the settings array, so their order is free, but there must be exactly
  // kRegSettingCount of them: rPDFFD, the last, is 36 and the count is 37. A new entry needs the
  // count raised and a row in the lookup table.
  rPC, rSP, rAF, rBC, rDE, rHL, rIX, rIY, rF, rI, rR, rAltAF, rAltBC, rAltDE, rAltHL,
  rA, rB, rC, rD, rE, rH, rL, rAltA, rAltB, rAltC, rAltD, rAltE, rAltH, rAltL, rAltF,
  rMEMPTR, rA32, rIM, rIE, rP1FFD, rP7FFD, rPDFFD
};

// Pairs the bare register name, to which the prefixes are added, with its slot in the settings
// array.
struct TRegName {
  const char* Name;
  int Index;
};

// The order in which the register symbols are looked up.
constexpr TRegName kRegLookupOrder[] = {
    {"PC", rPC},       {"SP", rSP},       {"AF", rAF},       {"BC", rBC},
    {"DE", rDE},       {"HL", rHL},       {"IX", rIX},       {"IY", rIY},
    {"AltAF", rAltAF}, {"AltBC", rAltBC}, {"AltDE", rAltDE}, {"AltHL", rAltHL},
    {"A", rA},         {"B", rB},         {"C", rC},         {"D", rD},
    {"E", rE},         {"H", rH},         {"L", rL},         {"F", rF},
    {"I", rI},         {"R", rR},         {"AltA", rAltA},   {"AltB", rAltB},
    {"AltC", rAltC},   {"AltD", rAltD},   {"AltE", rAltE},   {"AltH", rAltH},
    {"AltL", rAltL},   {"AltF", rAltF},   {"A32", rA32},     {"MEMPTR", rMEMPTR},
    {"IM", rIM},       {"IE", rIE},       {"P1FFD", rP1FFD}, {"P7FFD", rP7FFD},
    {"PDFFD", rPDFFD},
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Fills in only the settings whose symbol is found. A slot without a symbol keeps its old content,
// so the array must have been cleared by BeginRun first.
void ReadRegisterSymbols(IDriverSymbols& symbols, TRegSetting* settings) {
  for (const auto& r : kRegLookupOrder) {
    const std::string name = r.Name;
    // The first spelling that yields an integer wins and the rest are not tried. Lowercase forms
    // lower the register name too: AltAF is looked up as tevoaltaf and tevo_altaf.
    const std::string spellings[] = {
        "Tevo_" + name, "Tevo" + name,         "TEVO_" + name,       "TEVO" + name,
        Lower("tevo" + name), Lower("tevo_" + name), "TevoEmulate_" + name, "TevoEmulate" + name};
    for (const auto& s : spellings) {
      int32_t v = 0;
      if (symbols.FindInteger(s, v)) {
        settings[r.Index].bPresent = true;
        settings[r.Index].Value = v;
        break;
      }
    }
  }
}

// Values are cut to the register's width without an error: -1 becomes $FFFF here and $FF in Lo8.
uint16_t Lo16(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF); }
uint8_t Lo8(int32_t v) { return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFF); }
// Replaces one half and keeps the other: with the pair $1234 and the value $56, SetHi gives $5634
// and SetLo gives $1256.
uint16_t SetHi(uint16_t pair, int32_t v) { return static_cast<uint16_t>((pair & 0x00FF) | (Lo8(v) << 8)); }
uint16_t SetLo(uint16_t pair, int32_t v) { return static_cast<uint16_t>((pair & 0xFF00) | Lo8(v)); }

// Later writes win, so a single register overrides its half of a pair.
void ApplyRegisterSettings(const TRegSetting* s, TSnapRegs& g) {
  auto has = [&](int i) { return s[i].bPresent; };
  auto val = [&](int i) { return s[i].Value; };
  if (has(rPC)) g.PC = Lo16(val(rPC));
  if (has(rSP)) g.SP = Lo16(val(rSP));
  if (has(rDE)) g.DE = Lo16(val(rDE));
  if (has(rHL)) g.HL = Lo16(val(rHL));
  if (has(rIX)) g.IX = Lo16(val(rIX));
  if (has(rIY)) g.IY = Lo16(val(rIY));
  if (has(rAltAF)) g.AltAF = Lo16(val(rAltAF));
  if (has(rAltBC)) g.AltBC = Lo16(val(rAltBC));
  if (has(rAltDE)) g.AltDE = Lo16(val(rAltDE));
  if (has(rAltHL)) g.AltHL = Lo16(val(rAltHL));
  if (has(rMEMPTR)) g.MEMPTR = Lo16(val(rMEMPTR));
  // A and F are separate fields, so the pair is split here. This has to precede the single A and F
  // below: AF = $1234 with A = $56 ends as A = $56, F = $34.
  if (has(rAF)) {
    g.A = Lo8(val(rAF) >> 8);
    g.F = Lo8(val(rAF));
  }
  if (has(rBC)) g.BC = Lo16(val(rBC));
  if (has(rF)) g.F = Lo8(val(rF));
  if (has(rI)) g.I = Lo8(val(rI));
  if (has(rR)) g.R = Lo8(val(rR));
  if (has(rA)) g.A = Lo8(val(rA));
  // From here single registers patch pairs that are already final. A half whose symbol is absent
  // keeps what the pair symbol or the directives gave it.
  if (has(rB)) g.BC = SetHi(g.BC, val(rB));
  if (has(rC)) g.BC = SetLo(g.BC, val(rC));
  if (has(rD)) g.DE = SetHi(g.DE, val(rD));
  if (has(rE)) g.DE = SetLo(g.DE, val(rE));
  if (has(rH)) g.HL = SetHi(g.HL, val(rH));
  if (has(rL)) g.HL = SetLo(g.HL, val(rL));
  if (has(rAltF)) g.AltAF = SetLo(g.AltAF, val(rAltF));
  if (has(rAltA)) g.AltAF = SetHi(g.AltAF, val(rAltA));
  if (has(rAltB)) g.AltBC = SetHi(g.AltBC, val(rAltB));
  if (has(rAltC)) g.AltBC = SetLo(g.AltBC, val(rAltC));
  if (has(rAltD)) g.AltDE = SetHi(g.AltDE, val(rAltD));
  if (has(rAltE)) g.AltDE = SetLo(g.AltDE, val(rAltE));
  if (has(rAltH)) g.AltHL = SetHi(g.AltHL, val(rAltH));
  if (has(rAltL)) g.AltHL = SetLo(g.AltHL, val(rAltL));
  if (has(rIM)) g.IM = Lo8(val(rIM));
  // Unlike the registers, the ports are assigned even when no symbol exists, so a value from
  // before does not survive. They stay 32 bits wide to leave room for -1 as the unset mark.
  g.P1FFD = has(rP1FFD) ? val(rP1FFD) : -1;
  g.P7FFD = has(rP7FFD) ? val(rP7FFD) : -1;
  g.PDFFD = has(rPDFFD) ? val(rPDFFD) : -1;
}

// A model not listed here keeps the stack pointer it came with.
void DefaultStackPointer(TSnapRegs& g, int32_t model) {
  switch (model) {
    case 0: case 1: g.SP = 0xFF40; break;
    case 2: case 3: g.SP = 0xFF46; break;
    case 4: case 5: g.SP = 0xFF3E; break;
    case 6: case 7: g.SP = 0xFF3C; break;
    default: break;
  }
}

}  // namespace

// Must run before the directives set SP, since it overwrites that register for the listed models.
// The other registers are left as they are.
void TRegisterSettings::BeginRun(TSnapRegs& regs, int32_t model) {
  for (auto& r : settings_) r = TRegSetting{};
  DefaultStackPointer(regs, model);
}

// The settings are applied before the flip-flops are derived, because those depend on the final
// PC.
void TRegisterSettings::ReadAfterFinalPass(TSnapRegs& regs, IDriverSymbols& symbols) {
  ReadRegisterSymbols(symbols, settings_);
  ApplyRegisterSettings(settings_, regs);
  regs.bOnlyUse128KSNAVector = symbols.IsTruthy("bOnlyUse128KSNAVector");
  // Without an IE setting, interrupts are on exactly when PC is not 0. With one, its value
  // decides: PC = $8000 and IE = 0 leaves both flip-flops at 0.
  regs.IFF1 = regs.IFF2 = regs.PC != 0 ? 1 : 0;
  if (settings_[rIE].bPresent) regs.IFF1 = regs.IFF2 = settings_[rIE].Value != 0 ? 1 : 0;
}

}  // namespace tevo
