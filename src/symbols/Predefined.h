// The symbols every pass starts with: constants describing the assembler, the
// run's time string, the executable and source folders, the CP/M settings and
// the sixteen zo... options. The rest of the assembler reads the options
// through option cells, pointers to the option symbols' integer values that
// are re-pointed every time the symbols are created. Also the semantic side
// of the OPTIONBOOL/OPTIONINT/OPTIONFLOAT/OPTIONLIST/OPTIONSIZE statements.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "symbols/SymbolTable.h"

namespace tevo {

class TMessages;
struct TPassState;
class TSourceFiles;

// The options, in the order they are created.
enum TOptionId : uint8_t {
  zoStrict,
  zoStrictSyntax,
  zoCheckORG,
  zoAllowFloatingLabels,
  zoWarnLeadingZero,
  zoWarnFlow,
  zoStringIndexFromZero,
  zoLogicOperatorsHighPri,
  zoSupportStringEscapes,
  zoSupportNext,
  zoQuellixNotEmulate,
  zoSimpleDisplacementCalc,
  zoConstData,
  zoDebug,
  zoSpectrumFloats,
  zoSpinnish,
  kOptionCount
};

struct TOptionInfo {
  const char* Name;
  int32_t Default;
};
extern const TOptionInfo kOptionInfo[kOptionCount];

// One reference per option. Readers dereference at the moment of use, so a
// source that assigns an option changes what later lines see.
class TOptionCells {
 public:
  TOptionCells() { PointAtZero(); }
  int32_t Value(TOptionId id) const { return *cell_[id]; }
  bool On(TOptionId id) const { return *cell_[id] != 0; }
  void Point(TOptionId id, int32_t* p) { cell_[id] = p; }
  // The cell itself, for readers that keep a pointer (re-pointed whenever the cells move).
  int32_t* Cell(TOptionId id) const { return cell_[id]; }
  // Every cell reads 0 (before the first pass creates the option symbols).
  void PointAtZero() {
    for (int i = 0; i < kOptionCount; ++i) {
      zero_[i] = 0;
      cell_[i] = &zero_[i];
    }
  }

 private:
  int32_t zero_[kOptionCount];
  int32_t* cell_[kOptionCount];
};

class TPredefinedSymbols {
 public:
  // workDir: what relative names are resolved against.
  TPredefinedSymbols(TMessages& msg, TPassState& pass, TSourceFiles& files, const std::string& workDir,
                     TSymbolTable& table);
  ~TPredefinedSymbols();
  TPredefinedSymbols(const TPredefinedSymbols&) = delete;
  TPredefinedSymbols& operator=(const TPredefinedSymbols&) = delete;

  // Pass start: (re)defines every predefined symbol in order and re-points the cells.
  void DefinePredefinedSymbols();

  TOptionCells& Options() { return cells_; }
  // Called whenever the cells are re-pointed, for the readers that keep cell pointers.
  std::function<void()> OnCellsMoved;
  const TOptionCells& Options() const { return cells_; }

  // The folder strings as TEVOEXECDIR and TEVOSRCDIR give them: absolute, no
  // trailing "/" (the root is "/"); the source folder is empty when the first
  // source does not exist or its path cannot be split.
  std::string ExecDirString() const;
  std::string SrcDirString() const;

  // The option-declaration statements once their operands are parsed.
  // pLabel is the pending label (nullptr when there is none); bComplete is
  // false when operands were missing. Either fault is a "Syntax Error" and
  // nothing is defined. The caller clears the pending label afterwards.
  // OPTIONBOOL and OPTIONINT: the label becomes an address with the last value.
  void OptionInt(pTRec pLabel, bool bComplete, int32_t lastValue);
  // OPTIONFLOAT: the label becomes a fixed float.
  void OptionFloat(pTRec pLabel, bool bComplete, long double lastValue);
  // OPTIONLIST: the label becomes an address with the second integer operand
  // (the last integer the statement reads).
  void OptionList(pTRec pLabel, bool bComplete, int32_t secondInteger);
  // OPTIONSIZE: the value is evaluated by the caller and not used.
  void OptionSize(int32_t) {}

 private:
  pTRec DefineIntegerConstant(const char* name, int32_t value);
  pTRec DefineStringValue(const char* name, const std::string& text);
  pTRec DefineIntegerValue(const char* name, int32_t value);

  TMessages& msg_;
  TPassState& pass_;
  TSourceFiles& files_;
  const std::string& workDir_;
  TSymbolTable& table_;
  TOptionCells cells_;
};

}  // namespace tevo
