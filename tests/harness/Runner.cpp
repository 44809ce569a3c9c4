// In-process runner and comparison helpers for end-to-end tests.
#include "harness/Runner.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/Paths.h"

namespace tevo::test {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void RemoveTree(const std::string& path) {
  if (path.empty()) return;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    chmod(path.c_str(), 0700);
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") RemoveTree(path + "/" + n);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

static void ListFiles(const std::string& root, const std::string& rel, TFiles& out) {
  std::string dir = rel.empty() ? root : root + "/" + rel;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string r = rel.empty() ? n : rel + "/" + n;
    struct stat st;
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
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tevo-test-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (mkdtemp(buf.data()) == nullptr) std::abort();
  path_ = buf.data();
}

TTempDir::~TTempDir() { RemoveTree(path_); }

std::string TTempDir::Release() {
  std::string p = path_;
  path_.clear();
  return p;
}

void TTempDir::Write(const std::string& name, const std::string& bytes) const {
  std::string full = path_ + "/" + name;
  platform::CreateFolders(platform::FolderPart(full));
  std::ofstream f(full, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TRunResult::~TRunResult() { RemoveTree(Dir); }

TRunResult::TRunResult(TRunResult&& o) noexcept
    : ExitCode(o.ExitCode), Out(std::move(o.Out)), Err(std::move(o.Err)), Written(std::move(o.Written)),
      Dir(std::move(o.Dir)) {
  o.Dir.clear();
}

TRunResult& TRunResult::operator=(TRunResult&& o) noexcept {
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

TRunResult RunTevo(const TFiles& inputs, const TRunOptions& options) {
  TTempDir dir;
  for (const auto& [name, bytes] : inputs) dir.Write(name, bytes);
  std::ostringstream out, err;
  TRunResult r;
  {
    TAssembler ctx(out, err, dir.Path());
    std::string t = options.TimeStr;
    uint32_t s = options.Seed;
    ctx.TimeSource = [t] { return t; };
    ctx.SeedSource = [s] { return s; };
    if (options.Setup) options.Setup(ctx);
    r.ExitCode = ProgramEntry(ctx, options.Args);
  }
  r.Out = out.str();
  r.Err = err.str();
  TFiles after = ReadTree(dir.Path());
  for (auto& [name, bytes] : after) {
    auto it = inputs.find(name);
    if (it == inputs.end() || it->second != bytes) r.Written[name] = std::move(bytes);
  }
  r.Dir = dir.Release();
  return r;
}

TRunResult RunSource(const std::string& mainSource, const TRunOptions& options) {
  return RunTevo({{"main.asm", mainSource}}, options);
}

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
  size_t row = first & ~size_t(15);
  auto dump = [&](const char* tag, const std::string& s, size_t at) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%06zX ", at);
    msg << tag << buf;
    for (size_t i = at; i < at + 16 && i < s.size(); ++i) {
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

}  // namespace tevo::test
