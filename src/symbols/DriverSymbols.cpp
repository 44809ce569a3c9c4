// The driver's symbol queries; see DriverSymbols.h.
#include "symbols/DriverSymbols.h"

namespace tevo {

// Succeeds for whatever symbol the table finds, with no test of its kind or value sort. When the
// name is not found, value keeps what the caller put there.
bool TDriverSymbols::FindInteger(const std::string& name, int32_t& value) {
  pTRec p = table_.Find(name, true);
  if (!p) return false;
  value = p->Val.Int;
  return true;
}

// Kinds other than addresses, variables and fixed values count as false, as does a missing name. A
// string is true when it has at least one character, so "0" is true.
bool TDriverSymbols::IsTruthy(const std::string& name) {
  pTRec p = table_.Find(name, true);
  if (!p || (p->Mode != T_Addr && p->Mode != T_VarVal && p->Mode != T_FixedVal)) return false;
  switch (p->Val.Sort) {
    case erInteger: return p->Val.Int != 0;
    case erFloat: return p->Val.Float != 0;
    case erString: return !p->Val.Str.empty();
    default: return false;
  }
}

bool TDriverSymbols::FindString(const std::string& name, std::string& value) {
  pTRec p = table_.Find(name, false);
  if (!p || (p->Mode != T_VarVal && p->Mode != T_FixedVal) || p->Val.Sort != erString) return false;
  value = p->Val.Str;
  return true;
}

// The link to the next symbol is read after visit returns, so a visitor must not release the
// table.
void TDriverSymbols::ForEachUndefined(const TVisit& visit) {
  for (pTRec p = table_.FirstSymbol(); p; p = p->AllSymbolsNext)
    if (p->Mode == T_Undef) visit(p->Name, p->SourceID, p->Line);
}

void TDriverSymbols::ForEachRedefined(const TVisit& visit) {
  for (pTRec p = table_.FirstSymbol(); p; p = p->AllSymbolsNext)
    if (p->BeenRedefined) visit(p->Name, p->RedefinedSrcListPos, p->RedefinedLine);
}

}  // namespace tevo
