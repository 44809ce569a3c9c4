// The host actions a source asks for after assembly: TEVOCOPYFILE,
// TEVOMOVEFILE and TEVODELETEFILE act on files in table order among the
// other outputs; TEVOINVOKE runs a command line through /bin/sh -c after
// every other output (the dispatcher runs those last, in table order). A
// failure prints its line on standard error and never affects the run.
#pragma once
#include <string>

namespace tevo {

class TOutputDispatcher;
class TWriterEnv;
struct TFILE_Def;

void CopyOutputFile(const TFILE_Def& e, const TWriterEnv& env);
void MoveOutputFile(const TFILE_Def& e, const TWriterEnv& env);
void DeleteOutputFile(const TFILE_Def& e, const TWriterEnv& env);
// Runs the command in its folder (the run's current folder when none was
// given), waiting for it when the entry says so; returns what it wrote
// (empty when not waiting).
std::string InvokeCommand(const TFILE_Def& e, const TWriterEnv& env);


}  // namespace tevo
