// Helpers for tests that check tevo against an independent external tool
// (GNU as, the fuse utilities, srecord, cpmtools, ...). A test whose tool is
// missing fails with a message naming the Debian package to install; it never
// passes silently.
#pragma once
#include <gtest/gtest.h>

#include "harness/Host.h"

#include <string>
#include <vector>

namespace tevo::test {

// The full path of an executable found on PATH, or "" when there is none.
std::string FindTool(const std::string& name);

// Success when `tool` is on PATH; otherwise a failure whose message says
// which Debian package provides it.
::testing::AssertionResult RequireTool(const std::string& tool, const std::string& package);

// Fails the current test (and returns from it) when the tool is missing.
#ifdef _WIN32
#define TEVO_REQUIRE_TOOL(tool, package) TEVO_LINUX_ONLY("the oracle " << (tool) << " (" << (package) << ")")
#else
#define TEVO_REQUIRE_TOOL(tool, package) ASSERT_TRUE(::tevo::test::RequireTool(tool, package))
#endif

struct TToolRun {
  int ExitCode = -1;   // the tool's exit status; -1 when it could not be started or was killed
  std::string Output;  // standard output and standard error, interleaved
};

// Runs argv[0] with the given arguments in folder `cwd` (the current folder
// when empty), without a shell, and collects everything it prints.
TToolRun RunTool(const std::vector<std::string>& argv, const std::string& cwd = "");

// Quotes one argument for /bin/sh (used in messages that show a command line).
std::string ShellQuote(const std::string& arg);

}  // namespace tevo::test
