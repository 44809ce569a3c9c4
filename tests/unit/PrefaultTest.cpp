// Mapping pages ahead on the helper thread: it never changes what a buffer
// holds, whatever the program does with the buffer meanwhile, and it leaves
// every interrupt to the main thread.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "harness/BuildKind.h"
#include "platform/Memory.h"
#include "platform/Prefault.h"

namespace tevo::platform {
namespace {

TEST(Prefault, ContentsStayAsWrittenWhileThePagesAreMapped) {
  constexpr size_t kSize = size_t{16} << 20;
  std::unique_ptr<unsigned char[]> buf(new unsigned char[kSize]);
  auto pattern = [](size_t i) { return static_cast<unsigned char>((i * 131) ^ (i >> 12)); };
  for (size_t i = 0; i < kSize / 2; ++i) buf[i] = pattern(i);
  PrefaultAsync(buf.get(), kSize);
  // The second half is written while the helper maps it, through a cursor too.
  TPrefaultCursor ahead;
  ahead.Reset(buf.get() + kSize / 2, kSize / 2);
  for (size_t i = kSize / 2; i < kSize; ++i) {
    if ((i & 0xFFFF) == 0) ahead.At(i - kSize / 2);
    buf[i] = pattern(i);
  }
  WaitForPrefaults();
  size_t wrong = 0;
  for (size_t i = 0; i < kSize; ++i) wrong += buf[i] != pattern(i);
  EXPECT_EQ(0u, wrong);

  // A buffer freed at once: the pages asked for are gone or reused, which
  // the helper passes over.
  for (int k = 0; k < 4; ++k) {
    void* p = std::malloc(size_t{4} << 20);
    ASSERT_NE(nullptr, p);
    std::memset(p, 0x5A, 4096);
    PrefaultAsync(p, size_t{4} << 20);
    std::free(p);
  }
  WaitForPrefaults();
}

// A buffer handed over to be freed goes after the requests before it (the
// helper maps its pages first, then unmaps it), and is gone once they are done.
TEST(Prefault, ABufferHandedOverIsFreedAfterTheRequestsBeforeIt) {
  constexpr bool kMapped = test::kLargeBuffersMapped;  // every buffer comes from the heap under the sanitizer
  constexpr size_t kSize = size_t{8} << 20;
  for (int k = 0; k < 3; ++k) {
    auto* p = static_cast<unsigned char*>(AllocateLarge(kSize));
    std::memset(p, 0x5A, 4096);
    PrefaultAsync(p, kSize);
    FreeLargeAsync(p, kSize);
    WaitForPrefaults();
    // Such a buffer is mapped for itself (from the heap under the sanitizer).
    if (kMapped) {
      errno = 0;
      EXPECT_NE(0, msync(p, 4096, MS_ASYNC));
      EXPECT_EQ(ENOMEM, errno);
    }
  }
  FreeLargeAsync(nullptr, 0);  // nothing to free
}

// The signals that end the run are blocked in every thread but the main one,
// so an interrupt held while a file is written is not taken by the helper.
TEST(Prefault, TheHelperLeavesInterruptsToTheMainThread) {
  std::vector<unsigned char> buf(size_t{2} << 20, 1);
  PrefaultAsync(buf.data(), buf.size());
  WaitForPrefaults();
  DIR* d = opendir("/proc/self/task");
  ASSERT_NE(nullptr, d);
  int others = 0;
  while (dirent* e = readdir(d)) {
    const std::string tid = e->d_name;
    if (tid == "." || tid == ".." || tid == std::to_string(getpid())) continue;
    std::ifstream status("/proc/self/task/" + tid + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("SigBlk:", 0) != 0) continue;
      const unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
      for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        EXPECT_NE(0ull, blocked & (1ull << (sig - 1))) << "thread " << tid << " takes signal " << sig;
      ++others;
    }
  }
  closedir(d);
  // Without the kernel call there is no helper left, and nothing to check.
  RecordProperty("helper threads", others);
}

}  // namespace
}  // namespace tevo::platform
