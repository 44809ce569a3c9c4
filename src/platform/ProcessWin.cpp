// The command runner, exit and limits over Win32. A command line runs as
// "cmd.exe /S /C "command"": with /S the interpreter takes off the outer
// quotes only, so the command is run as the text it is. The interpreter is
// the one %ComSpec% names (cmd.exe on the search path when it names none).
#ifdef _WIN32
#include "platform/Process.h"

#include "platform/WinApi.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Sanitizers.h"

// Arguments reach every program as typed: the C runtime's start-up code
// reads this flag and expands no wildcards ("*.asm" stays "*.asm").
extern "C" int _dowildcard = 0;

namespace tevo::platform {

namespace {

std::string CommandInterpreter() {
  char buf[MAX_PATH + 1];
  const DWORD n = GetEnvironmentVariableA("ComSpec", buf, sizeof buf);
  if (n > 0 && n < sizeof buf) return std::string(buf, n);
  return "cmd.exe";
}

// A handle to the NUL device that the child inherits.
HANDLE InheritableNul(DWORD access) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

bool RunShellCommand(const std::string& command, const std::string& folder, bool wait, std::string& output) {
  output.clear();
  if (command.find('\0') != std::string::npos || folder.find('\0') != std::string::npos) return false;
  const std::string interpreter = CommandInterpreter();
  std::string line = "\"" + interpreter + "\" /S /C \"" + command + "\"";
  std::vector<char> mutableLine(line.begin(), line.end());
  mutableLine.push_back('\0');

  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (wait) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);  // only the child's end is inherited
  } else {
    writeEnd = InheritableNul(GENERIC_WRITE);
    if (writeEnd == INVALID_HANDLE_VALUE) return false;
  }
  // The command reads the assembler's standard input, as on Linux.
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE inputCopy = nullptr;
  if (input && input != INVALID_HANDLE_VALUE)
    DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &inputCopy, 0, TRUE, DUPLICATE_SAME_ACCESS);
  if (!inputCopy) inputCopy = InheritableNul(GENERIC_READ);

  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inputCopy;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi{};
  const DWORD flags = wait ? 0 : (DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP);
  const bool started = CreateProcessA(interpreter.c_str(), mutableLine.data(), nullptr, nullptr, TRUE, flags,
                                      nullptr, folder.empty() ? nullptr : folder.c_str(), &si, &pi) != 0;
  CloseHandle(writeEnd);
  if (inputCopy && inputCopy != INVALID_HANDLE_VALUE) CloseHandle(inputCopy);
  if (started && wait) {
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0) output.append(buf, n);
    WaitForSingleObject(pi.hProcess, INFINITE);
  }
  if (readEnd) CloseHandle(readEnd);
  if (started) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  return started;
}

void ExitNow(int code) {
  std::fflush(nullptr);
  _exit(code);
}

// The ceiling is a job limit on the memory the process commits, the
// system's own counterpart of the address-space limit on Linux.
void LimitMemory(uint64_t bytes) {
#if !TEVO_SANITIZER_RESERVES
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (!job) return;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  // Commands it runs are in the job too, as on Linux they inherit the limit.
  info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
  info.ProcessMemoryLimit = static_cast<SIZE_T>(bytes);
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info) ||
      !AssignProcessToJobObject(job, GetCurrentProcess()))
    CloseHandle(job);
  // Otherwise the job stays open as long as the process lives.
#else
  (void)bytes;
#endif
}

// What the main thread's stack may grow to: its reserved size.
uint64_t StackLimit() {
  ULONG_PTR low = 0, high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  if (high > low) return static_cast<uint64_t>(high - low);
  return uint64_t{8} << 20;
}

}  // namespace tevo::platform
#endif  // _WIN32
