// Every program under examples/ assembles cleanly through the real
// executable, one test per file (Examples/Example.Assembles/<name>), in a
// copy of the folder so that what it writes stays out of the tree.
#include <filesystem>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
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
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(ExamplesDir(), ec)) {
    const std::string n = e.path().filename().string();
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".asm") == 0) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

class Example : public ::testing::TestWithParam<std::string> {};

// The executable ends without freeing what the last run holds: every file
// it wrote must still be whole, byte for byte what the same run in process
// writes (but for the time in a tape's header), and its standard output the same.
TEST_P(Example, Assembles) {
  test::TTempDir work;
  const test::TFiles files = test::ReadTree(ExamplesDir());
  for (const auto& [f, bytes] : files) work.Write(f, bytes);
  test::TRunOptions o;
  o.Args = {GetParam()};
  const test::TRunResult inProcess = test::RunTevo(files, o);  // also compares replay on and off when asked
  const int status = test::RunTevoExe(work.Path(), {GetParam()});
  const std::string err = test::ReadFile(work.Path() + "/.stderr");
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(err.find(": error:"), std::string::npos) << err;
  test::TFiles written = test::ReadTree(work.Path());
  written.erase(".stdout");
  written.erase(".stderr");
  for (auto it = written.begin(); it != written.end();) {
    const auto input = files.find(it->first);
    it = input != files.end() && input->second == it->second ? written.erase(it) : std::next(it);
  }
  ASSERT_EQ(written.size(), inProcess.Written.size());
  for (const auto& [name, bytes] : inProcess.Written) {
    const auto exe = written.find(name);
    ASSERT_NE(exe, written.end()) << name;
    // A tape's header holds the time of the run: the executable's is the clock's.
    if (bytes.find(o.TimeStr) != std::string::npos) {
      EXPECT_FALSE(exe->second.empty()) << name;
      continue;
    }
    EXPECT_TRUE(test::BytesEq(bytes, exe->second)) << name;
  }
  EXPECT_EQ(test::ReadFile(work.Path() + "/.stdout"), inProcess.Out);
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
