// Runs every fixture folder under tests/cases through the real executable
// and compares the console streams, the exit code and the written files.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "harness/Runner.h"
#include "platform/Paths.h"

namespace tevo {
namespace {

using test::BytesEq;
using test::ReadFile;
using test::TextEq;

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") out.push_back(n);
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Cases, EveryFixtureGivesItsExpectedResult) {
  const std::string casesDir = std::string(TEVO_SOURCE_DIR) + "/tests/cases";
  int ran = 0;
  for (const std::string& name : Entries(casesDir)) {
    const std::string caseDir = casesDir + "/" + name;
    if (!platform::DirectoryExists(caseDir)) continue;
    SCOPED_TRACE("case " + name);
    ++ran;
    test::TTempDir work;
    const test::TFiles files = test::ReadTree(caseDir);
    for (const auto& [f, bytes] : files)
      if (f.rfind("expected/", 0) != 0) work.Write(f, bytes);

    const std::string out = work.Path() + "/.stdout", err = work.Path() + "/.stderr";
    const std::string cmd = "cd '" + work.Path() + "' && '" + TEVO_EXE + "' main.asm > .stdout 2> .stderr";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    auto expected = [&](const std::string& f) {
      auto it = files.find("expected/" + f);
      return it == files.end() ? std::string() : it->second;
    };
    const std::string exitText = expected("exit");
    const int expectedExit = exitText.empty() ? 0 : std::atoi(exitText.c_str());
    EXPECT_EQ(WEXITSTATUS(status), expectedExit);
    EXPECT_TRUE(TextEq(expected("stdout"), ReadFile(out)));
    EXPECT_TRUE(TextEq(expected("stderr"), ReadFile(err)));

    const std::string prefix = "expected/files/";
    for (const auto& [f, bytes] : files) {
      if (f.rfind(prefix, 0) != 0) continue;
      const std::string written = work.Path() + "/" + f.substr(prefix.size());
      SCOPED_TRACE("file " + f.substr(prefix.size()));
      ASSERT_TRUE(platform::FileExists(written));
      EXPECT_TRUE(BytesEq(bytes, ReadFile(written)));
    }
  }
  EXPECT_GT(ran, 0) << "no fixtures found in " << casesDir;
}

}  // namespace
}  // namespace tevo
