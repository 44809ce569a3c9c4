// The keyword dispatch table as the statement families fill it: every
// statement keyword reaches a handler, nothing else does, and the two flags
// the loop reads (the label taken by the handler, the line the replay may
// record) sit on exactly the keywords that have them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "harness/Context.h"

namespace tevo {
namespace {

// The instructions the encoder assembles.
const std::vector<TToken> kInstructions = {
    tADC, tADD, tAND, tBIT, tCALL, tCCF, tCP, tCPD, tCPDR, tCPI, tCPIR, tCPL, tDAA, tDEC, tDI,
    tDJNZ, tEI, tEOR, tEX, tEXX, tHALT, tIM, tIN, tINC, tIND, tINDR, tINI, tINIR, tJP, tJR, tLD,
    tLDD, tLDDR, tLDI, tLDIR, tNEG, tNOP, tOR, tOTDR, tOTIR, tOUT, tOUTD, tOUTI, tPOP, tPUSH, tRES,
    tRET, tRETI, tRETN, tRL, tRLA, tRLC, tRLCA, tRLD, tRR, tRRA, tRRC, tRRCA, tRRD, tRST, tSBC,
    tSCF, tSET, tSLA, tSLI, tSLL, tSL1, tSRA, tSRL, tSUB, tXOR, tLM, tBRLC, tBSLA, tBSRA, tBSRF,
    tBSRL, tLDDRX, tLDDX, tLDIRSCALE, tLDIRX, tLDIX, tLDPIRX, tLDWS, tMIRROR, tMUL, tNEXTREG,
    tOUTINB, tPIXELAD, tPIXELDN, tSETAE, tSWAPNIB, tTEST, tDBGBREAK, tDBGEXIT,
};

// Every other statement keyword.
const std::vector<TToken> kDirectives = {
    tALIAS, tALIGN, tCASE, tDB, tDBL, tDBLL, tDBLW, tDBTB, tDBX, tDBXO, tDBXTB, tDEFAULT, tDEFB,
    tDEFL, tDEFLBE, tDEFM, tDEFS, tDEFV, tDEFW, tDEFWBE, tDF, tDG, tDH, tDISP, tDISPTO, tDL, tDS,
    tDW, tELIF, tELSE, tELSEIF, tEMULATE_SPECTRUM, tEND, tENDCASE, tENDIF, tENDSWITCH, tENT, tEQU,
    tEXPORT_SYM, tEXTENDED, tFEND, tFOR, tFUNCTION, tHASHDEFINE, tIF, tIMPORT_BIN,
    tIMPORT_COMPARISON, tIMPORT_CPM, tIMPORT_HEX, tINCLUDE, tLABEL, tLEND, tLOCAL, tLOOP, tMACRO,
    tMALIGN, tMALIGNED, tMEM_CODE, tMEM_RO, tMEM_ROM, tMEM_SMC, tMEM_VAR, tMEM_VOID, tMEM_WO, tMEND,
    tMULTIPASS, tNEXT, tNOFLOW, tOPTIONBOOL, tOPTIONFLOAT, tOPTIONINT, tOPTIONLIST, tOPTIONSIZE,
    tORG, tOUTPUT_BIN, tOUTPUT_C, tOUTPUT_CON, tOUTPUT_CON_DATA, tOUTPUT_CON_PALETTE,
    tOUTPUT_CON_SCREEN, tOUTPUT_CPM, tOUTPUT_DB, tOUTPUT_DH, tOUTPUT_HEX, tOUTPUT_INTEL,
    tOUTPUT_LIST, tOUTPUT_MAP, tOUTPUT_NEX, tOUTPUT_NEX_DATA, tOUTPUT_NEX_PALETTE, tOUTPUT_SLD,
    tOUTPUT_NEX_SCREEN, tOUTPUT_QUELLIX, tOUTPUT_SNA, tOUTPUT_SREC, tOUTPUT_SZX, tOUTPUT_TAP,
    tOUTPUT_TAP_AUTO, tOUTPUT_TAP_BLOCK, tOUTPUT_TEXT, tOUTPUT_TZX, tOUTPUT_TZX_AUTO,
    tOUTPUT_TZX_BLOCK, tOUTPUT_UNIT, tOUTPUT_Z80, tPEND, tPROC, tPROFILE, tREPEAT, tREPT, tRETP,
    tSEGMENT, tSEND, tSETPREFIX, tSETRADIX, tSTRICT, tSTRUCT, tSWITCH, tTEVOASSERT, tTEVOCOMPRESS,
    tTEVOCOPYFILE, tTEVODATABREAKPOINT, tTEVODATAFOLLOWS, tTEVODELETEFILE, tTEVOEMUCMD, tTEVOEMUOPT,
    tTEVOERROR, tTEVOERRORHEX, tTEVOFONT, tTEVOINVOKE, tTEVOMARKUNUSED, tTEVOMARKUSED,
    tTEVOMOVEFILE, tTEVOOVERRIDE, tTEVOPALETTE, tTEVOPRINT, tTEVOPRINTHEX, tTEVOPRINTROMAN,
    tTEVORAND, tTEVOSLEEP, tTEVOSPRITES, tTEVOSYNTAXHIGHLIGHT, tTEVOTIMERSTART, tTEVOTIMERSTOP,
    tTEVO_MEM, tUNTIL, tVARIABLE, tWEND, tWHILE, tZPUSH, tZXNEXTMAP,
};

// A linear scan that answers presence alone, so a token listed twice, or in both lists, makes no
// difference to the tests.
bool In(const std::vector<TToken>& v, TToken t) { return std::find(v.begin(), v.end(), t) != v.end(); }

// Walks every value from 0 to kTokenCount - 1, so tokens that cannot start a statement are checked
// as well. A keyword newly given a handler fails here until it is added to one of the two lists
// above.
TEST(StatementTable, EveryStatementKeywordAndNothingElseHasAHandler) {
  std::ostringstream out, err;
  TAssembler ctx(out, err, "/tmp");
  for (int i = 0; i < kTokenCount; ++i) {
    const auto t = static_cast<TToken>(i);
    // A refused keyword's entry reports through the messages.
    const bool bRefused = ctx.StatementTable[t].Family == &ctx.Msg;
    // Both sides are yes/no answers and must agree, which catches an error in either direction.
    // For tLD the right side is false, so its Family must be something other than ctx.Msg; for a
    // token in neither list it is true, so Family must be ctx.Msg. EXPECT lets the loop go on and
    // name each wrong token by its number.
    EXPECT_EQ(bRefused, !In(kInstructions, t) && !In(kDirectives, t)) << "token " << i;
  }
}

TEST(StatementTable, FlagsSitOnTheirKeywords) {
  std::ostringstream out, err;
  TAssembler ctx(out, err, "/tmp");
  // The two flags are independent: tEQU is in this list and in the replayable one, while tORG and
  // tDEFL take the label without being replayable.
  const std::vector<TToken> usesLabel = {tORG, tEQU, tDEFL, tMACRO, tPROC, tPEND, tALIAS, tHASHDEFINE,
                                         tOPTIONBOOL, tOPTIONINT, tOPTIONFLOAT, tOPTIONLIST};
  // Starts from a copy of the instruction list, since all instructions carry the replay flag, and
  // adds the few data and equate directives that carry it too.
  std::vector<TToken> replayable = kInstructions;
  replayable.insert(replayable.end(), {tDB, tDEFB, tDEFM, tDW, tDEFW, tEQU});
  for (int i = 0; i < kTokenCount; ++i) {
    const auto t = static_cast<TToken>(i);
    const uint8_t f = ctx.StatementTable[t].Flags;
    // Comparing the masked value with 0 turns it into a bool whatever bit the flag occupies, so it
    // can be matched with the result of In. A flag missing from a listed keyword and a flag set on
    // an unlisted token both fail.
    EXPECT_EQ((f & kfUsesLabel) != 0, In(usesLabel, t)) << "token " << i;
    EXPECT_EQ((f & kfReplayable) != 0, In(replayable, t)) << "token " << i;
  }
}

}  // namespace
}  // namespace tevo
