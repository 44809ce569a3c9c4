// Running a command line through the system's command interpreter. The
// command text is handed to /bin/sh -c as one argument: it is run as the
// command it is, and no other text ever reaches a shell.
#pragma once
#include <string>

namespace tevo::platform {

// Runs "/bin/sh -c command" in the given folder, with the assembler's
// standard input. When waiting, the command's standard output and standard
// error are collected in output until it ends; otherwise the command runs on
// by itself (detached, its output discarded) and output stays empty.
// False when the command could not be started (for example a folder that
// cannot be entered); the command's own exit status is not looked at.
bool RunShellCommand(const std::string& command, const std::string& folder, bool wait, std::string& output);

// Ends the process with code once the C streams are flushed, without running
// destructors or exit handlers (the caller flushes its C++ streams first).
// The large buffers' pages are handed back first (ReleaseLargeBuffers):
// nothing may use their contents any more.
[[noreturn]] void ExitNow(int code);

}  // namespace tevo::platform
