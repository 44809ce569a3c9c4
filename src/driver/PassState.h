// The counters and flags of one run that the pass driver and the statement
// handlers share.
#pragma once
#include <cstdint>
#include <string>

#include "driver/Hooks.h"

namespace tevo {

struct TPassState {
  int32_t PassNumber = 0;
  int32_t ErrorCount = 0;
  int32_t RedefCount = 0;
  int32_t UndefCount = 0;
  int32_t StatementCount = 0;
  int32_t PrevStatementCount = 0;
  int32_t StablePassCount = 0;
  int32_t StatementLine = 0;   // line of the statement being processed
  int32_t LastErrorLine = -1;  // line of the last counted error
  bool bSettling = true;
  bool bRealignRequest = false;
  bool bAbort = false;
  bool bStop = false;
  bool bPostLoop = false;
  bool bFinalPass = false;
  bool bOutputPass = false;
  bool bPasmoSource = false;
  TCompressRequest Compress;
  std::string TimeStr;
  uint32_t RunSeed = 0;
};

}  // namespace tevo
