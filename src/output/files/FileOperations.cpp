// File operations and commands over the platform layer. Names are the
// recorded (resolved) ones; the failure lines quote them as recorded.
#include "output/files/FileOperations.h"

#include <optional>

#include "output/Common.h"
#include "output/Formats.h"
#include "output/OutputDirectives.h"
#include "output/OutputOperands.h"
#include "output/WriterEnv.h"
#include "platform/FileOps.h"
#include "platform/Process.h"

namespace tevo {

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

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

std::string InvokeCommand(const TFILE_Def& e, const TWriterEnv& env) {
  const std::string folder = env.OutputPath(e.Directory.empty() ? std::string(".") : e.Directory);
  std::string output;
  if (!platform::RunShellCommand(e.FileName, folder, e.Start != 0, output))
    env.ConsoleLine("Unable to invoke [" + e.FileName + "]");
  return output;
}

namespace {

// TEVOINVOKE command [, folder [, wait]]
void ReadInvoke(TOutputOperands& in, TFileKind) {
  std::string command;
  if (!in.FileName(command)) return;
  std::optional<std::string> folder;
  std::optional<int32_t> wait;
  if (in.More()) {
    std::string f;
    if (!in.FileName(f)) return;
    folder = std::move(f);
    if (in.More()) wait = in.Integer();
  }
  in.Directives().TevoInvoke(command, folder, wait);
}

// TEVOCOPYFILE / TEVOMOVEFILE source, destination; TEVODELETEFILE name.
void ReadFileOperation(TOutputOperands& in, TFileKind kind) {
  std::string source;
  if (!in.FileName(source)) return;
  if (kind == ftFileDelete) {
    in.Directives().TevoDeleteFile(source);
    return;
  }
  std::string destination;
  if (!in.Comma() || !in.FileName(destination)) return;
  in.Directives().TevoCopyOrMove(kind, source, destination);
}

}  // namespace

void RegisterFileOperations(TFormatRegistry& r) {
  const TWriterEnv* env = &r.Env();
  r.Keyword(tTEVOCOPYFILE, ftFileCopy, ReadFileOperation);
  r.Writer(ftFileCopy, [env](const TFILE_Def& e) { CopyOutputFile(e, *env); });
  r.Keyword(tTEVOMOVEFILE, ftFileMove, ReadFileOperation);
  r.Writer(ftFileMove, [env](const TFILE_Def& e) { MoveOutputFile(e, *env); });
  r.Keyword(tTEVODELETEFILE, ftFileDelete, ReadFileOperation);
  r.Writer(ftFileDelete, [env](const TFILE_Def& e) { DeleteOutputFile(e, *env); });
  // Run after every other entry has been written (TOutputDispatcher::Dispatch).
  r.Keyword(tTEVOINVOKE, ftInvoke, ReadInvoke);
  r.Writer(ftInvoke, [env](const TFILE_Def& e) { InvokeCommand(e, *env); });
}

}  // namespace tevo
