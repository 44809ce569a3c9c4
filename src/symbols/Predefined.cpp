// Predefined symbols and options; see Predefined.h.
#include "symbols/Predefined.h"

#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/Sources.h"
#include "output/cpm/CpmDisk.h"
#include "platform/Paths.h"

namespace tevo {

// Creates the symbols a pass starts with and keeps the option cells aimed at live memory.
// DefinePredefinedSymbols declares them through three helpers, one for each way of defining a
// value, which also mark the records bInternal. The options take name and default from this table,
// which is indexed by TOptionId, so its rows must keep the enum's order. Because the cells point
// into symbol records, the constructor has the table report each release, and the cells then read
// zero until the symbols are defined again.
const TOptionInfo kOptionInfo[kOptionCount] = {
    {"zoStrict", 0},
    {"zoStrictSyntax", 0},
    {"zoCheckORG", 0},
    {"zoAllowFloatingLabels", 0},
    {"zoWarnLeadingZero", 1},
    {"zoWarnFlow", 1},
    {"zoStringIndexFromZero", 0},
    {"zoLogicOperatorsHighPri", 1},
    {"zoSupportStringEscapes", 1},
    {"zoSupportNext", 0},
    {"zoQuellixNotEmulate", 0},
    {"zoSimpleDisplacementCalc", 0},
    {"zoConstData", 1},
    {"zoDebug", 0},
    {"zoSpectrumFloats", 1},
    {"zoSpinnish", 0},
};

namespace {


struct TNamedInt {
  const char* Name;
  int32_t Value;
};

// Names are compared byte for byte, so each accepted spelling needs a row of its own.
constexpr TNamedInt kConstants[] = {
    {"true", 1},    {"TRUE", 1},    {"false", 0},   {"FALSE", 0},
    {"tevoz80", 1}, {"TEVOZ80", 1}, {"tevover", 87}, {"TEVOVER", 87},
    {"tevomaxdatabreakpoint", 14},  {"TEVOMAXDATABREAKPOINT", 14},
    {"tevoide", 0}, {"TEVOIDE", 0},
};


// Folder with a leading "/" and no trailing "/" (except the root itself).
std::string CleanFolder(std::string f) {
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

}  // namespace

TPredefinedSymbols::TPredefinedSymbols(TMessages& msg, TPassState& pass, TSourceFiles& files,
                                       const std::string& workDir, TSymbolTable& table)
    : msg_(msg), pass_(pass), files_(files), workDir_(workDir), table_(table) {
  // The table calls this once its records are destroyed, when the cells would point at freed
  // memory. OnCellsMoved then lets holders of copied cell pointers fetch them again.
  table_.SetReleaseObserver([this] {
    cells_.PointAtZero();
    if (OnCellsMoved) OnCellsMoved();
  });
}

// The observer captures this, and the table also releases its records in its own destructor, so it
// must not keep the callback. The table has to outlive this object.
TPredefinedSymbols::~TPredefinedSymbols() { table_.SetReleaseObserver(nullptr); }

pTRec TPredefinedSymbols::DefineIntegerConstant(const char* name, int32_t value) {
  pTRec p = table_.Declare(name);
  table_.DefineAddress(p, value);
  p->bInternal = true;
  return p;
}

pTRec TPredefinedSymbols::DefineStringValue(const char* name, const std::string& text) {
  pTRec p = table_.Declare(name);
  table_.DefineString(p, text);
  p->bInternal = true;
  return p;
}

// Makes a variable (T_VarVal), which a later AssignValue may overwrite; DefineIntegerConstant
// makes an address instead, whose value is checked when it is defined again.
pTRec TPredefinedSymbols::DefineIntegerValue(const char* name, int32_t value) {
  pTRec p = table_.Declare(name);
  table_.AssignValue(p, TExpRes::Integer(value), false);
  p->bInternal = true;
  return p;
}

std::string TPredefinedSymbols::ExecDirString() const { return CleanFolder(platform::ExecutableFolder()); }

std::string TPredefinedSymbols::SrcDirString() const {
  const std::string& first = files_.Entry(0).FileName;
  if (first.empty() || !platform::FileExists(platform::ResolveAgainst(workDir_, first))) return "";
  auto split = files_.SplitPath(first);
  if (!split) return "";
  return CleanFolder(platform::JoinPath(workDir_, split->Directory));
}

void TPredefinedSymbols::DefinePredefinedSymbols() {
  for (const auto& c : kConstants) DefineIntegerConstant(c.Name, c.Value);

  const std::string& timeStr = pass_.TimeStr;
  DefineStringValue("timestr", timeStr);
  DefineStringValue("TIMESTR", timeStr);
  const std::string execDir = ExecDirString();
  const std::string srcDir = SrcDirString();
  DefineStringValue("TEVOEXECDIR", execDir);
  DefineStringValue("tevoexecdir", execDir);
  DefineStringValue("TEVOSRCDIR", srcDir);
  DefineStringValue("tevosrcdir", srcDir);
  DefineStringValue("TEVO_EXEC_DIR", execDir);
  DefineStringValue("tevo_exec_dir", execDir);
  DefineStringValue("Tevo_exec_dir", execDir);
  DefineStringValue("TEVO_SRC_DIR", srcDir);
  DefineStringValue("tevo_src_dir", srcDir);
  DefineStringValue("Tevo_src_dir", srcDir);

  const TCpmSettings cpmDefaults;
  for (const auto& c : kCpmSettingSymbols) DefineIntegerValue(c.Name, cpmDefaults.*c.Field);
  DefineIntegerValue("Tevo_quellix_baud", 0);

  for (int i = 0; i < kOptionCount; ++i) {
    pTRec p = DefineIntegerValue(kOptionInfo[i].Name, kOptionInfo[i].Default);
    // The cell aims at the integer inside the record, so an assignment to the option is seen at
    // the next read. This relies on records staying where they were built while the table grows.
    cells_.Point(static_cast<TOptionId>(i), &p->Val.Int);
  }
  // Called only after the loop, so that readers copying cell pointers get the new address for
  // every option.
  if (OnCellsMoved) OnCellsMoved();

  DefineIntegerConstant("bTevoRunningInHeaven", 0);
  DefineIntegerConstant("bTevoRunningInHell", 0);
}

void TPredefinedSymbols::OptionInt(pTRec pLabel, bool bComplete, int32_t lastValue) {
  if (!pLabel || !bComplete) {
    msg_.Error(ecSyntax);
    return;
  }
  table_.DefineAddress(pLabel, lastValue);
}

void TPredefinedSymbols::OptionFloat(pTRec pLabel, bool bComplete, long double lastValue) {
  if (!pLabel || !bComplete) {
    msg_.Error(ecSyntax);
    return;
  }
  table_.DefineFloat(pLabel, lastValue);
}

void TPredefinedSymbols::OptionList(pTRec pLabel, bool bComplete, int32_t secondInteger) {
  if (!pLabel || !bComplete) {
    msg_.Error(ecSyntax);
    return;
  }
  table_.DefineAddress(pLabel, secondInteger);
}

}  // namespace tevo
