// Every program under examples/ assembles cleanly through the real
// executable, one test per file (Examples/Example.Assembles/<name>), in a
// copy of the folder so that what it writes stays out of the tree.
#include <dirent.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "harness/Runner.h"

namespace tevo {
namespace {

const std::string& ExamplesDir() {
  static const std::string dir = std::string(TEVO_SOURCE_DIR) + "/examples";
  return dir;
}

std::vector<std::string> ExamplePrograms() {
  std::vector<std::string> out;
  if (DIR* d = opendir(ExamplesDir().c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".asm") == 0) out.push_back(n);
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, Assembles) {
  test::TTempDir work;
  const test::TFiles files = test::ReadTree(ExamplesDir());
  for (const auto& [f, bytes] : files) work.Write(f, bytes);
  if (test::ReplayComparisonWanted()) {
    test::TRunOptions o;
    o.Args = {GetParam()};
    test::RunTevo(files, o);  // fails if replay on and off differ
  }
  const std::string cmd = "cd '" + work.Path() + "' && '" + TEVO_EXE + "' '" + GetParam() + "' > .stdout 2> .stderr";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const std::string err = test::ReadFile(work.Path() + "/.stderr");
  EXPECT_EQ(WEXITSTATUS(status), 0) << err;
  EXPECT_EQ(err.find(": error:"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Examples, Example, ::testing::ValuesIn(ExamplePrograms()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           std::string n = i.param.substr(0, i.param.size() - 4);
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
}  // namespace tevo
