// The statement keywords: the loop's side of the dispatch table (the label
// binding around each handler, what the replay may record) and the handlers
// of the keywords this class keeps, with the pending label's own ones.
#include "asm/VerOzu.h"
#include "output/OutputDirectives.h"

#include "asm/image/Machine.h"
#include "asm/control/Macros.h"
#include "asm/directives/MiscDirectives.h"
#include "asm/StatementTable.h"
#include "lexer/Parser.h"

namespace tevo {

void VerOzu::Register(TStatementTable& table) {
  // The keywords that use the pending label themselves.
  table.Register<&VerOzu::OrgDirective>(this, {tORG}, kfUsesLabel);
  table.Register<&VerOzu::Equ>(this, {tEQU}, kfUsesLabel | kfReplayable);
  table.Register<&VerOzu::Defl>(this, {tDEFL}, kfUsesLabel);
  table.Register<&VerOzu::AliasKeyword>(this, {tALIAS}, kfUsesLabel);
  table.Register<&VerOzu::HashDefine>(this, {tHASHDEFINE}, kfUsesLabel);
  table.Register<&VerOzu::OptionDeclaration>(this, {tOPTIONBOOL, tOPTIONINT, tOPTIONFLOAT, tOPTIONLIST},
                                             kfUsesLabel);

  table.Register<&VerOzu::MachineDirective>(this, {
    tDISP, tDISPTO, tNOFLOW, tMEM_CODE, tMEM_RO, tMEM_ROM, tMEM_SMC, tMEM_VAR, tMEM_VOID, tMEM_WO,
    tTEVOMARKUSED, tTEVOMARKUNUSED});
  // The keyword alone: ENT has no effect; after an OUTPUT_CON keyword what
  // follows is read as further statements.
  table.Register<&VerOzu::NoEffect>(this, {
    tENT, tOUTPUT_CON, tOUTPUT_CON_DATA, tOUTPUT_CON_PALETTE, tOUTPUT_CON_SCREEN});
  table.Register<&VerOzu::EmulateSpectrum>(this, {tEMULATE_SPECTRUM});
  table.Register<&VerOzu::ZxNextMap>(this, {tZXNEXTMAP});
  table.Register<&VerOzu::Strict>(this, {tSTRICT});
  table.Register<&VerOzu::Extended>(this, {tEXTENDED});
  table.Register<&VerOzu::LabelDirective>(this, {tLABEL, tVARIABLE});
  table.Register<&VerOzu::EndDirective>(this, {tEND});
  table.Register<&VerOzu::IncludeDirective>(this, {tINCLUDE});
  table.Register<&VerOzu::OptionSize>(this, {tOPTIONSIZE});
}

void VerOzu::Keyword(TToken t) {
  const TStatementTable::TEntry& e = p_.Table[t];
  if (env_.Recorder().Recording()) {
    if (!(e.Flags & kfReplayable))
      env_.Recorder().Spoil();
    else if (pending_ && t != tEQU)
      env_.Recorder().NoteMainLabel();
  }
  if (pending_ && !(e.Flags & kfUsesLabel)) {
    // Local labels after this statement belong to the label it carries.
    env_.Lexer.sLastMainLabel = env_.Lexer.sLastRawLabel;
    BindPendingLabel();
  }
  e.Handler(e.Family, t);
}

// A TEVODATAFOLLOWS list waiting for its data, a structure being laid out, a
// procedure; or, in the loop itself, a label waiting, a ":" or "@" read, or
// the loop running inside a statement: the next line does not start afresh.
bool VerOzu::CarriesLineState() const {
  return p_.Misc.AnyDataFollows() || env_.Machine.Segments.bInStruct || p_.Macros.ProcDepth() != 0 || pending_ ||
         bColon_ || bLocal_ || bEndPassNow_ || loopDepth_ != 1;
}

void VerOzu::Equ() { Assignment(true); }
void VerOzu::Defl() { Assignment(false); }

void VerOzu::AliasKeyword() {
  const std::string name = pending_ ? pending_->Name : std::string();
  pending_ = nullptr;
  env_.Lexer.AliasStatement(name);
}

void VerOzu::HashDefine() {
  const bool bHasLabel = pending_ != nullptr;
  pending_ = nullptr;
  env_.Lexer.HashDefineStatement(bHasLabel);
}

void VerOzu::NoEffect() {}
void VerOzu::Strict() { StrictOrExtended(true); }
void VerOzu::Extended() { StrictOrExtended(false); }
void VerOzu::LabelDirective(TToken t) { ComputedLabel(t, false); }

// The output keywords, read by their formats in the output module.
void VerOzu::OutputDirective(TToken t) { p_.Outputs.Statement(t); }

}  // namespace tevo
