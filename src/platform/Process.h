// Running a command line through the system's command interpreter. The
// command text is handed to /bin/sh -c as one argument: it is run as the
// command it is, and no other text ever reaches a shell.
#pragma once
#include <cstdint>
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
[[noreturn]] void ExitNow(int code);

// The process-wide memory ceiling: a backstop behind the limits the
// assembler checks itself (string length, table and stack sizes), so that no
// input can make the program take more than about a gigabyte.
constexpr uint64_t kMemoryCeiling = uint64_t{1} << 30;

// Caps the address space of the process at `bytes`; an allocation beyond it
// fails (std::bad_alloc) instead of growing further. Does nothing in builds
// with the address, thread or memory sanitizer, which reserve far more
// address space themselves (platform/Sanitizers.h).
void LimitMemory(uint64_t bytes);

// The stack the main thread may grow to (the soft limit; 8 MB when there is none).
uint64_t StackLimit();

}  // namespace tevo::platform
