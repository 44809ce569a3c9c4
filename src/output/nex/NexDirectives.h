// The statements that attach material to an OUTPUT_NEX entry: a loading
// screen (OUTPUT_NEX_SCREEN), its palette (OUTPUT_NEX_PALETTE) and data
// appended after the banks (OUTPUT_NEX_DATA, with a data list of its own
// that collects bytes in a buffer instead of the memory image). Also the
// expression OUTPUT_NEX_DATA(name), the amount of data attached so far.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "asm/StatementEnv.h"
#include "expr/ExprServices.h"
#include "lexer/Tokens.h"
#include "output/Common.h"

namespace tevo {

class TOutputDirectives;

// The kind of a screen that is not a picture, from its size in bytes.
TNEX_SCREEN_FILE NexScreenKindOfSize(int64_t size);

// How the data items that follow a kind keyword are written.
struct TNexKind {
  int Width = 1;            // 1, 2 or 4 bytes
  bool bBigEndian = false;
  bool bTopBit = false;     // a string's last character gets bit 7
  bool bSpace = false;      // count [":" fill]
};

// A DBL, DBLW or DBLL length field waiting for the end of the list.
struct TPendingLength {
  size_t At;
  int Width;
};

class TNexDirectives final : public IExprOutputs {
 public:
  // The entries are looked up in the output table by the names the output
  // directives resolve; picture and data files are read from workDir.
  TNexDirectives(const TStatementEnv& env, TOutputDirectives& outputs, TOutputTable& table,
                 const std::string& workDir)
      : env_(env), outputs_(outputs), table_(table), workDir_(workDir) {}
  TNexDirectives(const TNexDirectives&) = delete;
  TNexDirectives& operator=(const TNexDirectives&) = delete;

  // The bytes one OUTPUT_NEX_DATA statement may collect.
  static constexpr size_t kBufferSize = 3 * 1048576;

  // Called with the lexer standing after the statement keyword.
  void Statement(TToken t);

  // IExprOutputs: ExtraCount of the NEX entry of that (resolved) name.
  bool NexDataSize(const std::string& fileName, int32_t& size) override;

 private:
  void Screen();
  void Palette();
  void Data();

  // The data list: items separated by commas, each optionally led by a kind
  // keyword. False when its last item produced nothing.
  bool DataList();
  bool TakeKindKeyword(TNexKind& kind, TNexKind& beforeFile, bool& bFileNext, std::vector<TPendingLength>& lengths);
  // One byte into the buffer; beyond it error 212 and the byte is dropped.
  void Put(uint8_t v);
  void PutValue(uint32_t v, int width, bool bigEndian);
  bool SpaceItem();
  void FileItem(const std::string& name);

  bool ReadText(std::string& s);
  // The entry named by a directive in the final pass, or null after the warning.
  TFILE_Def* Entry(const std::string& name, const char* missingWarning);
  void Warn(const std::string& text);

  TStatementEnv env_;
  TOutputDirectives& outputs_;
  TOutputTable& table_;
  const std::string& workDir_;
  std::vector<uint8_t> buffer_;
};

}  // namespace tevo
