// Finding and running the external tools that serve as test oracles. They
// are Linux programs: on the Windows build none is found and none runs (the
// tests that need them are skipped, harness/Host.h).
#include "harness/Oracle.h"

#ifdef _WIN32

namespace tevo::test {

// Tools are located by walking PATH and started without a shell, with both output streams gathered
// through one pipe. RequireTool turns an empty answer from FindTool into a failure that names the
// package, so a test calls it before relying on RunTool. RunTool does no such check itself and
// reports a failed start through ExitCode -1 and a message. The Windows half has the same
// functions but starts nothing.
std::string FindTool(const std::string&) { return ""; }

::testing::AssertionResult RequireTool(const std::string& tool, const std::string& package) {
  return ::testing::AssertionFailure() << "the oracle tool '" << tool << "' (Debian package '" << package
                                       << "') runs on Linux only";
}

std::string ShellQuote(const std::string& arg) { return "\"" + arg + "\""; }

TToolRun RunTool(const std::vector<std::string>& argv, const std::string&) {
  TToolRun result;
  if (!argv.empty()) result.Output = "cannot start " + argv[0] + " (a Linux tool)";
  return result;
}

}  // namespace tevo::test

#else

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace tevo::test {

std::string FindTool(const std::string& name) {
  // A name with a slash is taken as a path and is not looked up in PATH.
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The test is <= so that an empty last entry counts too: "/bin:" has size 5, and start 5 still
  // yields "./" + name.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty PATH entry means the current folder.
    std::string full = end > start ? dirs.substr(start, end - start) + "/" + name : "./" + name;
    struct stat st;
    // A folder can pass the X_OK test as well, so a regular file is demanded first.
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
      return full;
    start = end + 1;
  }
  return "";
}

::testing::AssertionResult RequireTool(const std::string& tool, const std::string& package) {
  if (!FindTool(tool).empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the oracle tool '" << tool << "' is not installed; install the Debian package '"
         << package << "' (apt-get install " << package << ", or run scripts/install-deps)";
}

// Only the single quote is special inside single quotes: it closes the string, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

TToolRun RunTool(const std::vector<std::string>& argv, const std::string& cwd) {
  TToolRun result;
  if (argv.empty()) return result;
  int fds[2];
  if (pipe(fds) != 0) return result;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The actions run in this order in the child, so the pipe must be copied to 1 and 2 before its
  // own descriptors are closed.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds the write end, read never reports the end of the output and the loop
  // below would hang.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    result.Output = "cannot start " + argv[0];
    return result;
  }
  // The output is drained before waitpid, because a tool that fills the pipe blocks until someone
  // reads and would never exit.
  char buf[65536];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) result.Output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace tevo::test
#endif  // !_WIN32
