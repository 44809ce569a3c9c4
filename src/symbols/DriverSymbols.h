// The pass driver's view of the symbol table: run set-up and release, the
// register-setting and CP/M lookups after the final pass, and the walks for
// the undefined-symbol and redefinition reports.
#pragma once
#include "driver/Hooks.h"
#include "symbols/SymbolTable.h"

namespace tevo {

class TDriverSymbols : public IDriverSymbols {
 public:
  explicit TDriverSymbols(TSymbolTable& table) : table_(table) {}

  void RunSetUp() override { table_.Initialise(); }
  void RunTearDown() override { table_.ReleaseAll(); }
  void ReleaseAll() override { table_.ReleaseAll(); }
  bool FindInteger(const std::string& name, int32_t& value) override;
  bool IsTruthy(const std::string& name) override;
  bool FindString(const std::string& name, std::string& value) override;
  int32_t ValueOrDefault(const std::string& name, int32_t def) override {
    return table_.ValueOrDefault(name, def);
  }
  void ForEachUndefined(const TVisit& visit) override;
  void ForEachRedefined(const TVisit& visit) override;

 private:
  TSymbolTable& table_;
};

}  // namespace tevo
