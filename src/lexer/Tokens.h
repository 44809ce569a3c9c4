// The keyword enumeration and the keyword table: every reserved word of the
// source language, looked up by the name hash in 256 chained buckets under a
// keyword mask (bit 0 assembler statements, bit 1 function-language blocks).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Hooks.h"
#include "lexer/LexPos.h"

namespace tevo {

// Ordinals matter: they are positions in this list, starting at 0.
enum TToken : uint16_t {
  tA, tABS, tACOS, tADC, tADD, tAF, tAFPRIME, tALIAS,  // 0
  tALIGN, tAND, tASIN, tATAN, tB, tBC, tBEGIN, tBIT,  // 8
  tokBITMAP, tBRLC, tBSLA, tBSRA, tBSRF, tBSRL, tC, tCALL,  // 16
  tCASE, tCCF, tCCR, tCHR, tCOS, tCP, tCPD, tCPDR,  // 24
  tCPI, tCPIR, tCPL, tD, tDAA, tDB, tDBGBREAK, tDBGEXIT,  // 32
  tDBL, tDBLL, tDBLW, tDBTB, tDBX, tDBXO, tDBXTB, tDE,  // 40
  tDEC, tDEF, tDEFAULT, tDEFB, tDEFL, tDEFLBE, tDEFM, tDEFS,  // 48
  tDEFV, tDEFW, tDEFWBE, tDF, tDG, tDH, tDI, tDISP,  // 56
  tDISPTO, tDJNZ, tDL, tDS, tDW, tE, tEI, tELIF,  // 64
  tELSE, tELSEIF, tEMULATE_SPECTRUM, tENABLED, tEND, tENDCASE, tENDIF, tENDSWITCH,  // 72
  tENT, tEOR, tEQU, tEX, tEXP, tEXPORT_SYM, tEXTENDED, tEXX,  // 80
  tF, tFEND, tFLT, tFOR, tFRAC, tFUNCTION, tH, tHALT,  // 88
  tHASHDEFINE, tHIGH, tHL, tI, tIF, tIM, tIMPORT_BIN, tIMPORT_COMPARISON,  // 96
  tIMPORT_CPM, tIMPORT_HEX, tIN, tINC, tINCLUDE, tIND, tINDR, tINI,  // 104
  tINIR, tINT, tINV, tINVBITMAP, tIX, tIXH, tIXL, tIY,  // 112
  tIYH, tIYL, tJP, tJR, tL, tLABEL, tLD, tLDD,  // 120
  tLDDR, tLDDRX, tLDDX, tLDI, tLDIR, tLDIRSCALE, tLDIRX, tLDIX,  // 128
  tLDPIRX, tLDWS, tLEND, tLENGTH, tLM, tLN, tLOCAL, tLOG,  // 136
  tLOOP, tLOW, tLOWERCASE, tM, tMACRO, tMALIGN, tMALIGNED, tMEM_CODE,  // 144
  tMEM_RO, tMEM_ROM, tMEM_SMC, tMEM_VAR, tMEM_VOID, tMEM_WO, tMEND, tMIRROR,  // 152
  tMOD, tMORSE, tMUL, tMULTIPASS, tNC, tNEG, tNEXT, tNEXTREG,  // 160
  tNOFLOW, tNOP, tNOT, tNV, tNZ, tNil, tOPT, tOPTIONBOOL,  // 168
  tOPTIONFLOAT, tOPTIONINT, tOPTIONLIST, tOPTIONSIZE, tOR, tORD, tORG, tOTDR,  // 176
  tOTIR, tOUT, tOUTD, tOUTI, tOUTINB, tOUTPUT_BIN, tOUTPUT_C, tOUTPUT_CON,  // 184
  tOUTPUT_CON_BLOCK, tOUTPUT_CON_DATA, tOUTPUT_CON_PALETTE, tOUTPUT_CON_SCREEN, tOUTPUT_CPM, tOUTPUT_DB, tOUTPUT_DH, tOUTPUT_HEX,  // 192
  tOUTPUT_INTEL, tOUTPUT_LIST, tOUTPUT_NEX, tOUTPUT_NEX_DATA, tOUTPUT_NEX_PALETTE, tOUTPUT_NEX_SCREEN, tOUTPUT_QUELLIX, tOUTPUT_SNA,  // 200
  tOUTPUT_SREC, tOUTPUT_SZX, tOUTPUT_TAP, tOUTPUT_TAP_AUTO, tOUTPUT_TAP_BLOCK, tOUTPUT_TEXT, tOUTPUT_TZX, tOUTPUT_TZX_AUTO,  // 208
  tOUTPUT_TZX_BLOCK, tOUTPUT_UNIT, tOUTPUT_Z80, tP, tPE, tPEND, tPIXELAD, tPIXELDN,  // 216
  tPO, tPOP, tPRINT, tPRINTHEX, tPROC, tPROFILE, tPUSH, tR,  // 224
  tREPEAT, tREPT, tRES, tRET, tRETI, tRETN, tRETP, tRETURN,  // 232
  tRL, tRLA, tRLC, tRLCA, tRLD, tROMAN, tROUND, tRR,  // 240
  tRRA, tRRC, tRRCA, tRRD, tRST, tSBC, tSCF, tSEGMENT,  // 248
  tSEND, tSET, tSETAE, tSETPREFIX, tSETRADIX, tSHL, tSHR, tSIN,  // 256
  tSLA, tSLI, tSP, tSQRT, tSRA, tSRL, tSTATIC, tSTEP,  // 264
  tSTRICT, tSTRUCT, tSUB, tSUM_MEM, tSWAPNIB, tSWITCH, tTAN, tTEST,  // 272
  tTHEN, tTITLECASE, tTO, tTOHEX, tTOSTR, tUNTIL, tUPPERCASE, tV,  // 280
  tVAR, tVARIABLE, tWEND, tWHILE, tWORD, tXOR, tXOR_MEM, tZ,  // 288
  tTEVOPASS, tTEVOOUTPUTPASS, tTEVOASSERT, tTEVOCOMPRESS, tTEVOCOPYFILE, tTEVODATABREAKPOINT, tTEVODATAFOLLOWS, tTEVODELETEFILE,  // 296
  tTEVODISPLAYADDR, tTEVOEMUCMD, tTEVOEMUOPT, tTEVOERROR, tTEVOERRORHEX, tTEVOFONT, tTEVOGETFILELENGTH, tTEVOINVOKE,  // 304
  tTEVOKEYADDR, tTEVOKEYBIT, tTEVOKEYMASK, tTEVOMARKUNUSED, tTEVOMARKUSED, tTEVOMMU, tTEVOMOVEFILE, tTEVOOVERRIDE,  // 312
  tTEVOPAGE, tTEVOPALETTE, tTEVOPRINT, tTEVOPRINTHEX, tTEVOPRINTROMAN, tTEVORAND, tTEVOROM, tTEVOSLEEP,  // 320
  tTEVOSPRITES, tTEVOSYNTAXHIGHLIGHT, tTEVOOPTION, tTEVOTIMERSTART, tTEVOTIMERSTOP, tTEVO_MEM, tZPOP, tZPUSH,  // 328
  tZXATTRADDR, tZXPIXELADDR, tZXNEXTMAP, tOUTPUT_MAP, tSLL, tSL1, tOUTPUT_SLD,  // 336
};
constexpr int kTokenCount = 343;
static_assert(tOUTPUT_SLD + 1 == kTokenCount);

// Keyword masks.
constexpr uint8_t kMaskAssembler = 1;
constexpr uint8_t kMaskFunction = 2;
constexpr uint8_t kMaskBoth = 3;

// The CRC-32 table of the reflected polynomial $EDB88320.
struct TCrcTable {
  uint32_t T[256];
  constexpr TCrcTable() : T() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      T[i] = c;
    }
  }
};
inline constexpr TCrcTable kCrcTable{};

// Hash of a name (keywords and symbols): starts from the complement of the
// length, runs the CRC over the low byte of each character, no final complement.
constexpr uint32_t NameHash(const char* p, size_t n) {
  uint32_t h = ~static_cast<uint32_t>(n);
  for (size_t i = 0; i < n; ++i)
    h = kCrcTable.T[(static_cast<uint8_t>(p[i]) ^ h) & 0xFF] ^ (h >> 8);
  return h;
}
constexpr uint32_t NameHash(std::string_view s) { return NameHash(s.data(), s.size()); }

// The hash is linear in its start value and in the characters, so
// NameHash(p, n) == (CRC of p from a zero start) ^ T[n], where T[n] is the
// CRC of n zero bytes from the start ~n. The scanner uses this to hash a name
// in the same pass that finds its end.
struct TLengthHashes {
  static constexpr size_t kCount = 64;
  uint32_t T[kCount];
  constexpr TLengthHashes() : T() {
    for (size_t n = 0; n < kCount; ++n) {
      uint32_t h = ~static_cast<uint32_t>(n);
      for (size_t i = 0; i < n; ++i) h = kCrcTable.T[h & 0xFF] ^ (h >> 8);
      T[n] = h;
    }
  }
};
inline constexpr TLengthHashes kLengthHashes{};

// The CRC of n bytes from a zero start, four or two bytes a step: tables
// T[1..3] give the CRC of a byte followed by one to three zero bytes, so the
// lookups of a step do not wait for each other.
struct TCrcSlices {
  uint32_t T[4][256];
  constexpr TCrcSlices() : T() {
    for (uint32_t i = 0; i < 256; ++i) T[0][i] = kCrcTable.T[i];
    for (int k = 1; k < 4; ++k)
      for (uint32_t i = 0; i < 256; ++i) T[k][i] = (T[k - 1][i] >> 8) ^ kCrcTable.T[T[k - 1][i] & 0xFF];
  }
};
inline constexpr TCrcSlices kCrcSlices{};

inline uint32_t CrcFromZero(const char* p, size_t n) {
  const auto byte = [p](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(p[i])); };
  uint32_t h = 0;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    h ^= byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24;
    h = kCrcSlices.T[3][h & 0xFF] ^ kCrcSlices.T[2][(h >> 8) & 0xFF] ^ kCrcSlices.T[1][(h >> 16) & 0xFF] ^
        kCrcSlices.T[0][h >> 24];
  }
  if (i + 2 <= n) {
    h ^= byte(i) | byte(i + 1) << 8;
    h = (h >> 16) ^ kCrcSlices.T[1][h & 0xFF] ^ kCrcSlices.T[0][(h >> 8) & 0xFF];
    i += 2;
  }
  if (i < n) h = kCrcTable.T[(byte(i) ^ h) & 0xFF] ^ (h >> 8);
  return h;
}

// What a keyword is reserved as, for messages: "a register", "a condition",
// "an instruction", "an operator", "a function" or "a directive".
const char* ReservedWordKind(TToken t);
// The first spelling of a keyword ("" for the scanner-made tokens and tNil).
const char* TokenSpelling(TToken t);

struct TTokenEntry {
  std::string Name;
  int32_t Len = 0;
  int32_t CRC = 0;
  int32_t Value = 0;
  uint8_t TokenMask = 0;
  int32_t AllTokensNext = -1;  // index of the next entry in the all-entries list
  int32_t ListNext = -1;       // index of the next entry in the same bucket
};

// Built at the start of every run, released at its end.
class TKeywordTable : public IKeywordTable {
 public:
  static constexpr int kBuckets = 256;

  TKeywordTable() { Release(); }
  void RunSetUp() override { Build(); }
  void RunTearDown() override { Release(); }

  // Empties the table and registers every spelling.
  void Build();
  void Release();
  // Registers the upper-case and the lower-case form of a spelling.
  void Register(std::string_view spelling, TToken value, uint8_t mask);

  const TTokenEntry* Find(const char* p, size_t n, uint8_t mask) const {
    return FindHashed(p, n, NameHash(p, n), mask);
  }
  const TTokenEntry* Find(std::string_view s, uint8_t mask) const { return Find(s.data(), s.size(), mask); }
  // The lookup for a spelling whose hash the caller has already computed.
  const TTokenEntry* FindHashed(const char* p, size_t n, uint32_t hash, uint8_t mask) const;
  TToken TokenOf(std::string_view s, uint8_t mask) const {
    const TTokenEntry* e = Find(s, mask);
    return e ? static_cast<TToken>(e->Value) : tNil;
  }

  size_t EntryCount() const { return entries_.size(); }
  const TTokenEntry& Entry(size_t i) const { return entries_[i]; }
  int32_t AllTokensHead() const { return allHead_; }

 private:
  void Insert(std::string form, TToken value, uint8_t mask);
  std::vector<TTokenEntry> entries_;
  int32_t buckets_[kBuckets];
  // A finer index over the same entries, chained in the same order as the
  // buckets (each fine chain is a subsequence of its bucket's chain), so a
  // lookup finds the same first match after far fewer entries.
  static constexpr int kFineBuckets = 4096;
  int32_t fine_[kFineBuckets];
  // What a probe compares, by entry, packed apart from the names, and a bit
  // for every fine chain that is not empty: most names the scanner reads
  // are no keyword, and their lookup then touches only this small bit table
  // (the tables stay in the cache between the lines of a large source).
  struct TProbe {
    int32_t CRC;
    int32_t FineNext;  // next entry with the same low 12 hash bits
    int32_t Len;
    uint8_t TokenMask;
  };
  std::vector<TProbe> probes_;
  uint64_t fineUsed_[kFineBuckets / 64];
  int32_t allHead_ = -1;
};

// Inline: it runs for every identifier the scanner reads.
inline const TTokenEntry* TKeywordTable::FindHashed(const char* p, size_t n, uint32_t hash, uint8_t mask) const {
  const uint32_t fine = hash & (kFineBuckets - 1);
  if ((fineUsed_[fine / 64] >> (fine % 64) & 1) == 0) return nullptr;
  const int32_t crc = static_cast<int32_t>(hash);
  const int32_t len = static_cast<int32_t>(n);
  for (int32_t i = fine_[fine]; i >= 0; i = probes_[static_cast<size_t>(i)].FineNext) {
    const TProbe& q = probes_[static_cast<size_t>(i)];
    if (q.CRC != crc || q.Len != len || (q.TokenMask & mask) == 0) continue;
    const TTokenEntry& e = entries_[static_cast<size_t>(i)];
    const char* name = e.Name.data();
    size_t k = 0;
    while (k < n && name[k] == p[k]) ++k;  // keywords are short: no library call
    if (k == n) return &e;
  }
  return nullptr;
}

// Keeps the table's per-run build and release in the run loop when the table
// itself is owned elsewhere (by the lexer).
class TKeywordRunHook : public IKeywordTable {
 public:
  explicit TKeywordRunHook(TKeywordTable& table) : table_(table) {}
  void RunSetUp() override { table_.Build(); }
  void RunTearDown() override { table_.Release(); }

 private:
  TKeywordTable& table_;
};

}  // namespace tevo
