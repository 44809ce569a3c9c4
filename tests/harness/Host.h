// Tests that need what only the Linux build has: the external oracle tools,
// the libraries Debian builds for Linux only (libz80ex, libspectrum), FIFOs,
// symbolic links, fork and signals. On the Windows build such a test is
// skipped, saying why; on Linux it runs (and fails when its oracle is missing).
#pragma once
#include <gtest/gtest.h>

#ifdef _WIN32
#define TEVO_LINUX_ONLY(why) GTEST_SKIP() << "Linux only: " << why
#else
#define TEVO_LINUX_ONLY(why) static_cast<void>(0)
#endif

// The counterpart: a test of what only the Windows build does (cmd.exe, drive letters).
#ifdef _WIN32
#define TEVO_WINDOWS_ONLY(why) static_cast<void>(0)
#else
#define TEVO_WINDOWS_ONLY(why) GTEST_SKIP() << "Windows only: " << why
#endif
