// A complete saved lexer position. Loops, macros, includes, aliases and user
// functions all jump in the source by saving one of these and restoring it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tevo {

// Keyword enumeration; defined with all its values by the keyword table.
enum TToken : uint16_t;

// Kind of a lexer item.
enum TItem : uint8_t { I_Null, I_EOL, I_TokenN, I_Ident, I_Char, I_Integer, I_String, I_Float, I_Unknown };

struct TLexPos {
  int32_t Line = 0;
  int32_t ILine = 0;
  int32_t cSourceListPos = 0;
  std::string lTxt;
  int32_t LPos = 1;
  int32_t LEnd = 0;
  TItem Item = I_Null;
  std::string ITxt;
  int32_t INumVal = 0;
  TToken ITokVal{};
  bool SValid = false;
  std::string ProcPrefix;
  int32_t pCurrSegment = 0;
  int32_t pActiveMacro = 0;
  int32_t LastLPos = 0;
  int32_t LastLine = 0;
  std::string LastLTxt;
  int32_t pParserParamStack = 0;
  uint8_t TokenMask = 1;
  int32_t FunctionBlockLevel = 0;
  std::string sLastMainLabel;
  std::string sLastRawLabel;

  // Clears the strings a saved position owns.
  void Release() {
    lTxt.clear();
    ITxt.clear();
    ProcPrefix.clear();
    LastLTxt.clear();
    sLastMainLabel.clear();
    sLastRawLabel.clear();
  }
};

// One parameter of a macro invocation (or of a user function, which uses only
// Name and bIsVar). Pos is where the argument text starts; the LexTerm fields
// give the line, the column just after, and the source number of the "," or
// ")" that ends it.
struct TMacroParam {
  std::string Name;
  TLexPos Pos;
  int32_t LexTermLine = 0;
  int32_t LexTermPos = 0;
  int32_t LexTermSrc = 0;
  bool bIsVar = false;
  TMacroParam* pNext = nullptr;  // next parameter of a macro or function definition
};
using TMacroParamList = std::vector<TMacroParam>;

}  // namespace tevo
