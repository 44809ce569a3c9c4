// The output table: every request for a file (or a command, or a file
// operation) that the directives record during the final pass, kept in source
// order until the dispatcher writes them after the run. Also the record types
// the writers share.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tevo {

// Kind of an output entry. The values are fixed: they are what the table holds.
enum TFileKind : uint8_t {
  ftNull = 0,
  ftBinary = 1,
  ftBinaryInsert = 2,
  ftHex = 3,
  ftSrecHex = 4,
  ftIntelHex = 5,
  ftRaw = 6,
  ftSZX = 7,
  ftSYM = 8,
  ftHexDB = 9,
  ftHexDH = 10,
  ftHexNAS = 11,
  ftDelphiUnit = 12,
  ftCrayonArray = 13,
  ftQuellix = 14,
  ftTZX = 15,
  ftZ80 = 16,
  ftSNA = 17,
  ftTAP = 18,
  ftRawHex = 19,
  ftInvoke = 20,
  ftTextFile = 21,
  ftCPM = 22,
  ftList = 23,
  ftNex = 24,
  ftFileCopy = 25,
  ftFileMove = 26,
  ftFileDelete = 27,
  ftNextMAP = 28,
};
constexpr int kFileKindCount = 29;

// Kind of a NEX loading screen.
enum TNEX_SCREEN_FILE : uint8_t {
  nsftVoid, nsftULA, nsftULA_64, nsftTIMEX_HC, nsftTIMEX_HC_64,
  nsftTIMEX_HR, nsftTIMEX_HR_64, nsftImage, nsftUNKNOWN
};

// One block of memory to be saved.
struct TBLOCK_DEFN {
  uint32_t Base = 0;
  uint32_t Length = 0;
};

constexpr int kBlockListSize = 512;
using TBLOCK_LIST = TBLOCK_DEFN[kBlockListSize];

// One output request. Names are kept as 8-bit strings throughout; see the
// directive functions (OutputDirectives.h) for what each kind puts where.
struct TFILE_Def {
  TFileKind Sort = ftNull;
  std::string FileName;    // resolved name; ftInvoke: command; file operations: source
  std::string Directory;   // ftInvoke: working folder; copy/move: destination
  std::string UnitName;    // tapes: header name; unit: unit name; C: include-guard stem
  std::string UnitVarName; // unit: constant name; C: declarator
  std::string Comment;     // tapes: comment; unit/C: copied line; text file: the text
  uint32_t Start = 0;
  uint32_t Length = 0;
  uint32_t Options = 0;
  int32_t PC = 0;
  int32_t SP = 0;
  uint32_t Param1 = 0, Param2 = 0, Param3 = 0, Param4 = 0, Param5 = 0;
  uint32_t Param6 = 0, Param7 = 0, Param8 = 0, Param9 = 0;
  int32_t BlockCnt = 0;
  TBLOCK_LIST BlockList = {};
  bool bAuto = false;
  // NEX fields, read by the NEX writer.
  std::string sNEX_CORE_REQUIRED;
  uint8_t NEX_ENTRY_BANK = 0;
  uint8_t NEX_BORDER_COLOUR = 0;
  uint8_t NEX_LOADING_BANK_DELAY = 0;
  uint8_t NEX_LOADED_DELAY = 0;
  bool bNEX_DONT_RESET_REGS = false;
  bool bNEXLOADING_BAR = false;
  int32_t NEXLOADING_COLOUR = 0;
  int32_t NEXHI_RES_COLOUR = -1;
  bool bNEXHadScreen = false;
  std::string NEXScreenFile;
  TNEX_SCREEN_FILE NEXScreenType = nsftVoid;
  bool bNEXHadScreenFile = false;
  uint32_t NEXScreenMemStart = 0;
  uint32_t NEXScreenMemLen = 0;
  bool bNEXHadPalette = false;
  std::string NEXPaletteFile;
  bool bNEXHadPaletteFile = false;
  uint32_t NEXPaletteMemStart = 0;
  uint32_t NEXPaletteMemLen = 0;
  int32_t NEXpu8FileHandle = -1;
  int32_t NEXu16CmdLineLength = -1;
  int32_t NEXpu8CmdLineBase = -1;
  std::vector<uint8_t> ExtraData;
  uint32_t ExtraCount = 0;

  // Back to the free state.
  void MakeFree() { *this = TFILE_Def{}; }
};

constexpr int kOutputTableSize = 512;  // slots 1..512; 512 is never handed out

// The table itself: slots 1..512 in source order, the next free index 1 when empty.
class TOutputTable {
 public:
  TOutputTable() = default;

  // Every used entry made free, next free index 1 (pass start and after dispatch).
  void Clear();

  // The next free index and one more, or -1 when the table is full.
  int32_t NewOutputEntry();
  // With bForceNew, NewOutputEntry. Otherwise the first used entry whose
  // FileName equals name exactly, or which is free; failing that a new one.
  // File operations and commands are never found by name: their FileName
  // is a source, a file to delete or a command line, not their output.
  int32_t FindOrNewOutputEntry(const std::string& name, bool bForceNew);
  // The same search without handing out: -1 when nothing matches.
  int32_t FindOutputEntry(const std::string& name) const;

  int32_t NextFree() const { return nextFree_; }
  // Entry i (1..512); an index outside that range is a caller fault.
  TFILE_Def& operator[](int32_t i) {
    std::unique_ptr<TFILE_Def>& e = slots_[Fit(i)];
    if (!e) e = std::make_unique<TFILE_Def>();
    return *e;
  }
  const TFILE_Def& operator[](int32_t i) const {
    const std::unique_ptr<TFILE_Def>& e = slots_[Fit(i)];
    return e ? *e : FreeEntry();
  }

 private:
  static int32_t Fit(int32_t i) { return i >= 1 && i <= kOutputTableSize ? i : kOutputTableSize; }
  static const TFILE_Def& FreeEntry();
  // An entry (4.5K) is made when first asked for: most runs use a few of
  // the 512, and making them all would touch 2.3 MB at every start.
  std::unique_ptr<TFILE_Def> slots_[kOutputTableSize + 1];  // index 0 unused
  int32_t nextFree_ = 1;
};

// A NEX core text: three decimal numbers below 256 separated by ".", at
// least 5 characters in all, nothing around them.
bool ParseNexCore(const std::string& text, uint8_t out[3]);

}  // namespace tevo
