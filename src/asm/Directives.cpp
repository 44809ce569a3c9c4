// The operands of the directives whose work other modules do: INCLUDE, the
// option declarations, END, ORG and the machine-model directives, STRICT and
// EXTENDED. Each reads its operands here and calls the module's function.
#include <algorithm>
#include <array>
#include <vector>

#include "asm/image/Machine.h"
#include "asm/VerOzu.h"
#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/Sources.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"
#include "output/snapshot/SnapRegs.h"
#include "symbols/Predefined.h"
#include "symbols/SymbolTable.h"

namespace tevo {

// INCLUDE name [, n]: continues in the named source; its end returns here.
void VerOzu::IncludeDirective() {
  TLexer& L = env_.Lexer;
  const TExpRes name = env_.Eval.EvalExpression();
  if (name.Sort != erString) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  if (L.IsComma()) {
    L.Take();
    env_.Eval.EvalInteger();  // accepted, not used
  }
  L.Peek();
  TLexPos returnPos;
  L.SavePos(returnPos);
  if (env_.Files.PushInclude(name.Str, returnPos) < 0) return;
  L.Restart();
}

// OPTIONBOOL, OPTIONINT, OPTIONFLOAT: n, n, text, value.
// OPTIONLIST: n, n, text, text {, text}.
void VerOzu::OptionDeclaration(TToken t) {
  TLexer& L = env_.Lexer;
  TEvaluator& E = env_.Eval;
  pTRec label = pending_;
  pending_ = nullptr;
  bool bComplete = true;
  auto comma = [&] {
    if (!bComplete || !L.IsComma()) return bComplete = false;
    L.Take();
    return true;
  };
  int32_t second = 0, last = 0;
  long double lastFloat = 0;
  E.EvalInteger();
  if (comma()) second = E.EvalInteger();
  if (comma()) E.EvalString();
  if (t == tOPTIONLIST) {
    if (comma()) {
      E.EvalString();
      while (L.IsComma()) {
        L.Take();
        E.EvalString();
      }
    }
  } else if (comma()) {
    if (t == tOPTIONFLOAT)
      lastFloat = E.EvalFloat();
    else
      last = E.EvalInteger();
  }
  switch (t) {
    case tOPTIONFLOAT: p_.Predefined.OptionFloat(label, bComplete, lastFloat); break;
    case tOPTIONLIST: p_.Predefined.OptionList(label, bComplete, second); break;
    default: p_.Predefined.OptionInt(label, bComplete, last); break;
  }
}

void VerOzu::OptionSize() { p_.Predefined.OptionSize(env_.Eval.EvalInteger()); }

// END [pc]: the rest of this source text is not read.
void VerOzu::EndDirective() {
  if (!env_.Lexer.IsEndOfStatement())
    p_.Snap.PC = static_cast<uint16_t>(static_cast<uint32_t>(env_.Eval.EvalInteger()) & 0xFFFF);
  env_.Pass.bStop = true;
  if (env_.Pass.bFinalPass) WarnTextAfterEnd();
}

// What END leaves unassembled: the lines after it in its file that hold
// more than blanks and comments, counted in a warning, and a second warning
// when an output directive is among them (a common slip: outputs at the
// bottom of a file whose END stands above them).
void VerOzu::WarnTextAfterEnd() {
  const TLexer& L = env_.Lexer;
  if (L.pActiveMacro != 0 || L.AliasDepth != 0) return;
  const TSourceLines* lines = env_.Files.ListEntry(env_.Files.cSourceListPos).SourceLines;
  if (!lines) return;
  int32_t count = 0;
  bool bOutput = false;
  for (size_t i = static_cast<size_t>(std::max<int32_t>(env_.Pass.StatementLine, 0)); i < lines->size(); ++i) {
    const std::string_view line = (*lines)[i];
    size_t k = 0;
    while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
    if (k == line.size() || line[k] == ';') continue;
    ++count;
    std::string upper(line.substr(k));
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const size_t at = upper.find("OUTPUT_");
    if (at != std::string::npos && upper.find(';') > at) bOutput = true;
  }
  if (count == 0) return;
  env_.Msg.Warning(env_.Pass.StatementLine, "END: the " + std::to_string(count) +
                                                (count == 1 ? " line" : " lines") +
                                                " after it in this file " + (count == 1 ? "is" : "are") +
                                                " not assembled");
  if (bOutput)
    env_.Msg.Warning(env_.Pass.StatementLine, "END: an output directive after it is not assembled, so its file is not written");
}

// ORG address [, displacement]; a label on the line takes the new address
// and becomes the scope of local labels.
void VerOzu::OrgDirective() {
  TLexer& L = env_.Lexer;
  const int32_t address = env_.Eval.EvalInteger();
  std::optional<int32_t> displacement;
  if (L.IsComma()) {
    L.Take();
    displacement = env_.Eval.EvalInteger();
  }
  env_.Machine.Org(address, displacement);
  L.sLastMainLabel = L.sLastRawLabel;
  BindPendingLabel();
}

void VerOzu::MachineDirective(TToken t) {
  TMachine& M = env_.Machine;
  TEvaluator& E = env_.Eval;
  TMemAttr attr;
  switch (t) {
    case tDISP: M.Disp(E.EvalInteger()); return;
    case tDISPTO: M.DispTo(E.EvalInteger()); return;
    case tNOFLOW: M.NoFlow(); return;
    case tMEM_CODE: attr = maCode; break;
    case tMEM_RO: attr = maRO; break;
    case tMEM_ROM: attr = maROM; break;
    case tMEM_SMC: attr = maSMC; break;
    case tMEM_VAR: attr = maVar; break;
    case tMEM_VOID: attr = maVoid; break;
    case tMEM_WO: attr = maWO; break;
    case tTEVOMARKUSED: attr = maMarkUsed; break;
    default: attr = maMarkUnused; break;
  }
  const int32_t address = E.EvalInteger();
  if (!env_.Lexer.ExpectComma()) return;
  const int32_t length = E.EvalInteger();
  M.MemAttribute(attr, address, length);
}

// EMULATE_SPECTRUM [name {, name}]
void VerOzu::EmulateSpectrum() {
  TLexer& L = env_.Lexer;
  std::vector<std::string> names;
  if (!L.IsEndOfStatement()) {
    names.push_back(env_.Eval.EvalString());
    while (L.IsComma()) {
      L.Take();
      names.push_back(env_.Eval.EvalString());
    }
  }
  env_.Machine.EmulateSpectrum(names);
}

// ZXNEXTMAP p0, ..., p7 (the Next only).
void VerOzu::ZxNextMap() {
  if (p_.MachineModel != mmNext) {
    env_.Msg.Error(ecSyntax);
    return;
  }
  std::array<int32_t, 8> pages{};
  for (int k = 0; k < 8; ++k) {
    if (k > 0 && !env_.Lexer.ExpectComma()) return;
    pages[k] = env_.Eval.EvalInteger();
  }
  env_.Machine.ZxNextMap(pages);
}

void VerOzu::StrictOrExtended(bool bStrict) {
  const int32_t v = bStrict ? 1 : 0;
  *env_.Options().Cell(zoStrict) = v;
  *env_.Options().Cell(zoStrictSyntax) = v;
}

}  // namespace tevo
