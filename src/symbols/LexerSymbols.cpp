// Alias symbols for the lexer.
#include "symbols/LexerSymbols.h"

#include "asm/image/Machine.h"

namespace tevo {

// Answers the lexer's questions about aliases from the symbol table, with lookups that do not
// count as references, and stores new alias texts there.
const TLexPos* TLexerSymbols::FindAlias(const std::string& name) {
  if (!table_.HasAliases()) return nullptr;
  pTRec p = table_.Find(name, false);
  return p && p->Mode == T_Alias ? &p->StartLex.Get() : nullptr;
}

bool TLexerSymbols::IsOtherKind(const std::string& name) {
  pTRec p = table_.Find(name, false);
  return p && p->Mode != T_Alias && p->Mode != T_Undef;
}

void TLexerSymbols::DefineAlias(const std::string& name, const TLexPos& text) {
  pTRec p = table_.Declare(name);
  table_.DefineAddress(p, machine_.Segments.Current().SegPC);
  table_.MarkAlias(p);
  // An alias stands for text, so the address DefineAddress may just have stored is replaced.
  p->Val = TExpRes::Error();
  p->StartLex = text;
}

}  // namespace tevo
