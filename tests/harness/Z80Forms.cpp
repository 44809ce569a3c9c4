// The Z80 / Z80N form table and its expansion into concrete forms.
#include "harness/Z80Forms.h"

#include <cstring>
#include <map>
#include <string_view>

#include "harness/GnuAs.h"

namespace tevo::test {

namespace {

using S = TZ80FormSet;
// Short names for the last column of kRows. The emulator control codes have none and spell out
// S::fsDebug.
constexpr S D = S::fsDocumented;
constexpr S X = S::fsExtended;
constexpr S N = S::fsNext;

// Placeholder values. {x} is the index-register family; {xh} and {xh2} are
// halves of that same family, so "LD {xh},{xh2}" never mixes IX with IY.
struct TPlaceholder {
  // The text between the braces, matched exactly. The plus sign in "+d" is part of the name, and
  // its values carry their own sign, so "({x}{+d})" can give "(IX)" as well as "(IX-1)".
  std::string_view Name;
  // Must not be empty, since ExpandRow() reads the first value before it compares any index with
  // the size. The views refer to string literals, so they stay valid for the whole program.
  std::vector<std::string_view> Values;
};

// The length of each list multiplies the number of forms: "{alu1} {n}" has 5 * 7 = 35. Two names
// with equal lists, such as r and r2, vary independently, so "LD {r},{r2}" covers all 49 pairs,
// while "ADD {x},{x}" has one name and gives just the IX and IY forms.
const std::vector<TPlaceholder>& Placeholders() {
  // Built on the first call and const afterwards, so the pointers that FindPlaceholder() returns
  // into it stay valid.
  static const std::vector<TPlaceholder> table = {
      {"x", {"IX", "IY"}},
      {"xh", {"H", "L"}},
      {"xh2", {"H", "L"}},
      {"r", {"A", "B", "C", "D", "E", "H", "L"}},
      {"r2", {"A", "B", "C", "D", "E", "H", "L"}},
      {"q", {"A", "B", "C", "D", "E"}},  // the registers that combine with index halves
      {"rr", {"BC", "DE", "HL", "SP"}},
      {"qq", {"BC", "DE", "HL", "AF"}},
      {"nx", {"HL", "DE", "BC"}},
      {"n", {"0", "1", "0x7F", "0x80", "0xFF", "-1", "-128"}},
      {"nn", {"0", "1", "0x1234", "0x7FFF", "0xFFFF", "-1", "-32768"}},
      {"a", {"0", "0x1234", "0xFFFF"}},
      {"+d", {"", "+0", "+1", "+127", "-1", "-128"}},
      {"b", {"0", "1", "2", "3", "4", "5", "6", "7"}},
      {"cc", {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"}},
      {"jc", {"NZ", "Z", "NC", "C"}},
      {"e", {"$", "$+2", "$+129", "$-126", "$+0x50"}},
      {"port", {"0", "0x7F", "0xFE", "0xFF"}},
      {"rst", {"0x00", "0x08", "0x10", "0x18", "0x20", "0x28", "0x30", "0x38"}},
      {"im", {"0", "1", "2"}},
      {"rot", {"RLC", "RRC", "RL", "RR", "SLA", "SRA", "SRL"}},
      {"rs", {"RES", "SET"}},
      {"alu1", {"SUB", "AND", "XOR", "OR", "CP"}},   // operand alone
      {"alu2", {"ADD", "ADC", "SBC"}},               // A, and the operand
      {"bs", {"BSLA", "BSRA", "BSRL", "BSRF", "BRLC"}},
  };
  return table;
}

// clang-format off
const std::vector<TZ80FormRow> kRows = {
  // Instructions without operands.
  {"NOP", nullptr, nullptr, D},  {"RLCA", nullptr, nullptr, D}, {"RRCA", nullptr, nullptr, D},
  {"RLA", nullptr, nullptr, D},  {"RRA", nullptr, nullptr, D},  {"DAA", nullptr, nullptr, D},
  {"CPL", nullptr, nullptr, D},  {"SCF", nullptr, nullptr, D},  {"CCF", nullptr, nullptr, D},
  {"HALT", nullptr, nullptr, D}, {"EXX", nullptr, nullptr, D},  {"DI", nullptr, nullptr, D},
  {"EI", nullptr, nullptr, D},   {"NEG", nullptr, nullptr, D},  {"RETN", nullptr, nullptr, D},
  {"RETI", nullptr, nullptr, D}, {"RRD", nullptr, nullptr, D},  {"RLD", nullptr, nullptr, D},
  {"LDI", nullptr, nullptr, D},  {"CPI", nullptr, nullptr, D},  {"INI", nullptr, nullptr, D},
  {"OUTI", nullptr, nullptr, D}, {"LDD", nullptr, nullptr, D},  {"CPD", nullptr, nullptr, D},
  {"IND", nullptr, nullptr, D},  {"OUTD", nullptr, nullptr, D}, {"LDIR", nullptr, nullptr, D},
  {"CPIR", nullptr, nullptr, D}, {"INIR", nullptr, nullptr, D}, {"OTIR", nullptr, nullptr, D},
  {"LDDR", nullptr, nullptr, D}, {"CPDR", nullptr, nullptr, D}, {"INDR", nullptr, nullptr, D},
  {"OTDR", nullptr, nullptr, D},
  {"nop", nullptr, nullptr, D},  {"ldir", nullptr, nullptr, D},

  // Eight-bit arithmetic and logic.
  {"{alu1} {r}", nullptr, nullptr, D},
  {"{alu1} (HL)", nullptr, nullptr, D},
  {"{alu1} ({x}{+d})", nullptr, nullptr, D},
  {"{alu1} {n}", nullptr, nullptr, D},
  {"{alu2} A,{r}", nullptr, nullptr, D},
  {"{alu2} A,(HL)", nullptr, nullptr, D},
  {"{alu2} A,({x}{+d})", nullptr, nullptr, D},
  {"{alu2} A,{n}", nullptr, nullptr, D},
  {"{alu1} {x}{xh}", nullptr, nullptr, X},
  {"{alu2} A,{x}{xh}", nullptr, nullptr, X},
  {"{alu1} A,{r}", "{alu1} {r}", nullptr, X},
  {"{alu1} A,(HL)", "{alu1} (HL)", nullptr, X},
  {"{alu1} A,(IX+5)", "{alu1} (IX+5)", nullptr, X},
  {"{alu1} A,{n}", "{alu1} {n}", nullptr, X},
  {"{alu1} A,{x}{xh}", "{alu1} {x}{xh}", nullptr, X},
  {"{alu2} {r}", "{alu2} A,{r}", nullptr, X},
  {"{alu2} (HL)", "{alu2} A,(HL)", nullptr, X},
  {"{alu2} (IY-3)", "{alu2} A,(IY-3)", nullptr, X},
  {"{alu2} {n}", "{alu2} A,{n}", nullptr, X},
  {"{alu2} {x}{xh}", "{alu2} A,{x}{xh}", nullptr, X},
  {"EOR {r}", "XOR {r}", nullptr, D},
  {"EOR (HL)", "XOR (HL)", nullptr, D},
  {"EOR (IX+7)", "XOR (IX+7)", nullptr, D},
  {"EOR {n}", "XOR {n}", nullptr, D},
  {"EOR A,B", "XOR B", nullptr, X},
  {"add a,b", nullptr, nullptr, D},
  {"cp (iy+0x10)", nullptr, nullptr, D},

  // Sixteen-bit arithmetic.
  {"ADD HL,{rr}", nullptr, nullptr, D},
  {"ADD {x},BC", nullptr, nullptr, D},
  {"ADD {x},DE", nullptr, nullptr, D},
  {"ADD {x},{x}", nullptr, nullptr, D},
  {"ADD {x},SP", nullptr, nullptr, D},
  {"ADC HL,{rr}", nullptr, nullptr, D},
  {"SBC HL,{rr}", nullptr, nullptr, D},

  // INC and DEC.
  {"INC {r}", nullptr, nullptr, D},  {"DEC {r}", nullptr, nullptr, D},
  {"INC (HL)", nullptr, nullptr, D}, {"DEC (HL)", nullptr, nullptr, D},
  {"INC ({x}{+d})", nullptr, nullptr, D}, {"DEC ({x}{+d})", nullptr, nullptr, D},
  {"INC {rr}", nullptr, nullptr, D}, {"DEC {rr}", nullptr, nullptr, D},
  {"INC {x}", nullptr, nullptr, D},  {"DEC {x}", nullptr, nullptr, D},
  {"INC {x}{xh}", nullptr, nullptr, X}, {"DEC {x}{xh}", nullptr, nullptr, X},

  // Rotations, shifts and bit operations.
  {"{rot} {r}", nullptr, nullptr, D},
  {"{rot} (HL)", nullptr, nullptr, D},
  {"{rot} ({x}{+d})", nullptr, nullptr, D},
  {"{rot} ({x}{+d}),{r}", nullptr, nullptr, X},
  {"SLL {r}", nullptr, nullptr, X},
  {"SLL (HL)", nullptr, nullptr, X},
  {"SLL ({x}{+d})", nullptr, nullptr, X},
  {"SLL ({x}{+d}),{r}", nullptr, nullptr, X},
  {"SLI {r}", "SLL {r}", nullptr, X},
  {"SLI (IX+1)", "SLL (IX+1)", nullptr, X},
  {"SL1 {r}", "SLL {r}", nullptr, X},
  {"SL1 (HL)", "SLL (HL)", nullptr, X},
  {"BIT {b},{r}", nullptr, nullptr, D},
  {"BIT {b},(HL)", nullptr, nullptr, D},
  {"BIT {b},({x}{+d})", nullptr, nullptr, D},
  {"{rs} {b},{r}", nullptr, nullptr, D},
  {"{rs} {b},(HL)", nullptr, nullptr, D},
  {"{rs} {b},({x}{+d})", nullptr, nullptr, D},
  {"{rs} {b},({x}{+d}),{r}", nullptr, nullptr, X},

  // Jumps, calls and returns.
  {"JP {a}", nullptr, nullptr, D},
  {"JP {cc},{a}", nullptr, nullptr, D},
  {"JP (HL)", nullptr, nullptr, D},
  {"JP ({x})", nullptr, nullptr, D},
  {"JP HL", "JP (HL)", nullptr, X},
  {"JP {x}", "JP ({x})", nullptr, X},
  {"JP NV,0x1234", "JP PO,0x1234", nullptr, X},
  {"JP V,0x1234", "JP PE,0x1234", nullptr, X},
  {"CALL NV,0x4321", "CALL PO,0x4321", nullptr, X},
  {"CALL V,0x4321", "CALL PE,0x4321", nullptr, X},
  {"RET NV", "RET PO", nullptr, X},
  {"RET V", "RET PE", nullptr, X},
  {"JP {cc} 0x1234", "JP {cc},0x1234", nullptr, X},
  {"CALL {cc} 0x1234", "CALL {cc},0x1234", nullptr, X},
  {"JR {jc} $+10", "JR {jc},$+10", nullptr, X},
  {"CALL {a}", nullptr, nullptr, D},
  {"CALL {cc},{a}", nullptr, nullptr, D},
  {"RET", nullptr, nullptr, D},
  {"RET {cc}", nullptr, nullptr, D},
  {"RST {rst}", nullptr, nullptr, D},
  {"RST 56", "RST 0x38", nullptr, D},
  {"JR {e}", nullptr, nullptr, D},
  {"JR {jc},{e}", nullptr, nullptr, D},
  {"DJNZ {e}", nullptr, nullptr, D},
  {"jr nz,$+5", nullptr, nullptr, D},
  {"djnz $", nullptr, nullptr, D},

  // Exchange, interrupt mode, stack.
  {"EX AF,AF'", nullptr, nullptr, D},
  {"ex af,af'", nullptr, nullptr, D},
  {"EX DE,HL", nullptr, nullptr, D},
  {"EX (SP),HL", nullptr, nullptr, D},
  {"EX (SP),{x}", nullptr, nullptr, D},
  {"IM {im}", nullptr, nullptr, D},
  {"PUSH {qq}", nullptr, nullptr, D},
  {"PUSH {x}", nullptr, nullptr, D},
  {"POP {qq}", nullptr, nullptr, D},
  {"POP {x}", nullptr, nullptr, D},
  {"PUSH AF,BC,DE", "PUSH AF\nPUSH BC\nPUSH DE", "F5 C5 D5", X},
  {"POP HL,IX,IY", "POP HL\nPOP IX\nPOP IY", "E1 DD E1 FD E1", X},

  // Input and output.
  {"IN A,({port})", nullptr, nullptr, D},
  {"IN {r},(C)", nullptr, nullptr, D},
  {"OUT ({port}),A", nullptr, nullptr, D},
  {"OUT (C),{r}", nullptr, nullptr, D},
  {"IN F,(C)", nullptr, nullptr, X},
  {"OUT (C),0", nullptr, nullptr, X},
  {"OUT (C),F", "OUT (C),0", "ED 71", X},
  {"IN {r},(BC)", "IN {r},(C)", nullptr, X},
  {"OUT (BC),{r}", "OUT (C),{r}", nullptr, X},
  {"IN F,(BC)", "IN F,(C)", nullptr, X},
  {"OUT (BC),0", "OUT (C),0", nullptr, X},

  // Loads.
  {"LD {r},{r2}", nullptr, nullptr, D},
  {"LD {r},(HL)", nullptr, nullptr, D},
  {"LD {r},({x}{+d})", nullptr, nullptr, D},
  {"LD {r},{n}", nullptr, nullptr, D},
  {"LD A,I", nullptr, nullptr, D},
  {"LD A,R", nullptr, nullptr, D},
  {"LD I,A", nullptr, nullptr, D},
  {"LD R,A", nullptr, nullptr, D},
  {"LD A,(BC)", nullptr, nullptr, D},
  {"LD A,(DE)", nullptr, nullptr, D},
  {"LD A,({a})", nullptr, nullptr, D},
  {"LD (BC),A", nullptr, nullptr, D},
  {"LD (DE),A", nullptr, nullptr, D},
  {"LD ({a}),A", nullptr, nullptr, D},
  {"LD (HL),{r}", nullptr, nullptr, D},
  {"LD ({x}{+d}),{r}", nullptr, nullptr, D},
  {"LD (HL),{n}", nullptr, nullptr, D},
  {"LD ({x}{+d}),{n}", nullptr, nullptr, D},
  {"LD {rr},{nn}", nullptr, nullptr, D},
  {"LD {x},{nn}", nullptr, nullptr, D},
  {"LD {rr},({a})", nullptr, nullptr, D},
  {"LD {x},({a})", nullptr, nullptr, D},
  {"LD ({a}),{rr}", nullptr, nullptr, D},
  {"LD ({a}),{x}", nullptr, nullptr, D},
  {"LD SP,HL", nullptr, nullptr, D},
  {"LD SP,{x}", nullptr, nullptr, D},
  {"LD A,(IX-2+1)", "LD A,(IX-3)", nullptr, D},
  {"LD A,(IY+2*3)", "LD A,(IY+6)", nullptr, D},
  {"ld a,(ix+5)", nullptr, nullptr, D},
  {"ld (hl),0x55", nullptr, nullptr, D},
  {"LD I,I", "", "ED 77", X},
  {"LD R,R", "", "ED 7F", X},
  {"LD {q},{x}{xh}", nullptr, nullptr, X},
  {"LD {x}{xh},{q}", nullptr, nullptr, X},
  {"LD {x}{xh},{x}{xh2}", nullptr, nullptr, X},
  {"LD {x}{xh},{n}", nullptr, nullptr, X},
  {"LD A,HX", "LD A,IXH", nullptr, X},
  {"LD A,XH", "LD A,IXH", nullptr, X},
  {"LD A,LX", "LD A,IXL", nullptr, X},
  {"LD A,XL", "LD A,IXL", nullptr, X},
  {"LD A,HY", "LD A,IYH", nullptr, X},
  {"LD A,YH", "LD A,IYH", nullptr, X},
  {"LD A,LY", "LD A,IYL", nullptr, X},
  {"LD A,YL", "LD A,IYL", nullptr, X},
  {"LD HX,LX", "LD IXH,IXL", nullptr, X},
  {"LD YL,0x12", "LD IYL,0x12", nullptr, X},
  {"INC XL", "INC IXL", nullptr, X},
  {"CP YH", "CP IYH", nullptr, X},
  {"ld a,ixh", nullptr, nullptr, X},
  {"LD A,(HL+0)", "LD A,(HL)", nullptr, X},
  {"LD A,(HL-0)", "LD A,(HL)", nullptr, X},
  {"LD B,(HL+0)", "LD B,(HL)", nullptr, X},
  {"LD (HL+0),C", "LD (HL),C", nullptr, X},
  {"LD A,(DE+0)", "LD A,(DE)", nullptr, X},
  {"LD (BC+0),A", "LD (BC),A", nullptr, X},

  // Load pseudo-instructions: two real loads each.
  {"LD BC,DE", "LD B,D\nLD C,E", "42 4B", X},
  {"LD BC,HL", "LD B,H\nLD C,L", "44 4D", X},
  {"LD DE,BC", "LD D,B\nLD E,C", "50 59", X},
  {"LD DE,HL", "LD D,H\nLD E,L", "54 5D", X},
  {"LD HL,BC", "LD H,B\nLD L,C", "60 69", X},
  {"LD HL,DE", "LD H,D\nLD L,E", "62 6B", X},
  {"LD BC,IX", "LD B,IXH\nLD C,IXL", "DD 44 DD 4D", X},
  {"LD DE,IX", "LD D,IXH\nLD E,IXL", "DD 54 DD 5D", X},
  {"LD BC,IY", "LD B,IYH\nLD C,IYL", "FD 44 FD 4D", X},
  {"LD DE,IY", "LD D,IYH\nLD E,IYL", "FD 54 FD 5D", X},
  {"LD IX,BC", "LD IXH,B\nLD IXL,C", "DD 60 DD 69", X},
  {"LD IX,DE", "LD IXH,D\nLD IXL,E", "DD 62 DD 6B", X},
  {"LD IY,BC", "LD IYH,B\nLD IYL,C", "FD 60 FD 69", X},
  {"LD IY,DE", "LD IYH,D\nLD IYL,E", "FD 62 FD 6B", X},
  {"LD BC,(IX+5)", "LD C,(IX+5)\nLD B,(IX+6)", "DD 4E 05 DD 46 06", X},
  {"LD DE,(IX+126)", "LD E,(IX+126)\nLD D,(IX+127)", "DD 5E 7E DD 56 7F", X},
  {"LD HL,(IY-128)", "LD L,(IY-128)\nLD H,(IY-127)", "FD 6E 80 FD 66 81", X},
  {"LD HL,(IX)", "LD L,(IX+0)\nLD H,(IX+1)", "DD 6E 00 DD 66 01", X},
  {"LD (IX+5),BC", "LD (IX+5),C\nLD (IX+6),B", "DD 71 05 DD 70 06", X},
  {"LD (IX+0),DE", "LD (IX+0),E\nLD (IX+1),D", "DD 73 00 DD 72 01", X},
  {"LD (IY-1),HL", "LD (IY-1),L\nLD (IY+0),H", "FD 75 FF FD 74 00", X},
  {"LD (IY+126),BC", "LD (IY+126),C\nLD (IY+127),B", "FD 71 7E FD 70 7F", X},

  // Chained loads, and the merge of two byte loads into one pair load.
  {"LD A,1, B,C", "LD A,1\nLD B,C", "3E 01 41", X},
  {"LD B,1,C,2", "LD BC,0x0102", "01 02 01", X},
  {"LD C,2,B,1", "LD BC,0x0102", "01 02 01", X},
  {"LD B,1,D,2", "LD B,1\nLD D,2", "06 01 16 02", X},
  {"LD E,1,D,2", "LD DE,0x0201", "11 01 02", X},
  {"LD H,0x12,L,0x34", "LD HL,0x1234", "21 34 12", X},
  {"LD IXH,1,IXL,2", "LD IX,0x0102", "DD 21 02 01", X},
  {"LD IYL,0xFF,IYH,0", "LD IY,0x00FF", "FD 21 FF 00", X},
  {"LD D,1,E,2,A,3", "LD DE,0x0102\nLD A,3", "11 02 01 3E 03", X},
  {"LD B,1,C,2,D,3", "LD BC,0x0102\nLD D,3", "01 02 01 16 03", X},
  {"LD A,(HL),(IX+1),A", "LD A,(HL)\nLD (IX+1),A", "7E DD 77 01", X},

  // LM: load several registers from one value.
  {"LM A,B,C,0x123456", "LD BC,0x3456\nLD A,0x12", "01 56 34 3E 12", X},
  {"LM HL,0x1234", "LD HL,0x1234", "21 34 12", X},
  {"LM B,C,D,E,0x11223344", "LD BC,0x1122\nLD DE,0x3344", "01 22 11 11 44 33", X},
  {"LM A,SP,0x123456", "LD A,0x12\nLD SP,0x3456", "3E 12 31 56 34", X},
  {"LM L,H,0x1234", "LD HL,0x3412", "21 12 34", X},
  {"LM E,A,0x0102", "LD E,1\nLD A,2", "1E 01 3E 02", X},

  // Z80N.
  {"SWAPNIB", nullptr, nullptr, N},  {"LDIX", nullptr, nullptr, N},
  {"LDWS", nullptr, nullptr, N},     {"LDIRX", nullptr, nullptr, N},
  {"LDDX", nullptr, nullptr, N},     {"LDDRX", nullptr, nullptr, N},
  {"LDPIRX", nullptr, nullptr, N},   {"OUTINB", nullptr, nullptr, N},
  {"PIXELDN", nullptr, nullptr, N},  {"PIXELAD", nullptr, nullptr, N},
  {"SETAE", nullptr, nullptr, N},
  {"LDIRSCALE", "", "ED B6", N},
  {"MIRROR A", "MIRROR", nullptr, N},
  {"MUL D,E", nullptr, nullptr, N},
  {"MUL E,D", "MUL D,E", nullptr, N},
  {"MUL", "MUL D,E", nullptr, N},
  {"TEST {n}", nullptr, nullptr, N},
  {"{bs} DE,B", nullptr, nullptr, N},
  {"{bs}", "{bs} DE,B", nullptr, N},
  {"NEXTREG {port},{n}", nullptr, nullptr, N},
  {"NEXTREG {port},A", nullptr, nullptr, N},
  {"ADD {nx},A", nullptr, nullptr, N},
  {"ADD {nx},{nn}", nullptr, nullptr, N},
  {"PUSH {nn}", nullptr, nullptr, N},
  {"PUSH AF,0x1234", "PUSH AF\nPUSH 0x1234", "F5 ED 8A 12 34", N},
  {"JP (C)", nullptr, nullptr, N},
  {"swapnib", nullptr, nullptr, N},
  {"nextreg 0x15,2", nullptr, nullptr, N},

  // Emulator control codes (only with zoDebug set).
  {"DBGBREAK", "", "DD 01", S::fsDebug},
  {"DBGEXIT", "", "DD 00", S::fsDebug},
};
// clang-format on

const TPlaceholder* FindPlaceholder(std::string_view name) {
  for (const TPlaceholder& p : Placeholders())
    if (p.Name == name) return &p;
  // An unknown name is not an error here: ExpandRow() gives it no value and its braces stay in the
  // text.
  return nullptr;
}

// The placeholder names used in `text`, in order of first appearance.
void CollectNames(std::string_view text, std::vector<std::string>& names) {
  // Names are added to what the vector already holds. ExpandRow() uses this to scan both spellings
  // of a row into one list.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') continue;
    size_t close = text.find('}', i);
    // A brace that is never closed ends the scan, as no later name can be closed either.
    if (close == std::string_view::npos) return;
    std::string name(text.substr(i + 1, close - i - 1));
    bool known = false;
    // A repeated name is kept once, so it takes the same value everywhere in a form, in the tevo
    // and the GNU spelling alike.
    for (const std::string& n : names) known = known || n == name;
    if (!known) names.push_back(name);
    // Continue after the closing brace; the loop's own increment steps over it.
    i = close;
  }
}

// Replaces placeholders in one pass, without scanning the inserted values again. With r=A, x=IX
// and +d=-1, "LD {r},({x}{+d})" becomes "LD A,(IX-1)".
std::string Substitute(std::string_view text, const std::map<std::string, std::string>& values) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t close = text[i] == '{' ? text.find('}', i) : std::string_view::npos;
    // True for an ordinary character and for a brace without a partner; both are copied as they
    // are.
    if (close == std::string_view::npos) {
      out += text[i];
      continue;
    }
    auto it = values.find(std::string(text.substr(i + 1, close - i - 1)));
    // A name without a value is copied together with its braces, so it shows up in the form's
    // text.
    out += it != values.end() ? it->second : std::string(text.substr(i, close - i + 1));
    i = close;
  }
  return out;
}

// Appends one form for each combination of placeholder values, counting through them like an
// odometer. "BIT {b},{r}" gives 8 * 7 = 56 forms, from "BIT 0,A" to "BIT 7,L"; a row without
// placeholders gives one.
void ExpandRow(const TZ80FormRow& row, size_t index, std::vector<TZ80Form>& out) {
  // A null Gnu means that both spellings are the same. An empty string is different: it stays
  // empty, and ExpectedBytesFromGnuAs() then takes the row's bytes, as for "LD I,I".
  std::string gnuText = row.Gnu ? row.Gnu : row.Tevo;
  std::vector<std::string> names;
  // The tevo text goes first, so its placeholders set the order of the forms; names found just in
  // the GNU text follow and vary faster.
  CollectNames(row.Tevo, names);
  CollectNames(gnuText, names);
  std::vector<const TPlaceholder*> lists;
  // Runs parallel to names, with null for a name that is not in the table.
  for (const std::string& n : names) lists.push_back(FindPlaceholder(n));

  // One index into Values per name, all starting at 0, so the first form takes the first value of
  // each list.
  std::vector<size_t> pick(names.size(), 0);
  for (;;) {
    std::map<std::string, std::string> values;
    for (size_t k = 0; k < names.size(); ++k)
      if (lists[k]) values[names[k]] = std::string(lists[k]->Values[pick[k]]);
    TZ80Form f;
    f.Tevo = Substitute(row.Tevo, values);
    f.Gnu = Substitute(gnuText, values);
    // The bytes are not passed through Substitute(), so all forms of a row share them. A row with
    // placeholders can therefore give bytes only if they hold for each combination.
    f.Bytes = row.Bytes ? HexToBytes(row.Bytes) : "";
    f.Set = row.Set;
    // Leads from a form back to its row in Z80FormRows().
    f.Row = index;
    out.push_back(std::move(f));
    // Next combination, the last placeholder varying fastest.
    size_t k = names.size();
    // For "{alu2} A,{r}" the indexes 0,6 are "ADD A,L". The step to 7 passes the end of r, so r
    // returns to 0 and the carry moves alu2 to 1, which gives "ADC A,A" next.
    while (k > 0) {
      --k;
      // A name without a list acts as if it had one value: it passes the carry straight on to the
      // name before it.
      if (lists[k] && ++pick[k] < lists[k]->Values.size()) break;
      pick[k] = 0;
      // The first name has wrapped too, so every combination is done. Without this return the
      // indexes would all be 0 again and the outer loop would start over.
      if (k == 0) return;
    }
    // With no names the carry loop never runs, so a plain row has to end here after its single
    // form.
    if (names.empty()) return;
  }
}

}  // namespace

// TZ80Form::Row is an index into this vector. kRows is filled during static initialisation, so
// call this and Z80Forms() after that, not from another file's static initialiser.
const std::vector<TZ80FormRow>& Z80FormRows() { return kRows; }

// Expands the table on the first call and returns the same vector ever after.
// ExpectedBytesFromGnuAs() relies on that, as its results hold pointers to these forms.
const std::vector<TZ80Form>& Z80Forms() {
  static const std::vector<TZ80Form> forms = [] {
    std::vector<TZ80Form> out;
    // Forms keep the order of the rows, and those of one row stand next to each other.
    for (size_t i = 0; i < kRows.size(); ++i) ExpandRow(kRows[i], i, out);
    return out;
  }();
  return forms;
}

// Reads pairs of hex digits in either case: "DD 7e" gives the bytes 0xDD and 0x7E. Spaces are
// skipped wherever they stand, and any other character ends the reading without an error, keeping
// the bytes read so far.
std::string HexToBytes(const std::string& hex) {
  std::string out;
  int digits = 0, value = 0;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c == ' ') continue;
    else break;
    value = value * 16 + v;
    // The second digit completes a byte: "3E" is 3 * 16 + 14 = 62. Both counters then return to 0
    // for the next pair.
    if (++digits == 2) {
      out += static_cast<char>(value);
      digits = value = 0;
    }
  }
  // A single digit left over is dropped: "F5 C" gives just 0xF5.
  return out;
}

// Writes upper-case pairs with one space between them, a form that HexToBytes() reads back to the
// same bytes.
std::string BytesToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // The loop variable has to be unsigned: as a signed char 0xDD would be negative, and c >> 4
  // would index before the start of kDigits.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Gives one result per form, in the order of Z80Forms(). It gathers the GNU spellings, assembles
// them together, and then hands each result back to its form; forms without a spelling take their
// bytes from the table.
std::vector<TZ80Expected> ExpectedBytesFromGnuAs() {
  const std::vector<TZ80Form>& forms = Z80Forms();
  std::vector<std::string> entries;
  // Maps a form to its place in entries, with SIZE_MAX for a form that has none. If the second of
  // three forms has no GNU spelling, this holds 0, SIZE_MAX, 1.
  std::vector<size_t> entryOf(forms.size(), SIZE_MAX);
  for (size_t i = 0; i < forms.size(); ++i) {
    if (forms[i].Gnu.empty()) continue;
    // Taken before the push_back, when the size is still the index the new entry will get.
    entryOf[i] = entries.size();
    entries.push_back(forms[i].Gnu);
  }
  // One call covers all the entries, and the code below counts on one result per entry in the same
  // order. A spelling of several lines, such as "PUSH AF\nPUSH BC\nPUSH DE", is still one entry.
  std::vector<TGnuAsLine> gnu = AssembleLinesWithGnuAs(entries);
  std::vector<TZ80Expected> out(forms.size());
  for (size_t i = 0; i < forms.size(); ++i) {
    TZ80Expected& e = out[i];
    e.Form = &forms[i];
    if (entryOf[i] == SIZE_MAX) {
      // A row with neither a spelling nor bytes has nothing to compare with, so it is reported as
      // a failure with its own message instead of as an empty expectation.
      e.Ok = !forms[i].Bytes.empty();
      e.Bytes = forms[i].Bytes;
      if (!e.Ok) e.Error = "the table gives neither a GNU spelling nor bytes";
      continue;
    }
    // When a form has both a GNU spelling and table bytes, the assembler's result is returned; the
    // table bytes stay available through e.Form->Bytes for the caller to compare.
    const TGnuAsLine& g = gnu[entryOf[i]];
    e.Ok = g.Ok;
    e.Bytes = g.Bytes;
    e.Error = g.Error;
  }
  return out;
}

}  // namespace tevo::test
