// File operations and commands over the platform layer. Names are the
// recorded (resolved) ones; the failure lines quote them as recorded.
#include "output/FileOperations.h"

#include "output/Common.h"
#include "output/Dispatcher.h"
#include "output/WriterEnv.h"
#include "platform/FileOps.h"
#include "platform/Process.h"

namespace tevo {

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// Directory holds the destination name that TevoCopyOrMove recorded. OutputPath is applied only
// for the host call, so the failure line still shows both names as they were recorded.
void CopyOutputFile(const TFILE_Def& e, const TWriterEnv& env) {
  if (!platform::CopyFileNoOverwrite(env.OutputPath(e.FileName), env.OutputPath(e.Directory)))
    env.ConsoleLine("CopyFile failed " + Quoted(e.FileName) + " to " + Quoted(e.Directory));
}

void MoveOutputFile(const TFILE_Def& e, const TWriterEnv& env) {
  if (!platform::MoveFileNoReplace(env.OutputPath(e.FileName), env.OutputPath(e.Directory)))
    env.ConsoleLine("MoveFile failed " + Quoted(e.FileName) + " to " + Quoted(e.Directory));
}

void DeleteOutputFile(const TFILE_Def& e, const TWriterEnv& env) {
  if (!platform::DeleteFile(env.OutputPath(e.FileName))) env.ConsoleLine("DeleteFile failed " + Quoted(e.FileName));
}

// FileName is the command line itself, so it is passed on as it stands and only the folder goes
// through OutputPath. An empty Directory, recorded when no folder was given, becomes ".".
std::string InvokeCommand(const TFILE_Def& e, const TWriterEnv& env) {
  const std::string folder = env.OutputPath(e.Directory.empty() ? std::string(".") : e.Directory);
  std::string output;
  // Start serves as the wait flag here: TevoInvoke stores 1 unless the source gave a wait operand
  // of 0.
  if (!platform::RunShellCommand(e.FileName, folder, e.Start != 0, output))
    env.ConsoleLine("Unable to invoke [" + e.FileName + "]");
  return output;
}

// The lambdas keep a reference to env, so it must outlive every dispatch made through d. The text
// returned by InvokeCommand is dropped.
void RegisterFileOperationWriters(TOutputDispatcher& d, const TWriterEnv& env) {
  d.SetWriter(ftFileCopy, [&env](const TFILE_Def& e) { CopyOutputFile(e, env); });
  d.SetWriter(ftFileMove, [&env](const TFILE_Def& e) { MoveOutputFile(e, env); });
  d.SetWriter(ftFileDelete, [&env](const TFILE_Def& e) { DeleteOutputFile(e, env); });
  d.SetWriter(ftInvoke, [&env](const TFILE_Def& e) { InvokeCommand(e, env); });
}

}  // namespace tevo
