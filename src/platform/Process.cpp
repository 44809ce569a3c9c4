// The command runner over fork and exec. A start failure in the child (the
// folder cannot be entered, /bin/sh cannot be run) is sent back as its errno
// through a close-on-exec pipe, so the parent knows whether the command
// started. A command that is not waited for is started from a short-lived
// intermediate child, so it is adopted by init and never left as a zombie of
// this process.
#ifndef _WIN32  // the Windows side is ProcessWin.cpp
#include "platform/Process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/Sanitizers.h"

namespace tevo::platform {

namespace {

[[noreturn]] void ReportAndExit(int statusFd) {
  const int e = errno;
  (void)!write(statusFd, &e, sizeof e);
  _exit(127);
}

// In a forked child: only async-signal-safe calls from here on.
[[noreturn]] void ExecShell(const char* folder, char* const argv[], int outFd, int statusFd) {
  if (dup2(outFd, 1) < 0 || dup2(outFd, 2) < 0) ReportAndExit(statusFd);
  if (folder[0] != '\0' && chdir(folder) != 0) ReportAndExit(statusFd);
  execv("/bin/sh", argv);
  ReportAndExit(statusFd);
}

void WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// True when the child reported no start failure (the pipe closed at exec).
bool StartedFine(int statusRead) {
  int e = 0;
  ssize_t n;
  while ((n = read(statusRead, &e, sizeof e)) < 0 && errno == EINTR) {
  }
  close(statusRead);
  return n == 0;
}

}  // namespace

bool RunShellCommand(const std::string& command, const std::string& folder, bool wait, std::string& output) {
  output.clear();
  std::string sh = "/bin/sh", dashC = "-c", cmd = command;
  char* argv[] = {sh.data(), dashC.data(), cmd.data(), nullptr};
  int status[2];
  if (pipe2(status, O_CLOEXEC) != 0) return false;

  if (!wait) {
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0) {
      close(status[0]);
      close(status[1]);
      return false;
    }
    const pid_t mid = fork();
    if (mid == 0) {
      const pid_t pid = fork();
      if (pid == 0) ExecShell(folder.c_str(), argv, devNull, status[1]);
      if (pid < 0) ReportAndExit(status[1]);
      _exit(0);
    }
    close(devNull);
    close(status[1]);
    if (mid < 0) {
      close(status[0]);
      return false;
    }
    WaitFor(mid);
    return StartedFine(status[0]);
  }

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(status[0]);
    close(status[1]);
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) ExecShell(folder.c_str(), argv, out[1], status[1]);
  close(out[1]);
  close(status[1]);
  if (pid < 0) {
    close(out[0]);
    close(status[0]);
    return false;
  }
  const bool started = StartedFine(status[0]);
  if (started) {
    char buf[4096];
    for (;;) {
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      output.append(buf, static_cast<size_t>(n));
    }
  }
  close(out[0]);
  WaitFor(pid);
  return started;
}

void ExitNow(int code) {
  std::fflush(nullptr);
  _exit(code);
}

void LimitMemory(uint64_t bytes) {
#if !TEVO_SANITIZER_RESERVES
  struct rlimit lim {};
  if (getrlimit(RLIMIT_AS, &lim) != 0) return;
  if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < bytes) bytes = lim.rlim_max;
  if (lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur <= bytes) return;
  lim.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_AS, &lim);
#else
  (void)bytes;
#endif
}

uint64_t StackLimit() {
  constexpr uint64_t kDefault = uint64_t{8} << 20;
  struct rlimit lim {};
  if (getrlimit(RLIMIT_STACK, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return kDefault;
  return static_cast<uint64_t>(lim.rlim_cur);
}

}  // namespace tevo::platform
#endif  // !_WIN32
