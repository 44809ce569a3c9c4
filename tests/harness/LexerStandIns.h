// Stand-ins for the services a lexer tested on its own needs: an alias
// table by name, and macro invocations built by hand.
#pragma once
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lexer/Parser.h"

namespace tevo::test {

// Aliases by name; names in Others count as symbols of another kind.
class TLexerAliasTable : public ILexerSymbols {
 public:
  const TLexPos* FindAlias(const std::string& name) override {
    if (Aliases.empty()) return nullptr;
    auto it = Aliases.find(name);
    return it == Aliases.end() ? nullptr : &it->second;
  }
  bool IsOtherKind(const std::string& name) override { return Others.count(name) != 0; }
  void DefineAlias(const std::string& name, const TLexPos& text) override { Aliases[name] = text; }
  std::unordered_map<std::string, TLexPos> Aliases;
  std::unordered_set<std::string> Others;
};

// Invocation n is Invocations[n - 1].
class TLexerInvocations : public ILexerMacros {
 public:
  std::span<const TMacroParam> InvocationParams(int32_t index) override {
    if (index < 1 || index > static_cast<int32_t>(Invocations.size())) return {};
    return Invocations[index - 1];
  }
  void ResetInvocations() override { Invocations.clear(); }
  std::vector<TMacroParamList> Invocations;
};

}  // namespace tevo::test
