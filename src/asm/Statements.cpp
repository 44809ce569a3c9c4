// The statement keywords: the few that use the pending label themselves and
// the dispatch table that sends every other keyword to the statement family
// that handles it.
#include "asm/VerOzu.h"
#include "driver/Assembler.h"

namespace tevo {

// The keywords the encoder assembles: the Z80 instructions, the
// pseudo-instruction LM, the Z80N instructions and the emulator break and
// exit codes.
static bool IsInstruction(TToken t) {
  switch (t) {
    case tADC: case tADD: case tAND: case tBIT: case tCALL: case tCCF: case tCP: case tCPD:
    case tCPDR: case tCPI: case tCPIR: case tCPL: case tDAA: case tDEC: case tDI: case tDJNZ:
    case tEI: case tEOR: case tEX: case tEXX: case tHALT: case tIM: case tIN: case tINC:
    case tIND: case tINDR: case tINI: case tINIR: case tJP: case tJR: case tLD: case tLDD:
    case tLDDR: case tLDI: case tLDIR: case tNEG: case tNOP: case tOR: case tOTDR: case tOTIR:
    case tOUT: case tOUTD: case tOUTI: case tPOP: case tPUSH: case tRES: case tRET: case tRETI:
    case tRETN: case tRL: case tRLA: case tRLC: case tRLCA: case tRLD: case tRR: case tRRA:
    case tRRC: case tRRCA: case tRRD: case tRST: case tSBC: case tSCF: case tSET: case tSLA:
    case tSLI: case tSLL: case tSL1: case tSRA: case tSRL: case tSUB: case tXOR: case tLM:
    case tBRLC: case tBSLA: case tBSRA: case tBSRF: case tBSRL: case tLDDRX: case tLDDX:
    case tLDIRSCALE: case tLDIRX: case tLDIX: case tLDPIRX: case tLDWS: case tMIRROR: case tMUL:
    case tNEXTREG: case tOUTINB: case tPIXELAD: case tPIXELDN: case tSETAE: case tSWAPNIB: case tTEST:
    case tDBGBREAK: case tDBGEXIT:
      return true;
    default:
      return false;
  }
}

// The keywords whose lines the replay may record: the instructions, the
// plain data lists and EQU.
static bool Replayable(TToken t) {
  switch (t) {
    case tDB: case tDEFB: case tDEFM: case tDW: case tDEFW: case tEQU: return true;
    default: return IsInstruction(t);
  }
}

void VerOzu::Keyword(TToken t) {
  if (ctx_.Recorder().Recording()) {
    if (!Replayable(t))
      ctx_.Recorder().Spoil();
    else if (pending_ && t != tEQU)
      ctx_.Recorder().NoteMainLabel();
  }
  if (LabelKeyword(t)) return;
  if (pending_) {
    // Local labels after this statement belong to the label it carries.
    ctx_.Lexer.sLastMainLabel = ctx_.Lexer.sLastRawLabel;
    BindPendingLabel();
  }
  Dispatch(t);
}

bool VerOzu::LabelKeyword(TToken t) {
  TLexer& L = ctx_.Lexer;
  switch (t) {
    case tORG: OrgDirective(); return true;
    case tEQU: Assignment(true); return true;
    case tDEFL: Assignment(false); return true;
    case tMACRO: ctx_.Macros.Definition(); return true;
    case tPROC: ctx_.Macros.Proc(); return true;
    case tPEND: ctx_.Macros.Pend(); return true;
    case tALIAS: {
      const std::string name = pending_ ? pending_->Name : std::string();
      pending_ = nullptr;
      L.AliasStatement(name);
      return true;
    }
    case tHASHDEFINE: {
      const bool bHasLabel = pending_ != nullptr;
      pending_ = nullptr;
      L.HashDefineStatement(bHasLabel);
      return true;
    }
    case tOPTIONBOOL:
    case tOPTIONINT:
    case tOPTIONFLOAT:
    case tOPTIONLIST: OptionDeclaration(t); return true;
    default: return false;
  }
}

void VerOzu::Dispatch(TToken t) {
  if (IsInstruction(t)) {
    ctx_.Z80.AssembleInstruction(t);
    return;
  }
  switch (t) {
    // Data.
    case tDB: case tDEFB: case tDEFM: case tDW: case tDEFW: case tDEFWBE: case tDL: case tDEFLBE:
    case tDF: case tDG: case tDH: case tDS: case tDEFS: case tDEFV: case tDBL: case tDBLL:
    case tDBLW: case tDBTB: case tDBX: case tDBXO: case tDBXTB: case tTEVOEMUCMD:
      ctx_.Data.DataDirective(t);
      return;

    case tIF: case tELSE: case tELSEIF: case tELIF: case tENDIF: case tSWITCH: case tCASE:
    case tDEFAULT: case tENDCASE: case tENDSWITCH:
      ctx_.Conditionals.Statement(t);
      return;

    case tLOOP: case tLEND: case tREPT: case tREPEAT: case tUNTIL: case tWHILE: case tWEND:
    case tFOR: case tNEXT: case tFEND:
      ctx_.Loops.Statement(t);
      return;

    case tMEND: case tLOCAL: case tRETP: ctx_.Macros.Statement(t); return;

    case tSTRUCT: case tSEND: case tSEGMENT: case tALIGN: case tMALIGN: case tMALIGNED:
      ctx_.Structures.Statement(t);
      return;

    case tDISP: case tDISPTO: case tNOFLOW: case tMEM_CODE: case tMEM_RO: case tMEM_ROM:
    case tMEM_SMC: case tMEM_VAR: case tMEM_VOID: case tMEM_WO: case tTEVOMARKUSED:
    case tTEVOMARKUNUSED:
      MachineDirective(t);
      return;

    case tENT: return;  // accepted, no effect
    case tEMULATE_SPECTRUM: EmulateSpectrum(); return;
    case tZXNEXTMAP: ZxNextMap(); return;
    case tSTRICT: StrictOrExtended(true); return;
    case tEXTENDED: StrictOrExtended(false); return;
    case tLABEL: case tVARIABLE: ComputedLabel(t, false); return;
    case tEND: EndDirective(); return;
    case tTEVOCOMPRESS: ctx_.Compression.Directive(); return;
    case tSETRADIX: case tMULTIPASS:
    case tSETPREFIX: case tPROFILE: case tZPUSH: case tTEVOASSERT:
    case tTEVODATABREAKPOINT: case tTEVODATAFOLLOWS: case tTEVOEMUOPT: case tTEVOERROR:
    case tTEVOERRORHEX: case tTEVOFONT: case tTEVOOVERRIDE: case tTEVOPALETTE: case tTEVOPRINT:
    case tTEVOPRINTHEX: case tTEVOPRINTROMAN: case tTEVORAND: case tTEVOSLEEP: case tTEVOSPRITES:
    case tTEVOSYNTAXHIGHLIGHT: case tTEVOTIMERSTART: case tTEVOTIMERSTOP: case tTEVO_MEM:
      ctx_.Misc.Statement(t);
      return;

    case tIMPORT_BIN: case tIMPORT_COMPARISON: case tIMPORT_CPM: case tIMPORT_HEX:
      ctx_.Imports.Statement(t);
      return;

    case tINCLUDE: IncludeDirective(); return;
    case tOPTIONSIZE: OptionSize(); return;
    case tFUNCTION: ctx_.Functions.Definition(); return;

    case tOUTPUT_BIN: case tOUTPUT_C: case tOUTPUT_CPM: case tOUTPUT_DB: case tOUTPUT_DH:
    case tOUTPUT_HEX: case tOUTPUT_INTEL: case tOUTPUT_LIST: case tOUTPUT_MAP: case tOUTPUT_QUELLIX:
    case tOUTPUT_SNA: case tOUTPUT_SREC: case tOUTPUT_SZX: case tOUTPUT_TAP: case tOUTPUT_TAP_AUTO:
    case tOUTPUT_TAP_BLOCK: case tOUTPUT_TEXT: case tOUTPUT_TZX: case tOUTPUT_TZX_AUTO:
    case tOUTPUT_TZX_BLOCK: case tOUTPUT_UNIT: case tOUTPUT_Z80: case tEXPORT_SYM: case tTEVOINVOKE:
    case tTEVOCOPYFILE: case tTEVOMOVEFILE: case tTEVODELETEFILE: case tOUTPUT_NEX: case tOUTPUT_SLD:
      OutputDirective(t);
      return;

    case tOUTPUT_NEX_DATA: case tOUTPUT_NEX_SCREEN: case tOUTPUT_NEX_PALETTE: NexAttachment(t); return;

    // The keyword alone; what follows is read as further statements.
    case tOUTPUT_CON: case tOUTPUT_CON_DATA: case tOUTPUT_CON_PALETTE: case tOUTPUT_CON_SCREEN: return;

    // Registers, conditions, operators, expression functions, the keywords
    // of the function language and the rejected directives.
    default: ctx_.Msg.Error(ecSyntax); return;
  }
}

// The NEX attachments.
void VerOzu::NexAttachment(TToken t) { ctx_.Nex.Statement(t); }

// The output keywords, read by their formats in the output module.
void VerOzu::OutputDirective(TToken t) { ctx_.OutputDirectives.Statement(t); }

}  // namespace tevo
