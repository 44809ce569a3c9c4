// The keyword spellings and the table's build, registration and lookup.
// The spelling list follows the enumeration row by row; the two mask lists
// name the spellings that are not reserved in assembler statements only.
#include "lexer/Tokens.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace tevo {

namespace {

// A row pairs one token with up to three spellings. Rows that give fewer leave the remaining slots
// null through aggregate initialisation, so a row written with {} has no spelling at all and
// registers nothing. A token that needs a fourth spelling needs a larger array here; the loop in
// Build follows the array size by itself.
struct TSpelling {
  TToken Token;
  // Slot 0 is the one TokenSpelling reports, so the order inside a row matters for output: tLOOP
  // reads back as "LOOP" even where the source said "DUP". For lookup the slots are equal.
  const char* Names[3];  // unused slots are null
};

// Every keyword with its spellings, in enumeration order. tAFPRIME and
// tHASHDEFINE are made by the scanner; tNil is the answer of a failed lookup.
constexpr TSpelling kSpellings[] = {
    {tA, {"A"}},
    {tABS, {"ABS"}},
    {tACOS, {"ACOS"}},
    {tADC, {"ADC"}},
    {tADD, {"ADD"}},
    {tAF, {"AF"}},
    {tAFPRIME, {}},
    {tALIAS, {"ALIAS"}},
    {tALIGN, {"ALIGN"}},
    {tAND, {"AND"}},
    {tASIN, {"ASIN"}},
    {tATAN, {"ATAN"}},
    {tB, {"B"}},
    {tBC, {"BC"}},
    {tBEGIN, {"BEGIN"}},
    {tBIT, {"BIT"}},
    {tokBITMAP, {"BITMAP"}},
    {tBRLC, {"BRLC"}},
    {tBSLA, {"BSLA"}},
    {tBSRA, {"BSRA"}},
    {tBSRF, {"BSRF"}},
    {tBSRL, {"BSRL"}},
    {tC, {"C"}},
    {tCALL, {"CALL"}},
    {tCASE, {"CASE"}},
    {tCCF, {"CCF"}},
    {tCCR, {"CCR"}},
    {tCHR, {"CHR"}},
    {tCOS, {"COS"}},
    {tCP, {"CP"}},
    {tCPD, {"CPD"}},
    {tCPDR, {"CPDR"}},
    {tCPI, {"CPI"}},
    {tCPIR, {"CPIR"}},
    {tCPL, {"CPL"}},
    {tD, {"D"}},
    {tDAA, {"DAA"}},
    {tDB, {"DB"}},
    {tDBGBREAK, {"DBGBREAK"}},
    {tDBGEXIT, {"DBGEXIT"}},
    {tDBL, {"DBL"}},
    {tDBLL, {"DBLL"}},
    {tDBLW, {"DBLW"}},
    {tDBTB, {"DBTB"}},
    {tDBX, {"DBX"}},
    {tDBXO, {"DBXO"}},
    {tDBXTB, {"DBXTB"}},
    {tDE, {"DE"}},
    {tDEC, {"DEC"}},
    {tDEF, {"DEF", "DEFINED"}},
    {tDEFAULT, {"DEFAULT"}},
    {tDEFB, {"DEFB"}},
    {tDEFL, {"DEFL"}},
    {tDEFLBE, {"DEFLBE"}},
    {tDEFM, {"DEFM"}},
    {tDEFS, {"DEFS"}},
    {tDEFV, {"DEFV"}},
    {tDEFW, {"DEFW"}},
    {tDEFWBE, {"DEFWBE"}},
    {tDF, {"DF", "DEFF"}},
    {tDG, {"DG", "DEFG"}},
    {tDH, {"DH"}},
    {tDI, {"DI"}},
    {tDISP, {"DISP"}},
    {tDISPTO, {"DISPTO"}},
    {tDJNZ, {"DJNZ"}},
    {tDL, {"DL"}},
    {tDS, {"DS"}},
    {tDW, {"DW"}},
    {tE, {"E"}},
    {tEI, {"EI"}},
    {tELIF, {"ELIF"}},
    {tELSE, {"ELSE"}},
    {tELSEIF, {"ELSEIF"}},
    {tEMULATE_SPECTRUM, {"EMULATE_SPECTRUM", "TEVOEMULATE"}},
    {tENABLED, {"ENABLED"}},
    {tEND, {"END"}},
    {tENDCASE, {"ENDCASE"}},
    {tENDIF, {"ENDIF"}},
    {tENDSWITCH, {"ENDSWITCH"}},
    {tENT, {"ENT"}},
    {tEOR, {"EOR"}},
    {tEQU, {"EQU"}},
    {tEX, {"EX"}},
    {tEXP, {"EXP"}},
    {tEXPORT_SYM, {"EXPORT_SYM"}},
    {tEXTENDED, {"EXTENDED"}},
    {tEXX, {"EXX"}},
    {tF, {"F"}},
    {tFEND, {"FEND"}},
    {tFLT, {"FLT"}},
    {tFOR, {"FOR"}},
    {tFRAC, {"FRAC"}},
    {tFUNCTION, {"FUNCTION"}},
    {tH, {"H"}},
    {tHALT, {"HALT"}},
    {tHASHDEFINE, {}},
    {tHIGH, {"HIGH"}},
    {tHL, {"HL"}},
    {tI, {"I"}},
    {tIF, {"IF"}},
    {tIM, {"IM"}},
    {tIMPORT_BIN, {"IMPORT_BIN"}},
    {tIMPORT_COMPARISON, {"IMPORT_COMPARISON"}},
    {tIMPORT_CPM, {"IMPORT_CPM"}},
    {tIMPORT_HEX, {"IMPORT_HEX"}},
    {tIN, {"IN"}},
    {tINC, {"INC"}},
    {tINCLUDE, {"INCLUDE"}},
    {tIND, {"IND"}},
    {tINDR, {"INDR"}},
    {tINI, {"INI"}},
    {tINIR, {"INIR"}},
    {tINT, {"INT"}},
    {tINV, {"INV"}},
    {tINVBITMAP, {"INVBITMAP"}},
    {tIX, {"IX"}},
    {tIXH, {"IXH", "HX", "XH"}},
    {tIXL, {"IXL", "LX", "XL"}},
    {tIY, {"IY"}},
    {tIYH, {"IYH", "HY", "YH"}},
    {tIYL, {"IYL", "LY", "YL"}},
    {tJP, {"JP"}},
    {tJR, {"JR"}},
    {tL, {"L"}},
    {tLABEL, {"LABEL"}},
    {tLD, {"LD"}},
    {tLDD, {"LDD"}},
    {tLDDR, {"LDDR"}},
    {tLDDRX, {"LDDRX"}},
    {tLDDX, {"LDDX"}},
    {tLDI, {"LDI"}},
    {tLDIR, {"LDIR"}},
    {tLDIRSCALE, {"LDIRSCALE"}},
    {tLDIRX, {"LDIRX"}},
    {tLDIX, {"LDIX"}},
    {tLDPIRX, {"LDPIRX"}},
    {tLDWS, {"LDWS"}},
    {tLEND, {"LEND", "ENDL", "EDUP"}},
    {tLENGTH, {"LENGTH"}},
    {tLM, {"LM"}},
    {tLN, {"LN"}},
    {tLOCAL, {"LOCAL"}},
    {tLOG, {"LOG"}},
    {tLOOP, {"LOOP", "DUP"}},
    {tLOW, {"LOW"}},
    {tLOWERCASE, {"LOWERCASE"}},
    {tM, {"M"}},
    {tMACRO, {"MACRO"}},
    {tMALIGN, {"MALIGN"}},
    {tMALIGNED, {"MALIGNED", "MALIGNEND"}},
    {tMEM_CODE, {"MEM_CODE"}},
    {tMEM_RO, {"MEM_RO"}},
    {tMEM_ROM, {"MEM_ROM"}},
    {tMEM_SMC, {"MEM_SMC"}},
    {tMEM_VAR, {"MEM_VAR"}},
    {tMEM_VOID, {"MEM_VOID"}},
    {tMEM_WO, {"MEM_WO"}},
    {tMEND, {"MEND", "ENDM", "ENDMACRO"}},
    {tMIRROR, {"MIRROR"}},
    {tMOD, {"MOD"}},
    {tMORSE, {"MORSE"}},
    {tMUL, {"MUL"}},
    {tMULTIPASS, {"MULTIPASS"}},
    {tNC, {"NC"}},
    {tNEG, {"NEG"}},
    {tNEXT, {"NEXT"}},
    {tNEXTREG, {"NEXTREG"}},
    {tNOFLOW, {"NOFLOW"}},
    {tNOP, {"NOP"}},
    {tNOT, {"NOT"}},
    {tNV, {"NV"}},
    {tNZ, {"NZ"}},
    {tNil, {}},
    {tOPT, {"OPT"}},
    {tOPTIONBOOL, {"OPTIONBOOL"}},
    {tOPTIONFLOAT, {"OPTIONFLOAT"}},
    {tOPTIONINT, {"OPTIONINT"}},
    {tOPTIONLIST, {"OPTIONLIST"}},
    {tOPTIONSIZE, {"OPTIONSIZE"}},
    {tOR, {"OR"}},
    {tORD, {"ORD"}},
    {tORG, {"ORG"}},
    {tOTDR, {"OTDR"}},
    {tOTIR, {"OTIR"}},
    {tOUT, {"OUT"}},
    {tOUTD, {"OUTD"}},
    {tOUTI, {"OUTI"}},
    {tOUTINB, {"OUTINB"}},
    {tOUTPUT_BIN, {"OUTPUT_BIN"}},
    {tOUTPUT_C, {"OUTPUT_C"}},
    {tOUTPUT_CON, {"OUTPUT_CON"}},
    {tOUTPUT_CON_BLOCK, {"OUTPUT_CON_BLOCK"}},
    {tOUTPUT_CON_DATA, {"OUTPUT_CON_DATA"}},
    {tOUTPUT_CON_PALETTE, {"OUTPUT_CON_PALETTE"}},
    {tOUTPUT_CON_SCREEN, {"OUTPUT_CON_SCREEN"}},
    {tOUTPUT_CPM, {"OUTPUT_CPM"}},
    {tOUTPUT_DB, {"OUTPUT_DB"}},
    {tOUTPUT_DH, {"OUTPUT_DH"}},
    {tOUTPUT_HEX, {"OUTPUT_HEX"}},
    {tOUTPUT_INTEL, {"OUTPUT_INTEL"}},
    {tOUTPUT_LIST, {"OUTPUT_LIST"}},
    {tOUTPUT_NEX, {"OUTPUT_NEX"}},
    {tOUTPUT_NEX_DATA, {"OUTPUT_NEX_DATA"}},
    {tOUTPUT_NEX_PALETTE, {"OUTPUT_NEX_PALETTE"}},
    {tOUTPUT_NEX_SCREEN, {"OUTPUT_NEX_SCREEN"}},
    {tOUTPUT_QUELLIX, {"OUTPUT_QUELLIX"}},
    {tOUTPUT_SNA, {"OUTPUT_SNA"}},
    {tOUTPUT_SREC, {"OUTPUT_SREC", "OUTPUT_MOTOROLA"}},
    {tOUTPUT_SZX, {"OUTPUT_SZX"}},
    {tOUTPUT_TAP, {"OUTPUT_TAP"}},
    {tOUTPUT_TAP_AUTO, {"OUTPUT_TAP_AUTO"}},
    {tOUTPUT_TAP_BLOCK, {"OUTPUT_TAP_BLOCK"}},
    {tOUTPUT_TEXT, {"OUTPUT_TEXT"}},
    {tOUTPUT_TZX, {"OUTPUT_TZX"}},
    {tOUTPUT_TZX_AUTO, {"OUTPUT_TZX_AUTO"}},
    {tOUTPUT_TZX_BLOCK, {"OUTPUT_TZX_BLOCK"}},
    {tOUTPUT_UNIT, {"OUTPUT_UNIT"}},
    {tOUTPUT_Z80, {"OUTPUT_Z80"}},
    {tP, {"P"}},
    {tPE, {"PE"}},
    {tPEND, {"PEND", "ENDP"}},
    {tPIXELAD, {"PIXELAD"}},
    {tPIXELDN, {"PIXELDN"}},
    {tPO, {"PO"}},
    {tPOP, {"POP"}},
    {tPRINT, {"PRINT"}},
    {tPRINTHEX, {"PRINTHEX"}},
    {tPROC, {"PROC"}},
    {tPROFILE, {"PROFILE"}},
    {tPUSH, {"PUSH"}},
    {tR, {"R"}},
    {tREPEAT, {"REPEAT"}},
    {tREPT, {"REPT"}},
    {tRES, {"RES"}},
    {tRET, {"RET"}},
    {tRETI, {"RETI"}},
    {tRETN, {"RETN"}},
    {tRETP, {"RETP"}},
    {tRETURN, {"RETURN"}},
    {tRL, {"RL"}},
    {tRLA, {"RLA"}},
    {tRLC, {"RLC"}},
    {tRLCA, {"RLCA"}},
    {tRLD, {"RLD"}},
    {tROMAN, {"ROMAN"}},
    {tROUND, {"ROUND"}},
    {tRR, {"RR"}},
    {tRRA, {"RRA"}},
    {tRRC, {"RRC"}},
    {tRRCA, {"RRCA"}},
    {tRRD, {"RRD"}},
    {tRST, {"RST"}},
    {tSBC, {"SBC"}},
    {tSCF, {"SCF"}},
    {tSEGMENT, {"SEGMENT"}},
    {tSEND, {"SEND"}},
    {tSET, {"SET"}},
    {tSETAE, {"SETAE"}},
    {tSETPREFIX, {"SETPREFIX"}},
    {tSETRADIX, {"SETRADIX"}},
    {tSHL, {"SHL"}},
    {tSHR, {"SHR"}},
    {tSIN, {"SIN"}},
    {tSLA, {"SLA"}},
    {tSLI, {"SLI"}},
    {tSP, {"SP"}},
    {tSQRT, {"SQRT"}},
    {tSRA, {"SRA"}},
    {tSRL, {"SRL"}},
    {tSTATIC, {"STATIC"}},
    {tSTEP, {"STEP"}},
    {tSTRICT, {"STRICT"}},
    {tSTRUCT, {"STRUCT"}},
    {tSUB, {"SUB"}},
    {tSUM_MEM, {"SUM_MEM"}},
    {tSWAPNIB, {"SWAPNIB"}},
    {tSWITCH, {"SWITCH"}},
    {tTAN, {"TAN"}},
    {tTEST, {"TEST"}},
    {tTHEN, {"THEN"}},
    {tTITLECASE, {"TITLECASE"}},
    {tTO, {"TO"}},
    {tTOHEX, {"TOHEX"}},
    {tTOSTR, {"TOSTR"}},
    {tUNTIL, {"UNTIL"}},
    {tUPPERCASE, {"UPPERCASE"}},
    {tV, {"V"}},
    {tVAR, {"VAR"}},
    {tVARIABLE, {"VARIABLE"}},
    {tWEND, {"WEND", "ENDW"}},
    {tWHILE, {"WHILE"}},
    {tWORD, {"WORD"}},
    {tXOR, {"XOR"}},
    {tXOR_MEM, {"XOR_MEM"}},
    {tZ, {"Z"}},
    {tTEVOPASS, {"TEVOPASS"}},
    {tTEVOOUTPUTPASS, {"TEVOOUTPUTPASS"}},
    {tTEVOASSERT, {"TEVOASSERT"}},
    {tTEVOCOMPRESS, {"TEVOCOMPRESS"}},
    {tTEVOCOPYFILE, {"TEVOCOPYFILE"}},
    {tTEVODATABREAKPOINT, {"TEVODATABREAKPOINT"}},
    {tTEVODATAFOLLOWS, {"TEVODATAFOLLOWS"}},
    {tTEVODELETEFILE, {"TEVODELETEFILE"}},
    {tTEVODISPLAYADDR, {"TEVODISPLAYADDR"}},
    {tTEVOEMUCMD, {"TEVOEMUCMD"}},
    {tTEVOEMUOPT, {"TEVOEMUOPT"}},
    {tTEVOERROR, {"TEVOERROR"}},
    {tTEVOERRORHEX, {"TEVOERRORHEX"}},
    {tTEVOFONT, {"TEVOFONT"}},
    {tTEVOGETFILELENGTH, {"TEVOGETFILELENGTH"}},
    {tTEVOINVOKE, {"TEVOINVOKE"}},
    {tTEVOKEYADDR, {"TEVOKEYADDR"}},
    {tTEVOKEYBIT, {"TEVOKEYBIT"}},
    {tTEVOKEYMASK, {"TEVOKEYMASK"}},
    {tTEVOMARKUNUSED, {"TEVOMARKUNUSED"}},
    {tTEVOMARKUSED, {"TEVOMARKUSED"}},
    {tTEVOMMU, {"TEVOMMU"}},
    {tTEVOMOVEFILE, {"TEVOMOVEFILE"}},
    {tTEVOOVERRIDE, {"TEVOOVERRIDE"}},
    {tTEVOPAGE, {"TEVOPAGE"}},
    {tTEVOPALETTE, {"TEVOPALETTE"}},
    {tTEVOPRINT, {"TEVOPRINT"}},
    {tTEVOPRINTHEX, {"TEVOPRINTHEX"}},
    {tTEVOPRINTROMAN, {"TEVOPRINTROMAN"}},
    {tTEVORAND, {"TEVORAND"}},
    {tTEVOROM, {"TEVOROM"}},
    {tTEVOSLEEP, {"TEVOSLEEP"}},
    {tTEVOSPRITES, {"TEVOSPRITES"}},
    {tTEVOSYNTAXHIGHLIGHT, {"TEVOSYNTAXHIGHLIGHT"}},
    {tTEVOOPTION, {"TEVOOPTION"}},
    {tTEVOTIMERSTART, {"TEVOTIMERSTART"}},
    {tTEVOTIMERSTOP, {"TEVOTIMERSTOP"}},
    {tTEVO_MEM, {"TEVOMEM"}},
    {tZPOP, {"ZPOP"}},
    {tZPUSH, {"ZPUSH"}},
    {tZXATTRADDR, {"ZXATTRADDR"}},
    {tZXPIXELADDR, {"ZXPIXELADDR"}},
    {tZXNEXTMAP, {"ZXNEXTMAP"}},
    {tOUTPUT_MAP, {"OUTPUT_MAP"}},
    {tSLL, {"SLL"}},
    {tSL1, {"SL1"}},
    {tOUTPUT_SLD, {"OUTPUT_SLD"}},
};
// This catches a token added to the enumeration without a row here, or the reverse, but only by
// count: two swapped rows pass. Lookup survives a swap because Build and TokenSpelling go by the
// Token field and not by the row's position.
static_assert(sizeof kSpellings / sizeof kSpellings[0] == kTokenCount);

// Reserved in assembler statements and in function blocks.
constexpr const char* kMask3[] = {
    "ABS", "ACOS", "AND", "ASIN", "ATAN", "CASE", "CHR", "COS",
    "DEFINED", "ELIF", "ELSE", "ELSEIF", "ENABLED", "END", "EOR", "EXP",
    "FLT", "FOR", "FRAC", "HIGH", "IF", "INT", "INV", "INVBITMAP",
    "LENGTH", "LN", "LOG", "LOW", "LOWERCASE", "MOD", "MORSE", "NEXT",
    "NOT", "OR", "OUTPUT_NEX_DATA", "REPEAT", "ROMAN", "ROUND", "SIN", "SQRT",
    "STEP", "SWITCH", "TAN", "TITLECASE", "TO", "TOHEX", "TOSTR", "UNTIL",
    "UPPERCASE", "WHILE", "XOR", "TEVOGETFILELENGTH", "TEVOKEYADDR", "TEVOKEYBIT", "TEVOKEYMASK", "TEVOMMU",
    "TEVOPAGE", "TEVOPRINT", "TEVOPRINTHEX", "TEVORAND", "TEVOROM", "ZXATTRADDR", "ZXPIXELADDR", "TEVOPASS",
    "TEVOOUTPUTPASS",
};
// The count guards against a dropped or doubled line, not against a misspelling. A name here that
// matches no spelling in kSpellings has no effect, and the word it was meant for stays reserved in
// assembler statements only.
static_assert(sizeof kMask3 / sizeof kMask3[0] == 65);

// Reserved only in function blocks.
constexpr const char* kMask2[] = {
    "BEGIN", "FUNCTION", "PRINT", "PRINTHEX", "RETURN", "STATIC", "THEN", "VAR",
};
// These words stay free as identifiers in assembler statements: a lookup there passes mask 1, and
// 2 & 1 is 0, so FindHashed passes over the entry.
static_assert(sizeof kMask2 / sizeof kMask2[0] == 8);

// The mask of every spelling in the two lists, looked up by name (built once
// per process: a table is built at every run start).
uint8_t MaskOf(const char* name) {
  // The mask belongs to the spelling, not to the token: DEFINED is in the second list and DEF is
  // in neither, so both give tDEF but only DEFINED is reserved in function blocks. The keys are
  // views of string literals, which live as long as the program, so the map needs no copies.
  // Initialisation of a local static runs once, even with several threads.
  static const std::unordered_map<std::string_view, uint8_t> kMasks = [] {
    std::unordered_map<std::string_view, uint8_t> m;
    for (const char* n : kMask2) m.emplace(n, kMaskFunction);
    // Assignment, unlike emplace, overwrites: a name put in both lists would end up with kMaskBoth
    // whatever mask 2 entry came before it.
    for (const char* n : kMask3) m[n] = kMaskBoth;
    return m;
  }();
  // The search builds a string_view from the pointer, which reads up to the terminating zero, so
  // name must not be null. Build tests each slot before it asks.
  const auto it = kMasks.find(name);
  // A spelling in neither list is an assembler word, so a new keyword needs a line in the mask
  // lists only when function blocks must know it.
  return it == kMasks.end() ? kMaskAssembler : it->second;
}

// Works on ASCII letters alone and ignores the locale; digits and underscores pass unchanged, so
// "SL1" and "MEM_RO" keep theirs. The distance between the cases is 32: 'a' is 97 and 'A' is 65.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

// The constructor relies on this too, since the index arrays have no initialisers of their own.
// Heads and entries must be emptied together, because a head left behind would index into an empty
// vector. Afterwards a lookup finds nothing and stops at the cleared bit table. Entry pointers
// handed out earlier are invalid from here on.
void TKeywordTable::Release() {
  entries_.clear();
  entries_.shrink_to_fit();
  probes_.clear();
  probes_.shrink_to_fit();
  for (auto& b : buckets_) b = -1;
  for (auto& b : fine_) b = -1;
  // FindHashed tests these bits before it reads a chain head, so they must be cleared along with
  // fine_.
  for (auto& w : fineUsed_) w = 0;
  allHead_ = -1;
}

// Starting with Release makes a repeated call give the same table again. Words added through
// Register since the last build are lost and have to be registered anew.
void TKeywordTable::Build() {
  Release();
  // The list holds 361 spellings, each stored in two forms, which makes 722 entries. Room for 800
  // means neither vector moves its contents during the build. Registering beyond that capacity
  // later can reallocate entries_ and invalidate pointers returned by Find.
  entries_.reserve(2 * 400);
  probes_.reserve(2 * 400);
  // Mask 1 first, then mask 3, then mask 2.
  for (uint8_t pass : {kMaskAssembler, kMaskBoth, kMaskFunction}) {
    // The whole list is walked once for each mask. A spelling has exactly one mask, so it is
    // registered in just one of the three passes. Insert puts new entries at the front of their
    // chains, so those of the last pass are met first.
    for (const TSpelling& s : kSpellings) {
      for (const char* name : s.Names) {
        // The null test has to come first: MaskOf and Register both make a string_view of the
        // name.
        if (name && MaskOf(name) == pass) Register(name, s.Token, pass);
      }
    }
  }
}

// Lookup compares exact characters, so only the two pure forms are reserved: for "LD" the entries
// are "LD" and "ld", while "Ld" finds neither and remains an ordinary identifier.
void TKeywordTable::Register(std::string_view spelling, TToken value, uint8_t mask) {
  std::string upper(spelling), lower(spelling);
  for (auto& c : upper) c = Upper(c);
  for (auto& c : lower) c = Lower(c);
  for (std::string* form : {&upper, &lower}) {
    // The first registration wins: a later one for the same form is dropped without notice, even
    // if it carries another token. Find matches on overlapping masks, so a word held under mask 1
    // blocks a new mask 3 entry but not a mask 2 entry, which becomes a second entry beside it.
    // For a spelling without letters both forms are equal, and this test drops the second.
    if (Find(*form, mask)) continue;  // registered once
    Insert(std::move(*form), value, mask);
  }
}

// Adds one entry to three linked lists at once: its bucket, its fine chain and the list of all
// entries. Links are positions in entries_, not pointers, so they stay right when the vector
// grows. There is no check for duplicates here; Register makes it beforehand.
void TKeywordTable::Insert(std::string form, TToken value, uint8_t mask) {
  TTokenEntry e;
  e.Len = static_cast<int32_t>(form.size());
  // Must be taken before form is moved into the entry below. It has to be the same hash the
  // scanner computes, or FindHashed would search the wrong chain.
  uint32_t h = NameHash(form);
  e.CRC = static_cast<int32_t>(h);
  e.Value = value;
  e.TokenMask = mask;
  e.Name = std::move(form);
  // The position the entry is about to get. probes_ and entries_ each receive one element per
  // call, so this one index is valid for both, which FindHashed depends on.
  int32_t index = static_cast<int32_t>(entries_.size());
  // The old head becomes the successor here and the new index becomes the head further down;
  // storing the head first would link the entry to itself.
  e.ListNext = buckets_[h & 0xFF];
  e.AllTokensNext = allHead_;
  // The low 12 bits of the hash choose the fine chain and the low 8 the bucket. With low bits
  // 0xA37, which is 2615, the entry goes into bucket 0x37 (55) and fine chain 2615.
  const uint32_t fine = h & (kFineBuckets - 1);
  probes_.push_back(TProbe{e.CRC, fine_[fine], e.Len, e.TokenMask});
  entries_.push_back(std::move(e));
  buckets_[h & 0xFF] = index;
  fine_[fine] = index;
  // Without this bit FindHashed would report the word as unknown without looking at the chain.
  // Chain 2615 has its bit in word 40 (2615 / 64) at position 55 (2615 % 64).
  fineUsed_[fine / 64] |= uint64_t{1} << (fine % 64);
  allHead_ = index;
}

// Searches the rows instead of indexing by ordinal, so the cost grows with the list; it suits
// messages better than a path run for every item. The result points to a literal, needs no freeing
// and stays valid after the table is released.
const char* TokenSpelling(TToken t) {
  for (const TSpelling& s : kSpellings)
    if (s.Token == t) return s.Names[0] ? s.Names[0] : "";
  // Reached only for a value that has no row, such as a number cast to TToken from outside the
  // enumeration.
  return "";
}

// Each token has one answer, since a case label may appear only once. A word with two roles is
// therefore listed under one of them: AND, OR and XOR are also Z80 instructions but are reported
// as operators.
const char* ReservedWordKind(TToken t) {
  switch (t) {
    case tA: case tB: case tD: case tE: case tH: case tL: case tI: case tR: case tF:
    case tAF: case tAFPRIME: case tBC: case tDE: case tHL: case tSP:
    case tIX: case tIY: case tIXH: case tIXL: case tIYH: case tIYL:
      return "a register";
    // C is both the register and the carry condition, as in LD A,C and JP C, and the token alone
    // does not tell which was meant, so the text names both.
    case tC: return "a register and a condition";
    case tNZ: case tZ: case tNC: case tPO: case tPE: case tP: case tM: case tNV: case tV:
      return "a condition";
    case tAND: case tOR: case tXOR: case tEOR: case tNOT: case tMOD: case tSHL: case tSHR: case tINV:
      return "an operator";
    case tABS: case tACOS: case tASIN: case tATAN: case tCOS: case tSIN: case tTAN: case tEXP:
    case tLN: case tLOG: case tSQRT: case tINT: case tFRAC: case tROUND: case tHIGH: case tLOW:
    case tCHR: case tORD: case tLENGTH: case tLOWERCASE: case tUPPERCASE: case tTITLECASE:
    case tTOHEX: case tTOSTR: case tROMAN: case tMORSE: case tFLT:
    case tTEVORAND: case tTEVOROM: case tTEVOPAGE: case tTEVOMMU: case tTEVO_MEM: case tSUM_MEM:
    case tXOR_MEM: case tZXATTRADDR: case tZXPIXELADDR: case tTEVOKEYADDR: case tTEVOKEYBIT:
    case tTEVOKEYMASK: case tTEVOGETFILELENGTH: case tTEVOPASS: case tTEVOOUTPUTPASS: case tZPOP:
    case tENABLED:
      return "a function";
    case tADC: case tADD: case tBIT: case tBRLC: case tBSLA: case tBSRA: case tBSRF: case tBSRL:
    case tCALL: case tCCF: case tCP: case tCPD: case tCPDR: case tCPI: case tCPIR: case tCPL:
    case tDAA: case tDEC: case tDI: case tDJNZ: case tEI: case tEX: case tEXX: case tHALT:
    case tIM: case tIN: case tINC: case tIND: case tINDR: case tINI: case tINIR: case tJP:
    case tJR: case tLD: case tLDD: case tLDDR: case tLDDRX: case tLDDX: case tLDI: case tLDIR:
    case tLDIRSCALE: case tLDIRX: case tLDIX: case tLDPIRX: case tLDWS: case tMIRROR: case tNEG:
    case tNEXTREG: case tNOP: case tOTDR: case tOTIR: case tOUT: case tOUTD: case tOUTI:
    case tOUTINB: case tPIXELAD: case tPIXELDN: case tPOP: case tPUSH: case tRES: case tRET:
    case tRETI: case tRETN: case tRL: case tRLA: case tRLC: case tRLCA: case tRLD: case tRR:
    case tRRA: case tRRC: case tRRCA: case tRRD: case tRST: case tSBC: case tSCF: case tSET:
    case tSETAE: case tSLA: case tSLI: case tSLL: case tSL1: case tSRA: case tSRL: case tSUB:
    case tSWAPNIB: case tTEST: case tMUL: case tLM:
      return "an instruction";
    // Whatever is not listed above ends here, tNil included, so the answer does not prove that t
    // is a keyword. A new token for an instruction or function needs its own case, or messages
    // will call it a directive.
    default:
      return "a directive";
  }
}

}  // namespace tevo
