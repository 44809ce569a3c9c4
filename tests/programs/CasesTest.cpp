// Runs every fixture folder under tests/programs/cases through the real
// executable, one test per folder (Cases/FixtureCase.Run/<folder>), and
// compares the console streams, the exit code and the written files; a file
// the run writes that the folder does not expect is a failure too.
#include <filesystem>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <vector>

#include "harness/Runner.h"
#include "platform/Paths.h"

namespace tevo {
namespace {

using test::BytesEq;
using test::ReadFile;
using test::TextEq;

const std::string& CasesDir() {
  static const std::string dir = std::string(TEVO_SOURCE_DIR) + "/tests/programs/cases";
  return dir;
}

std::vector<std::string> CaseFolders() {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(CasesDir(), ec))
    if (e.is_directory(ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class FixtureCase : public ::testing::TestWithParam<std::string> {};

TEST_P(FixtureCase, Run) {
  const std::string caseDir = CasesDir() + "/" + GetParam();
  test::TTempDir work;
  const test::TFiles files = test::ReadTree(caseDir);
  std::set<std::string> inputs;
  test::TFiles inputFiles;
  for (const auto& [f, bytes] : files) {
    if (f.rfind("expected/", 0) == 0) continue;
    work.Write(f, bytes);
    inputs.insert(f);
    inputFiles[f] = bytes;
  }
  if (test::ReplayComparisonWanted()) test::RunTevo(inputFiles);  // fails if replay on and off differ

  const int status = test::RunTevoExe(work.Path(), {"main.asm"});
  ASSERT_GE(status, 0);
  auto expected = [&](const std::string& f) {
    auto it = files.find("expected/" + f);
    return it == files.end() ? std::string() : it->second;
  };
  const std::string exitText = expected("exit");
  EXPECT_EQ(status, exitText.empty() ? 0 : std::atoi(exitText.c_str()));
  EXPECT_TRUE(TextEq(expected("stdout"), ReadFile(work.Path() + "/.stdout")));
  EXPECT_TRUE(TextEq(expected("stderr"), ReadFile(work.Path() + "/.stderr")));

  const std::string prefix = "expected/files/";
  std::set<std::string> wanted;
  for (const auto& [f, bytes] : files) {
    if (f.rfind(prefix, 0) != 0) continue;
    const std::string name = f.substr(prefix.size());
    wanted.insert(name);
    SCOPED_TRACE("file " + name);
    const std::string written = work.Path() + "/" + name;
    ASSERT_TRUE(platform::FileExists(written));
    EXPECT_TRUE(BytesEq(bytes, ReadFile(written)));
  }
  for (const auto& [f, bytes] : test::ReadTree(work.Path())) {
    if (f == ".stdout" || f == ".stderr" || wanted.count(f)) continue;
    if (inputs.count(f) && files.at(f) == bytes) continue;  // an input left as it was
    ADD_FAILURE() << "the run wrote " << f << ", which the case does not expect";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FixtureCase, ::testing::ValuesIn(CaseFolders()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           std::string n = i.param;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
}  // namespace tevo
