// Platform layer: line splitting, text decoding, paths, the time string and the interrupt guard around file writes.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "harness/Host.h"
#include "harness/Runner.h"
#include "output/OutputFiles.h"
#include "platform/Clock.h"
#include "platform/Interrupts.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace tevo::platform {
namespace {

using Lines = std::vector<std::string>;

TEST(TextFile, SplitsAtEveryLineEnd) {
  struct Case {
    std::string Text;
    Lines Expected;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},  // CR then CR LF: two line ends
      {"\n", {""}},
      {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},  // NUL bytes are kept
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.Text), c.Expected) << "text: " << c.Text;
}

// A plain character loop, as an independent reference for the line split.
std::vector<std::string> ReferenceSplit(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, i = 0, n = text.size();
  while (i < n) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text, start, i - start);
      i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < n) lines.emplace_back(text, start, n - start);
  return lines;
}

TEST(TextFile, LineViewsSplitLikeLines) {
  // Random mixes of text, CR and LF: the views must match the reference split.
  // Longer texts have fewer line ends and longer lines.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const bool longer = round >= 2000;
    int len = static_cast<int>(next() % (longer ? 200 : 40));
    for (int i = 0; i < len; ++i) text += longer ? "abcdefgh\r\n"[next() % 10] : "ab\r\n"[next() % 4];
    std::vector<std::string> owned = ReferenceSplit(text);
    const TLineViews views = SplitLineViews(text);
    ASSERT_EQ(views.size(), owned.size()) << text;
    for (size_t i = 0; i < views.size(); ++i) EXPECT_EQ(std::string(views[i]), owned[i]);
  }
}

// Files are read in pieces straight into the text: every size around the
// piece (64K) must come back whole, and a file that reports no size but
// has contents (as those under /proc do) too.
TEST(TextFile, ReadsWholeFilesOfEverySize) {
  test::TTempDir dir;
  uint32_t seed = 7;
  for (const size_t size : {size_t{0}, size_t{1}, size_t{4095}, size_t{32767}, size_t{1} << 17, (size_t{1} << 17) + 1,
                            (size_t{1} << 18) - 1, size_t{300001}}) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    std::string name = std::to_string(size);
    name.insert(0, 1, 'f');
    dir.Write(name, bytes);
    const std::string path = dir.Path() + "/" + name;
    std::string read = "old contents";
    ASSERT_TRUE(ReadFileBytes(path, read)) << size;
    EXPECT_EQ(read.size(), size);
    EXPECT_TRUE(read == bytes) << size;
  }
  std::string status;
  ASSERT_TRUE(ReadFileBytes("/proc/self/status", status));
  EXPECT_NE(status.find("Pid:"), std::string::npos);
  std::string none;
  EXPECT_FALSE(ReadFileBytes(dir.Path() + "/missing", none));
  EXPECT_FALSE(ReadFileBytes(dir.Path(), none));  // a folder
}

// A source's lines must be those of the whole text, with CR, LF and CR LF
// anywhere (also across the pieces of the read), and a byte-order mark
// still decodes.
TEST(TextFile, SourcesReadWithTheirLines) {
  test::TTempDir dir;
  uint32_t seed = 99;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  struct TCase {
    size_t Size;
    const char* Mark;
  };
  for (const TCase& c : {TCase{(size_t{1} << 20) - 1, ""}, TCase{size_t{1} << 20, ""}, TCase{(size_t{3} << 20) + 17, ""},
                         TCase{(size_t{1} << 20) + 5, "\xEF\xBB\xBF"}, TCase{1000, ""}}) {
    std::string bytes = c.Mark;
    while (bytes.size() < c.Size) bytes += "ab c\r\n;\t"[next() % 9];
    for (size_t at = size_t{1} << 17; at + 1 < bytes.size(); at += size_t{1} << 17) {
      bytes[at - 1] = '\r';  // a CR LF across the piece boundary
      bytes[at] = '\n';
    }
    const std::string name = std::string("s").append(std::to_string(c.Size)).append(".asm");
    dir.Write(name, bytes);
    std::string text = "old";
    TLineViews lines;
    ASSERT_TRUE(ReadSourceText(dir.Path() + "/" + name, text, lines)) << c.Size;
    const std::string expectedText = DecodeText(bytes);
    ASSERT_EQ(text, expectedText) << c.Size;
    const std::vector<std::string> expected = ReferenceSplit(expectedText);
    ASSERT_EQ(lines.size(), expected.size()) << c.Size;
    for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(std::string(lines[i]), expected[i]) << c.Size << " " << i;
    ASSERT_TRUE(lines.empty() || (lines.front().data() >= text.data() && lines.back().data() <= text.data() + text.size()));
  }
  std::string text;
  TLineViews lines;
  EXPECT_FALSE(ReadSourceText(dir.Path() + "/missing", text, lines));
  EXPECT_TRUE(lines.empty());
}

TEST(TextFile, ByteOrderMarksSelectTheDecoding) {
  EXPECT_EQ(DecodeText("\xEF\xBB\xBF" "ab\xC3\xA9"), "ab\xE9");          // UTF-8 e-acute
  EXPECT_EQ(DecodeText("\xEF\xBB\xBF\xE2\x82\xAC"), "\x80");           // euro sign
  EXPECT_EQ(DecodeText("\xEF\xBB\xBF\xE4\xB8\x80"), "?");              // outside the code page
  EXPECT_EQ(DecodeText(std::string("\xFF\xFE" "a\0\xE9\0", 6)), "a\xE9");  // UTF-16 LE
  EXPECT_EQ(DecodeText(std::string("\xFE\xFF\0a\0\xE9", 6)), "a\xE9");     // UTF-16 BE
  EXPECT_EQ(DecodeText("\xC3\xA9"), "\xC3\xA9");  // no mark: bytes as they are
  EXPECT_EQ(DecodeText("\xEF\xBB\xBF\xC3"), "?");  // truncated sequence
}

TEST(Paths, SeparatorsAndParts) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("the Linux path rules (the Windows ones: WindowsPathRules)");
#else
  EXPECT_EQ(NormalizeSeparators("a\\b/c"), "a/b/c");
  EXPECT_EQ(NamePart("dir\\sub/file.asm"), "file.asm");
  EXPECT_EQ(FolderPart("dir\\sub/file.asm"), "dir/sub");
  EXPECT_EQ(FolderPart("/file.asm"), "/");
  EXPECT_EQ(FolderPart("file.asm"), "");
  EXPECT_EQ(JoinPath("/a/b/", "c\\d"), "/a/b/c/d");
  EXPECT_EQ(JoinPath("/a", "/abs"), "/abs");
  EXPECT_EQ(JoinPath("/", "x"), "/x");
#endif
}

// On Windows names keep their drive letters and backslashes: "/" is written
// as "\", a name with a drive, a share or a leading separator is absolute,
// and the root keeps its separator.
TEST(Paths, WindowsPathRules) {
#ifndef _WIN32
  TEVO_WINDOWS_ONLY("drive letters (the Linux rules: SeparatorsAndParts)");
#else
  EXPECT_EQ(NormalizeSeparators("a/b\\c"), "a\\b\\c");
  for (const char* absolute : {"C:\\x", "c:/x", "C:x", "\\x", "/x", "\\\\server\\share\\x"})
    EXPECT_TRUE(IsAbsolute(absolute)) << absolute;
  for (const char* relative : {"x", "a\\b", "a/b", ""}) EXPECT_FALSE(IsAbsolute(relative)) << relative;
  EXPECT_EQ(NamePart("C:\\dir\\file.asm"), "file.asm");
  EXPECT_EQ(NamePart("C:file.asm"), "file.asm");
  EXPECT_EQ(NamePart("dir/file.asm"), "file.asm");
  EXPECT_EQ(FolderPart("C:\\dir\\sub/file.asm"), "C:\\dir\\sub");
  EXPECT_EQ(FolderPart("C:\\file.asm"), "C:\\");
  EXPECT_EQ(FolderPart("\\file.asm"), "\\");
  EXPECT_EQ(FolderPart("C:file.asm"), "C:");
  EXPECT_EQ(FolderPart("\\\\server\\share\\file.asm"), "\\\\server\\share\\");
  EXPECT_EQ(FolderPart("file.asm"), "");
  EXPECT_EQ(JoinPath("C:\\a\\b\\", "c/d"), "C:\\a\\b\\c\\d");
  EXPECT_EQ(JoinPath("C:\\", "x"), "C:\\x");
  EXPECT_EQ(JoinPath("C:\\a", "D:\\abs"), "D:\\abs");
  EXPECT_EQ(JoinPath("C:\\a", "\\abs"), "\\abs");
  const std::string here = CurrentFolder();
  EXPECT_TRUE(here.size() >= 3 && here[1] == ':' && here[2] == '\\') << here;
  EXPECT_TRUE(DirectoryExists(here));
  EXPECT_TRUE(DirectoryExists(ExecutableFolder()));
#endif
}

// A program may name its files by absolute paths with a drive letter, in
// either separator: INCLUDE, IMPORT_BIN and OUTPUT_BIN all find them.
TEST(Paths, DriveLetterNamesInAProgram) {
#ifndef _WIN32
  TEVO_WINDOWS_ONLY("drive letters");
#else
  test::TTempDir dir;
  dir.Write("inc\\defs.asm", "VALUE EQU 7\n");
  dir.Write("data\\t.bin", "\x01\x02");
  std::string slashed = dir.Path();
  for (char& c : slashed)
    if (c == '\\') c = '/';
  const std::string source = " ORG 0\n INCLUDE @\"" + dir.Path() + "\\inc\\defs.asm\"\n DB VALUE\n IMPORT_BIN \"" +
                             slashed + "/data/t.bin\"\n OUTPUT_BIN @\"" + dir.Path() + "\\out\\all.bin\", 0, 3\n";
  const test::TRunResult r = test::RunTevo({{"main.asm", source}});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(test::ReadFile(dir.Path() + "\\out\\all.bin"), "\x07\x01\x02");
#endif
}

TEST(Clock, TimeStringPattern) {
  std::tm t{};
  t.tm_year = 124, t.tm_mon = 11, t.tm_mday = 3, t.tm_wday = 2, t.tm_hour = 9, t.tm_min = 41;
  EXPECT_EQ(FormatTimeString(t), "09:41 am Tue 3/Dec/2024");
  t.tm_hour = 0, t.tm_min = 5;
  EXPECT_EQ(FormatTimeString(t), "12:05 am Tue 3/Dec/2024");
  t.tm_hour = 12;
  EXPECT_EQ(FormatTimeString(t), "12:05 pm Tue 3/Dec/2024");
  t.tm_hour = 23, t.tm_mday = 31, t.tm_mon = 0, t.tm_wday = 0;
  EXPECT_EQ(FormatTimeString(t), "11:05 pm Sun 31/Jan/2024");
}

// The address-space limit is left alone under every sanitizer that maps
// shadow memory, however the compiler announces it (GCC's __SANITIZE_*__,
// clang's __has_feature); with none, or with only the undefined-behaviour
// one, the limit is set.
TEST(LimitMemory, SkippedUnderEverySanitizerThatMapsShadowMemory) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("the host compilers g++ and clang++");
#else
  const struct {
    const char* Compiler;
    const char* Flags;
    int Reserves;
  } cases[] = {
      {"g++", "", 0},
      {"g++", "-fsanitize=undefined", 0},
      {"g++", "-fsanitize=address", 1},
      {"g++", "-fsanitize=thread", 1},
      {"clang++", "", 0},
      {"clang++", "-fsanitize=address", 1},
      {"clang++", "-fsanitize=thread", 1},
      {"clang++", "-fsanitize=memory", 1},
  };
  for (const auto& c : cases) {
    const std::string command = std::string("printf '#include \"platform/Sanitizers.h\"\\nstatic_assert(") +
                                "TEVO_SANITIZER_RESERVES == " + std::to_string(c.Reserves) + ", \"\");\\n' | " +
                                c.Compiler + " " + c.Flags + " -std=c++20 -fsyntax-only -I" TEVO_SOURCE_DIR
                                "/src -x c++ - 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    ASSERT_NE(127, WEXITSTATUS(status)) << c.Compiler << " is missing (Debian packages g++ and clang)";
    EXPECT_EQ(0, WEXITSTATUS(status)) << command;
  }
#endif
}

// A file written again holds exactly the new bytes, whether they are fewer,
// more or as many as before.
TEST(OutputFiles, WritingAgainLeavesExactlyTheNewBytes) {
  test::TTempDir dir;
  const std::string path = dir.Path() + "/out.bin";
  for (const std::string& bytes : {std::string(5000, 'a'), std::string("bc"), std::string("de"), std::string(9000, 'f'),
                                   std::string()}) {
    ASSERT_EQ("", WriteWholeFile(path, bytes));
    EXPECT_EQ(bytes, test::ReadFile(path));
  }
}

// An interrupt that arrives while a file is written takes effect once the
// file is whole.
TEST(Interrupts, AnInterruptWaitsForTheFileBeingWritten) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("fork and SIGINT");
#else
  test::TTempDir dir;
  const std::string path = dir.Path() + "/out.bin";
  const std::string bytes(1 << 20, 'x');
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    {
      TInterruptGuard guard;
      kill(getpid(), SIGINT);
      WriteWholeFile(path, bytes);
    }
    _exit(0);  // not reached: the interrupt ends the process here
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(bytes.size(), test::ReadFile(path).size());
#endif
}

}  // namespace
}  // namespace tevo::platform
