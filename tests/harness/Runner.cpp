// In-process runner and comparison helpers for end-to-end tests.
#include "harness/Runner.h"

#ifdef _WIN32
#include <filesystem>
#include <random>

#include "platform/WinApi.h"
#else
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/Paths.h"

namespace tevo::test {

// Each in-process run gets its own temporary folder: RunOnce writes the inputs there, calls
// ProgramEntry with string streams as the console, and keeps the files that are new or changed.
// RunBody and RunSource wrap a text as main.asm and hand it to RunTevo, which can run it twice,
// with replay off and on, and compare the two through SameRun. The result takes over the folder
// and removes it when destroyed, so files must be read while the result lives. RunTevoExe is the
// exception: it starts the built program as a separate process in a folder the caller supplies.
TRunResult RunBody(const std::string& body) {
  return RunSource("  ORG 0\n  DB $EE\n" + body + "\n  OUTPUT_BIN \"out.bin\",0,$\n");
}

void ExpectBytes(const TBytesCase& c) {
  SCOPED_TRACE(c.Name);
  const TRunResult r = RunBody(c.Body);
  ASSERT_EQ(0, r.ExitCode) << r.Err;
  // RunBody puts one $EE byte at address 0, so the body starts at address 1 and substr(1) drops
  // that byte before comparing. A missing file compares as a readable text instead of failing on
  // the iterator.
  const auto it = r.Written.find("out.bin");
  EXPECT_TRUE(BytesEq(c.Expected, it == r.Written.end() ? std::string("<no out.bin>") : it->second.substr(1)));
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  // An empty search text would match at every position and never end. Stepping over the inserted
  // text keeps a replacement that contains the search text, such as "a" by "aa", from being
  // replaced again.
  for (size_t at = 0; !from.empty() && (at = s.find(from, at)) != std::string::npos; at += to.size())
    s.replace(at, from.size(), to);
  return s;
}

std::string Repeat(const std::string& s, size_t times) {
  std::string r;
  for (size_t i = 0; i < times; ++i) r += s;
  return r;
}

std::string FormattedDefaultDrive() { return std::string(32768, '\xE5'); }

// A file that cannot be opened reads as an empty string, so callers cannot tell it from an empty
// file. Binary mode keeps CR LF pairs as they are on disk.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

#ifdef _WIN32
// The same helpers over std::filesystem: folders of a test are plain ones.
void RemoveTree(const std::string& path) {
  // An empty path means nothing is owned: Release and the moves of TRunResult leave one behind.
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

TFiles ReadTree(const std::string& root) {
  TFiles files;
  std::error_code ec;
  // The error-code overloads report instead of throwing; a failed step ends the walk and keeps the
  // files found so far.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    // Forward slashes make the keys match the input names, such as "inc/a.asm", on both systems.
    std::string rel = std::filesystem::relative(it->path(), root, ec).generic_string();
    files[rel] = ReadFile(it->path().string());
  }
  return files;
}

// A new folder under the system's temporary folder, as its own backslashed path.
TTempDir::TTempDir() {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) std::abort();
  std::random_device seed;
  std::mt19937 pick(seed());
  // create_directory returns false when the folder exists, so a name already taken just leads to
  // another draw.
  for (int tries = 0; tries < 100; ++tries) {
    std::filesystem::path p = base / ("tevo-test-" + std::to_string(pick()));
    if (std::filesystem::create_directory(p, ec)) {
      path_ = p.make_preferred().string();
      while (path_.size() > 3 && (path_.back() == '\\' || path_.back() == '/')) path_.pop_back();
      return;
    }
  }
  std::abort();
}

#else
void RemoveTree(const std::string& path) {
  if (path.empty()) return;
  struct stat st;
  // lstat looks at a symbolic link itself, so the link is unlinked and the tree it points to stays
  // untouched.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // A test may have taken the permissions away, and without them the folder can be neither
    // listed nor emptied.
    chmod(path.c_str(), 0700);
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") RemoveTree(path + "/" + n);
      }
      closedir(d);
    }
    // rmdir removes only an empty folder, so it has to follow the recursion.
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// Adds the regular files below root/rel to out, keyed by their path from root: with rel "a" the
// entry "b.bin" becomes "a/b.bin". A folder that cannot be opened contributes nothing.
static void ListFiles(const std::string& root, const std::string& rel, TFiles& out) {
  std::string dir = rel.empty() ? root : root + "/" + rel;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string r = rel.empty() ? n : rel + "/" + n;
    struct stat st;
    // stat follows links, so a linked file is read under the link's name and a dangling link is
    // skipped. FIFOs are neither folder nor regular file and are left out too; opening one could
    // block.
    if (stat((root + "/" + r).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      ListFiles(root, r, out);
    else if (S_ISREG(st.st_mode))
      out[r] = ReadFile(root + "/" + r);
  }
  closedir(d);
}

TFiles ReadTree(const std::string& root) {
  TFiles files;
  ListFiles(root, "", files);
  return files;
}

TTempDir::TTempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tevo-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, zero-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (mkdtemp(buf.data()) == nullptr) std::abort();
  path_ = buf.data();
}
#endif  // _WIN32

TTempDir::~TTempDir() { RemoveTree(path_); }

// Hands the folder to the caller, who must remove it; the destructor then sees an empty path and
// deletes nothing.
std::string TTempDir::Release() {
  std::string p = path_;
  path_.clear();
  return p;
}

void TTempDir::Write(const std::string& name, const std::string& bytes) const {
  std::string full = path_ + "/" + name;
  // The name may contain folders, and ofstream does not create them.
  platform::CreateFolders(platform::FolderPart(full));
  std::ofstream f(full, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TRunResult::~TRunResult() { RemoveTree(Dir); }

TRunResult::TRunResult(TRunResult&& o) noexcept
    : ExitCode(o.ExitCode), Out(std::move(o.Out)), Err(std::move(o.Err)), Written(std::move(o.Written)),
      Dir(std::move(o.Dir)) {
  // A moved-from string has no guaranteed content, so it is cleared explicitly; otherwise the old
  // object's destructor could delete the folder now owned here.
  o.Dir.clear();
}

TRunResult& TRunResult::operator=(TRunResult&& o) noexcept {
  // Self-assignment would delete the folder still in use. Otherwise the old folder goes first,
  // since its path is about to be overwritten.
  if (this != &o) {
    RemoveTree(Dir);
    ExitCode = o.ExitCode;
    Out = std::move(o.Out);
    Err = std::move(o.Err);
    Written = std::move(o.Written);
    Dir = std::move(o.Dir);
    o.Dir.clear();
  }
  return *this;
}

static TRunResult RunOnce(const TFiles& inputs, const TRunOptions& options, bool replayOff) {
  TTempDir dir;
  for (const auto& [name, bytes] : inputs) dir.Write(name, bytes);
  std::ostringstream out, err;
  TRunResult r;
  {
    // The inner block destroys the context before the streams and the folder are read, so anything
    // still written or closed on destruction is included.
    TAssembler ctx(out, err, dir.Path());
    if (replayOff) ctx.Replay.bEnabled = false;
    std::string t = options.TimeStr;
    uint32_t s = options.Seed;
    // Time and seed are fixed from the options, which makes runs repeatable. They are set before
    // Setup, so Setup can still replace them.
    ctx.TimeSource = [t] { return t; };
    ctx.SeedSource = [s] { return s; };
    if (options.Setup) options.Setup(ctx);
    r.ExitCode = ProgramEntry(ctx, options.Args);
  }
  r.Out = out.str();
  r.Err = err.str();
  TFiles after = ReadTree(dir.Path());
  for (auto& [name, bytes] : after) {
    // An input counts as written only when its bytes changed: rewriting it with the same content,
    // or deleting it, leaves no trace in Written.
    auto it = inputs.find(name);
    if (it == inputs.end() || it->second != bytes) r.Written[name] = std::move(bytes);
  }
  // Without the release, the temporary folder's destructor would remove the tree on return, and
  // Dir would name nothing.
  r.Dir = dir.Release();
  return r;
}

bool ReplayComparisonWanted() {
  const char* v = std::getenv("TEVO_COMPARE_REPLAY");
  return v && std::string(v) == "1";
}

TRunResult RunTevo(const TFiles& inputs, const TRunOptions& options) {
  // The second run takes both the option and the environment variable set to exactly "1". When it
  // happens, Setup is called twice, on two separate contexts.
  if (!options.CompareReplay || !ReplayComparisonWanted()) return RunOnce(inputs, options, false);
  // The replay-off run first, so that what the caller's Setup captured comes
  // from the run it gets back.
  TRunResult off = RunOnce(inputs, options, true);
  TRunResult on = RunOnce(inputs, options, false);
  // ADD_FAILURE marks the test failed but does not stop it, so the caller still gets its result.
  if (auto same = SameRun(off, on); !same) ADD_FAILURE() << "statement replay changes the run: " << same.message();
  return on;
}

TRunResult RunSource(const std::string& mainSource, const TRunOptions& options) {
  return RunTevo({{"main.asm", mainSource}}, options);
}

// Maps each name to the text after " EQU ", unconverted: "Loop EQU 8000h" gives "Loop" the value
// "8000h". Lines without that separator are skipped, and a repeated name keeps its last value.
std::map<std::string, std::string> ParseSymbolFile(const std::string& text) {
  std::map<std::string, std::string> sym;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t sp = line.find(' ');
    const size_t equ = line.find(" EQU ");
    if (sp != std::string::npos && equ != std::string::npos) sym[line.substr(0, sp)] = line.substr(equ + 5);
  }
  return sym;
}

std::string ErrorLines(const TRunResult& r) {
  std::istringstream in(r.Err);
  std::string line, out;
  while (std::getline(in, line))
    if (line.find(" : error: ") != std::string::npos) out += line + "\n";
  return out;
}

std::string FirstErrorLine(const TRunResult& r) {
  const std::string e = ErrorLines(r);
  // With no error line, find returns npos and the result is an empty string.
  return e.substr(0, e.find('\n'));
}

// A final newline adds no empty line, so "a" and "a\n" both split into one line; TextEq mentions
// that difference separately.
static std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> v;
  std::string cur;
  for (char c : s) {
    if (c == '\n') {
      v.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) v.push_back(cur);
  return v;
}

::testing::AssertionResult TextEq(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  auto e = Lines(expected), a = Lines(actual);
  std::ostringstream msg;
  msg << "text differs (- expected, + actual):\n";
  size_t n = std::max(e.size(), a.size());
  // Lines are paired by index without realigning, so one inserted line can make all later ones
  // show as different.
  for (size_t i = 0; i < n; ++i) {
    bool he = i < e.size(), ha = i < a.size();
    if (he && ha && e[i] == a[i]) {
      msg << "  " << e[i] << "\n";
      continue;
    }
    if (he) msg << "- " << e[i] << "\n";
    if (ha) msg << "+ " << a[i] << "\n";
  }
  if (expected.size() && actual.size() && expected.back() != actual.back())
    msg << "(the texts differ in their final line end)\n";
  return ::testing::AssertionFailure() << msg.str();
}

::testing::AssertionResult BytesEq(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  std::ostringstream msg;
  msg << "bytes differ: expected " << expected.size() << " bytes, got " << actual.size() << "\n";
  size_t first = 0;
  while (first < expected.size() && first < actual.size() && expected[first] == actual[first]) ++first;
  // Rounds down to a multiple of 16, so a first difference at offset 37 starts the dump at 32. At
  // most four rows of each side are shown, the differing byte always in the first.
  size_t row = first & ~size_t(15);
  auto dump = [&](const char* tag, const std::string& s, size_t at) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%06zX ", at);
    msg << tag << buf;
    for (size_t i = at; i < at + 16 && i < s.size(); ++i) {
      // Without the cast a char from 0x80 up could be negative and print as FFFFFFxx.
      std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(s[i]));
      msg << buf;
    }
    msg << "\n";
  };
  for (size_t at = row; at < row + 64 && (at < expected.size() || at < actual.size()); at += 16) {
    dump("- ", expected, at);
    dump("+ ", actual, at);
  }
  return ::testing::AssertionFailure() << msg.str() << "first difference at offset " << first;
}

// Text with a run's folder path written as "<dir>".
static std::string WithoutDir(std::string text, const std::string& dir) {
  return ReplaceAll(std::move(text), dir, "<dir>");
}

static size_t CommonPrefix(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return at;
}

// The line of a text that holds offset at, shortened; "(end)" past the end.
static std::string LineAt(const std::string& s, size_t at) {
  if (at >= s.size()) return "(end)";
  // The search starts one before the offset, so a newline belongs to the line it ends: in
  // "ab\ncd", offset 2 gives "ab" and offset 4 gives "cd". Offset 0 is handled apart because 0 - 1
  // would wrap round.
  const size_t nl = at == 0 ? std::string::npos : s.rfind('\n', at - 1);
  const size_t from = nl == std::string::npos ? 0 : nl + 1;
  std::string l = s.substr(from, s.find('\n', from) - from);
  if (!l.empty() && l.back() == '\r') l.pop_back();
  if (l.size() > 160) l = l.substr(0, 160) + "...";
  return "\"" + l + "\"";
}

static std::string FirstLineDifference(const std::string& off, const std::string& on) {
  const size_t at = CommonPrefix(off, on);
  // Both texts agree up to the difference, so the newlines counted in one give the line number for
  // both.
  const size_t line = 1 + static_cast<size_t>(std::count(off.begin(), off.begin() + static_cast<ptrdiff_t>(at), '\n'));
  std::ostringstream msg;
  msg << "line " << line << " differs:\n  off: " << LineAt(off, at) << "\n  on:  " << LineAt(on, at);
  return msg.str();
}

// Only control characters other than tab, CR and LF rule text out; bytes from 0x80 up and an empty
// string pass.
static bool LooksLikeText(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// Where two files first differ: the offset and the bytes from there (or the
// line, for text).
static std::string FirstByteDifference(const std::string& off, const std::string& on) {
  if (LooksLikeText(off) && LooksLikeText(on)) return FirstLineDifference(off, on);
  const size_t at = CommonPrefix(off, on);
  auto bytesAt = [at](const std::string& s) {
    if (at >= s.size()) return std::string("(end)");
    std::string hex;
    char buf[8];
    for (size_t i = at; i < s.size() && i < at + 8; ++i) {
      std::snprintf(buf, sizeof buf, "%s%02X", i == at ? "" : " ", static_cast<unsigned char>(s[i]));
      hex += buf;
    }
    return hex;
  };
  std::ostringstream msg;
  msg << "offset " << at << " differs (sizes " << off.size() << " and " << on.size() << "):\n  off: " << bytesAt(off)
      << "\n  on:  " << bytesAt(on);
  return msg.str();
}

::testing::AssertionResult SameRun(const TRunResult& off, const TRunResult& on) {
  // Checks go from exit code through the two streams to the files, and the first difference found
  // is the one reported.
  if (off.ExitCode != on.ExitCode)
    return ::testing::AssertionFailure() << "exit code: off " << off.ExitCode << ", on " << on.ExitCode;
  // Each run has its own folder, so any message that shows the path would differ without this
  // replacement.
  const std::string offOut = WithoutDir(off.Out, off.Dir), onOut = WithoutDir(on.Out, on.Dir);
  if (offOut != onOut) return ::testing::AssertionFailure() << "standard output, " << FirstLineDifference(offOut, onOut);
  const std::string offErr = WithoutDir(off.Err, off.Dir), onErr = WithoutDir(on.Err, on.Dir);
  if (offErr != onErr) return ::testing::AssertionFailure() << "standard error, " << FirstLineDifference(offErr, onErr);
  // This loop finds only names missing from the replay run; the next one finds the reverse and
  // compares the contents.
  for (const auto& [name, bytes] : off.Written)
    if (on.Written.count(name) == 0) return ::testing::AssertionFailure() << name << " is written only with replay off";
  for (const auto& [name, bytes] : on.Written) {
    auto it = off.Written.find(name);
    if (it == off.Written.end()) return ::testing::AssertionFailure() << name << " is written only with replay on";
    // Written files may hold the folder path too. Offsets and sizes in the report therefore refer
    // to the text after the replacement.
    const std::string a = WithoutDir(it->second, off.Dir), b = WithoutDir(bytes, on.Dir);
    if (a != b) return ::testing::AssertionFailure() << name << ", " << FirstByteDifference(a, b);
  }
  return ::testing::AssertionSuccess();
}

std::string HostPath(const std::string& path) {
#ifdef _WIN32
  std::string p = path;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
#else
  return path;
#endif
}

// After each marker, slashes become the host's separator up to the next space, quote, colon or
// newline. On Windows, marker "in: " turns "in: src/a.asm: x/y" into "in: src\a.asm: x/y"; on
// Linux the text stays the same.
std::string HostPathsAfter(const std::string& text, const std::string& marker) {
  std::string out = text;
  const char separator = HostPath("/")[0];
  size_t at = out.find(marker);
  while (at != std::string::npos) {
    size_t i = at + marker.size();
    for (; i < out.size() && std::string(" \"':\n").find(out[i]) == std::string::npos; ++i)
      if (out[i] == '/') out[i] = separator;
    // An empty marker matches at any position, so the search would find the same place for ever;
    // it gets one stretch from the start only.
    at = marker.empty() ? std::string::npos : out.find(marker, i);
  }
  return out;
}

#ifdef _WIN32
// Started directly (no interpreter between), its two streams going to the
// files; the CR LF line ends of the console text are read back as LF.
int RunTevoExe(const std::string& folder, const std::vector<std::string>& args) {
  std::string line = "\"" TEVO_EXE "\"";
  for (const std::string& a : args) line += " \"" + a + "\"";
  // CreateProcess takes the command line as a writable buffer, which a string's c_str() is not.
  std::vector<char> mutableLine(line.begin(), line.end());
  mutableLine.push_back('\0');
  // TRUE makes the handles inheritable; together with the inherit flag of CreateProcessA this lets
  // the child use them as its standard streams.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  auto create = [&](const char* name) {
    return CreateFileA((folder + name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE out = create("\\.stdout"), err = create("\\.stderr");
  HANDLE in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  const bool started = CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      folder.c_str(), &si, &pi) != 0;
  // The child has its own inherited copies, so these are closed whether or not it started.
  CloseHandle(out);
  CloseHandle(err);
  CloseHandle(in);
  if (!started) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // The files are rewritten in place, so callers find LF text in .stdout and .stderr on both
  // systems. A CR is dropped only directly before an LF; a lone one stays.
  for (const char* name : {"/.stdout", "/.stderr"}) {
    std::string text = ReadFile(folder + name), lf;
    for (size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
    std::ofstream(folder + name, std::ios::binary) << lf;
  }
  return static_cast<int>(code);
}
#else
int RunTevoExe(const std::string& folder, const std::vector<std::string>& args) {
  // The redirections apply after the cd, so .stdout and .stderr land in the folder; if the cd
  // fails, the program is not started.
  std::string cmd = "cd '" + folder + "' && '" TEVO_EXE "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " > .stdout 2> .stderr";
  const int status = std::system(cmd.c_str());
  // The status is the shell's: -1 means the shell did not exit normally, while a program killed by
  // a signal shows as the shell's own nonzero code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

}  // namespace tevo::test
