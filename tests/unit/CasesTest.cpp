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

// Every regular file below root, as names relative to it.
void ListFiles(const std::string& root, const std::string& rel, std::vector<std::string>& out) {
  for (const std::string& n : Entries(rel.empty() ? root : root + "/" + rel)) {
    std::string r = rel.empty() ? n : rel + "/" + n;
    if (platform::DirectoryExists(root + "/" + r))
      ListFiles(root, r, out);
    else
      out.push_back(r);
  }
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
    std::vector<std::string> inputs;
    ListFiles(caseDir, "", inputs);
    for (const std::string& f : inputs)
      if (f.rfind("expected/", 0) != 0) work.Write(f, ReadFile(caseDir + "/" + f));

    const std::string out = work.Path() + "/.stdout", err = work.Path() + "/.stderr";
    const std::string cmd = "cd '" + work.Path() + "' && '" + TEVO_EXE + "' main.asm > .stdout 2> .stderr";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const std::string exitText = ReadFile(caseDir + "/expected/exit");
    const int expectedExit = exitText.empty() ? 0 : std::atoi(exitText.c_str());
    EXPECT_EQ(WEXITSTATUS(status), expectedExit);
    EXPECT_TRUE(TextEq(ReadFile(caseDir + "/expected/stdout"), ReadFile(out)));
    EXPECT_TRUE(TextEq(ReadFile(caseDir + "/expected/stderr"), ReadFile(err)));

    std::vector<std::string> expectedFiles;
    ListFiles(caseDir + "/expected", "files", expectedFiles);
    for (const std::string& f : expectedFiles) {
      const std::string written = work.Path() + "/" + f.substr(6);
      SCOPED_TRACE("file " + f.substr(6));
      ASSERT_TRUE(platform::FileExists(written));
      EXPECT_TRUE(BytesEq(ReadFile(caseDir + "/expected/" + f), ReadFile(written)));
    }
  }
  EXPECT_GT(ran, 0) << "no fixtures found in " << casesDir;
}

}  // namespace
}  // namespace tevo
