// The symbol-table side of alias expansion: the lexer asks whether an
// identifier is an alias and stores alias texts through this adapter.
#pragma once
#include "lexer/Parser.h"
#include "symbols/SymbolTable.h"

namespace tevo {

class TMachine;

class TLexerSymbols final : public ILexerSymbols {
 public:
  TLexerSymbols(const TMachine& machine, TSymbolTable& table) : machine_(machine), table_(table) {}
  const TLexPos* FindAlias(const std::string& name) override;
  bool HasAliases() const override { return table_.HasAliases(); }
  // A symbol that exists with a defined kind other than T_Alias. A name that
  // was only referenced so far (T_Undef) may still become an alias.
  bool IsOtherKind(const std::string& name) override;
  void DefineAlias(const std::string& name, const TLexPos& text) override;

 private:
  const TMachine& machine_;
  TSymbolTable& table_;
};

}  // namespace tevo
