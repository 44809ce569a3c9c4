// Every program under examples/ assembles cleanly through the real
// executable, one test per file (Examples/Example.Assembles/<name>), in a
// copy of the folder so that what it writes stays out of the tree; the
// program in another assembler's syntax is converted first.
#include <filesystem>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "harness/Oracle.h"
#include "harness/Host.h"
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

// examples/pasmo/ holds a program in pasmo's syntax (the loop above leaves
// it alone): the executable tevo-convert writes it in tevo's dialect, the
// executable tevo assembles that where it was written, and the bytes are
// pasmo's own.
TEST(Examples, PasmoProgramIsConvertedThenAssembled) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("the oracle pasmo (pasmo)");
#else
  TEVO_REQUIRE_TOOL("pasmo", "pasmo");
  test::TTempDir work;
  const test::TFiles files = test::ReadTree(ExamplesDir() + "/pasmo");
  ASSERT_TRUE(files.count("border.asm"));
  for (const auto& [f, bytes] : files) work.Write(f, bytes);
  const test::TToolRun peer = test::RunTool({"pasmo", "border.asm", "peer.bin"}, work.Path());
  ASSERT_EQ(peer.ExitCode, 0) << peer.Output;
  const std::string cmd = "cd '" + work.Path() + "' && '" + TEVO_CONVERT_EXE +
                          "' --from pasmo -o converted border.asm > .convert && cd converted && '" + TEVO_EXE +
                          "' border.asm > .stdout 2> .stderr";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << test::ReadFile(work.Path() + "/.convert")
                                    << test::ReadFile(work.Path() + "/converted/.stderr");
  EXPECT_EQ(test::ReadFile(work.Path() + "/converted/.stdout"), "Assembling: border.asm\nAssembled: border.asm\n"
            "Note: no file written: no output directive was assembled\n");
  test::TFiles converted = test::ReadTree(work.Path() + "/converted");
  converted["build.asm"] = " INCLUDE \"border.asm\"\n OUTPUT_BIN \"border.bin\", $8000, $ - $8000\n";
  test::TRunOptions o;
  o.Args = {"build.asm"};
  const test::TRunResult built = test::RunTevo(converted, o);
  ASSERT_TRUE(built.Written.count("border.bin")) << built.Err;
  EXPECT_TRUE(test::BytesEq(test::ReadFile(work.Path() + "/peer.bin"), built.Written.at("border.bin")));
#endif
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
