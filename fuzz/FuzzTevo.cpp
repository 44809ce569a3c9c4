// libFuzzer target: the whole assembler, in-process, on one source per input.
//
// Each input becomes main.asm in a scratch folder that also holds a few
// files to include, import and use as CP/M drives. A run may write outputs
// there (they are removed after it), but nothing outside: requests for
// commands and file operations, output names outside the folder or climbing
// with "..", and CP/M writes to a drive outside it are dropped before the
// outputs are written. TEVOSLEEP does not wait.
//
// Time budget: a run that is still going after TEVO_FUZZ_BUDGET_MS (default
// 3000) is judged by the run's watch (src/driver/RunWatch.h): when passes,
// loop iterations or expansions keep moving, the input is a loop the
// language allows, or long honest work, and the run is asked to stop; the
// input counts as a normal one. When statements stop, or one pass does ever
// more statements with nothing repeating, the run is stuck somewhere the
// source did not ask for: the target aborts, which libFuzzer reports as a
// crash and saves the input (see TWatchdog).
//
// Statement replay: each input runs twice, with replay on and off, and the
// two runs must agree in exit code, console text and every file written
// (names and bytes); a difference aborts, naming it. A run that was asked to
// stop is not compared (it stops wherever the watch caught it).
// TEVO_FUZZ_COMPARE_REPLAY=0 runs each input once, replay on.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "asm/directives/MiscDirectives.h"
#include "asm/replay/Replay.h"
#include "driver/Assembler.h"
#include "driver/RunWatch.h"
#include "output/Common.h"
#include "output/cpm/CpmDisk.h"

namespace {

using namespace tevo;
using TClock = std::chrono::steady_clock;

std::string g_dir;                            // the scratch folder
std::map<std::string, std::string> g_files;   // fixture name -> bytes
std::map<std::string, struct stat> g_stamps;  // fixture name -> stat after writing

void WriteFixture(const std::string& name) {
  const std::string path = g_dir + "/" + name;
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) mkdir((g_dir + "/" + name.substr(0, slash)).c_str(), 0777);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(g_files[name].data(), static_cast<std::streamsize>(g_files[name].size()));
  f.close();
  stat(path.c_str(), &g_stamps[name]);
}

void MakeFixtures() {
  std::string bytes256;
  for (int i = 0; i < 256; ++i) bytes256 += static_cast<char>(i);
  g_files["inc.asm"] = " NOP\ninc_label: DB 1,2,3\n";
  g_files["sub/part.asm"] = " DW $1234\npart_label EQU 7\n";
  g_files["self.asm"] = " INCLUDE \"self.asm\"\n";
  g_files["loop_a.asm"] = " INCLUDE \"loop_b.asm\"\n";
  g_files["loop_b.asm"] = " INCLUDE \"loop_a.asm\"\n";
  g_files["empty.asm"] = "";
  g_files["crlf.asm"] = " NOP\r\n DB 1\r DB 2\n";
  g_files["data.bin"] = bytes256;
  g_files["empty.bin"] = "";
  g_files["big.bin"] = std::string(65536, '\x5A');
  g_files["data.hex"] = ":0400000001020304F2\r\n:00000001FF\r\n";
  g_files["data.s19"] = "S1070000010203046E\r\nS9030000FC\r\n";
  g_files["screen.scr"] = std::string(6912, '\x38');
  g_files["palette.pal"] = std::string(512, '\x01');
  // A blank CP/M disk image (every byte $E5) of the default geometry.
  g_files["drive_a.dsk"] = std::string(128 * 32 * 80 * 2, '\xE5');
  g_files["dir/keep.txt"] = "a folder to include or write onto\n";
  g_files["pic.bmp"] = std::string("BM") + std::string(52, '\0');  // a header with nothing behind it
  for (const auto& f : g_files) WriteFixture(f.first);
}

bool SameStamp(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ino == b.st_ino;
}

// The entries of a folder below the scratch folder, as names below it.
std::vector<std::string> ScratchNames(const std::string& rel) {
  std::vector<std::string> names;
  const std::string dir = rel.empty() ? g_dir : g_dir + "/" + rel;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(rel.empty() ? n : rel + "/" + n);
  }
  closedir(d);
  return names;
}

// Removes what a run left (outputs, folders) and puts back changed fixtures.
void CleanScratch(const std::string& rel) {
  for (const std::string& n : ScratchNames(rel)) {
    const std::string path = g_dir + "/" + n;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      CleanScratch(n);
      rmdir(path.c_str());  // fails, as it should, for fixture folders
    } else if (g_files.count(n) == 0) {
      unlink(path.c_str());
    }
  }
}

void RestoreFixtures() {
  CleanScratch("");
  for (const auto& f : g_files) {
    struct stat st;
    if (stat((g_dir + "/" + f.first).c_str(), &st) != 0 || !SameStamp(st, g_stamps[f.first])) WriteFixture(f.first);
  }
}

// ---- Replay on and off compared.

// Console text of a run, kept as its length, a hash of all of it and its
// first kKeep bytes (to show where two runs part); a loop printing for
// seconds must not fill the memory.
class TConsoleDigest final : public std::streambuf {
 public:
  static constexpr size_t kKeep = 64 * 1024;
  uint64_t Hash = 1469598103934665603ull;  // FNV-1a
  uint64_t Size = 0;
  std::string Head;
  bool operator==(const TConsoleDigest& o) const { return Size == o.Size && Hash == o.Hash && Head == o.Head; }

 protected:
  int overflow(int c) override {
    if (c != traits_type::eof()) {
      const char ch = static_cast<char>(c);
      xsputn(&ch, 1);
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* p, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) Hash = (Hash ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
    Size += static_cast<uint64_t>(n);
    if (Head.size() < kKeep) Head.append(p, std::min(static_cast<size_t>(n), kKeep - Head.size()));
    return n;
  }
};

struct TOutcome {
  int ExitCode = 0;
  bool Stopped = false;  // the watch asked the run to stop
  TConsoleDigest Out, Err;
  std::map<std::string, std::string> Written;  // files made or changed, by name below the scratch folder
};

// The files the run made or changed: anything not a fixture, a fixture whose
// stat or bytes changed, and main.asm when it no longer holds the input.
void CollectWritten(const std::string& rel, const std::string& input, TOutcome& o) {
  for (const std::string& n : ScratchNames(rel)) {
    const std::string path = g_dir + "/" + n;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      o.Written[n + "/"] = "";  // a folder the run made (or kept) counts by its name
      CollectWritten(n, input, o);
      continue;
    }
    auto fixture = g_files.find(n);
    if (fixture != g_files.end() && SameStamp(st, g_stamps[n])) continue;
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (fixture != g_files.end() && fixture->second == bytes) continue;
    if (n == "main.asm" && bytes == input) continue;
    o.Written[n] = std::move(bytes);
  }
}

// The first line at which two console texts part (within what both kept).
std::string FirstLineApart(const std::string& a, const std::string& b) {
  size_t at = 0, line = 1;
  while (at < a.size() && at < b.size() && a[at] == b[at]) line += a[at++] == '\n';
  auto lineAt = [at](const std::string& s) {
    if (at >= s.size()) return std::string("(end)");
    const size_t nl = at == 0 ? std::string::npos : s.rfind('\n', at - 1);
    const size_t from = nl == std::string::npos ? 0 : nl + 1;
    return "\"" + s.substr(from, std::min<size_t>(s.find('\n', from) - from, 160)) + "\"";
  };
  return "line " + std::to_string(line) + ": on " + lineAt(a) + ", off " + lineAt(b);
}

// "" when the runs agree, else the first difference.
std::string Difference(const TOutcome& on, const TOutcome& off) {
  if (on.ExitCode != off.ExitCode)
    return "exit code " + std::to_string(on.ExitCode) + " on, " + std::to_string(off.ExitCode) + " off";
  if (!(on.Out == off.Out)) return "standard output, " + FirstLineApart(on.Out.Head, off.Out.Head);
  if (!(on.Err == off.Err)) return "standard error, " + FirstLineApart(on.Err.Head, off.Err.Head);
  for (const auto& [name, bytes] : on.Written) {
    auto it = off.Written.find(name);
    if (it == off.Written.end()) return name + " is written only with replay on";
    if (it->second == bytes) continue;
    size_t at = 0;
    while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at]) ++at;
    return name + " differs from offset " + std::to_string(at) + " (" + std::to_string(bytes.size()) + " bytes on, " +
           std::to_string(it->second.size()) + " off)";
  }
  for (const auto& [name, bytes] : off.Written)
    if (on.Written.count(name) == 0) return name + " is written only with replay off";
  return "";
}

// A name the run may use: relative, or absolute inside the scratch folder
// (names with a folder part arrive resolved against it), and never climbing
// out with "..".
bool SafeName(std::string name) {
  if (name.empty()) return true;
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name[0] == '~') return false;
  if (name[0] == '/' && name.compare(0, g_dir.size() + 1, g_dir + "/") != 0) return false;
  const std::string padded = "/" + name + "/";
  return padded.find("/../") == std::string::npos;
}

// Drops what could reach outside the scratch folder, then writes the rest.
class TSandboxOutputs final : public IOutputDispatcher {
 public:
  TSandboxOutputs(TAssembler& ctx, std::unique_ptr<IOutputDispatcher> inner) : ctx_(ctx), inner_(std::move(inner)) {}
  void Dispatch() override {
    TOutputTable& t = ctx_.OutputTable;
    const bool driveSafe = SafeName(ctx_.Cpm.Drives());
    for (int32_t i = 1; i < t.NextFree(); ++i) {
      TFILE_Def& e = t[i];
      const bool operation = e.Sort == ftInvoke || e.Sort == ftFileCopy || e.Sort == ftFileMove || e.Sort == ftFileDelete;
      if (operation || (e.Sort == ftCPM && !driveSafe) || !SafeName(e.FileName) || !SafeName(e.Directory) ||
          !SafeName(e.NEXScreenFile) || !SafeName(e.NEXPaletteFile))
        e.MakeFree();
    }
    if (inner_) inner_->Dispatch();
  }

 private:
  TAssembler& ctx_;
  std::unique_ptr<IOutputDispatcher> inner_;
};

// ---- The watchdog.

// Samples the run's watch every 50 ms. Until the budget is spent nothing is
// judged. After it:
// - passes, loops or expansions moved within the window: a loop the source
//   asked for (also one in a function, inside one statement), or long
//   honest work: the run is asked to stop;
// - else no statement begun for a whole window: stuck inside one statement
//   (the work of one statement is bounded: a full image, a 16 MB string);
// - statements still going but none of those: the statements of one pass
//   are bounded by the text when nothing repeats, so more than kPassLimit of
//   them is a fault; below that the run is given the grace time, then asked
//   to stop.
// A run asked to stop must stop within the grace time.
struct TWatchdog {
  static constexpr uint64_t kPassLimit = 500000;
  std::mutex m;
  TAssembler* run = nullptr;  // the run in progress, under m
  TClock::time_point start, repMove, stmtMove;
  uint64_t reps = 0, stmts = 0, passes = 0, passStart = 0;
  bool stopAsked = false;
  TClock::time_point stopAt;
  std::chrono::milliseconds budget{3000};
  std::chrono::milliseconds window{1000};
  std::chrono::milliseconds grace{20000};

  void Begin(TAssembler& ctx) {
    std::lock_guard<std::mutex> g(m);
    run = &ctx;
    start = repMove = stmtMove = TClock::now();
    reps = stmts = passes = passStart = 0;
    stopAsked = false;
  }
  void End() {
    std::lock_guard<std::mutex> g(m);
    run = nullptr;
  }
  [[noreturn]] void Finding(const char* what) {
    const TRunWatch& w = run->Watch;
    std::fprintf(stderr,
                 "\n==tevo-fuzz== %s, after %lld ms (passes %llu, loop iterations %llu, expansions %llu, "
                 "statements %llu, %llu in this pass)\n",
                 what,
                 static_cast<long long>(
                     std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count()),
                 static_cast<unsigned long long>(w.Passes.load()),
                 static_cast<unsigned long long>(w.LoopIterations.load()),
                 static_cast<unsigned long long>(w.MacroExpansions.load()),
                 static_cast<unsigned long long>(w.Statements.load()),
                 static_cast<unsigned long long>(w.Statements.load() - passStart));
    std::abort();
  }
  void AskToStop(TClock::time_point now) {
    run->Watch.bStopRequest.store(true);
    stopAsked = true;
    stopAt = now;
  }
  void Sample() {
    const TRunWatch& w = run->Watch;
    const TClock::time_point now = TClock::now();
    const uint64_t r = w.Repetitions(), st = w.Statements.load(std::memory_order_relaxed),
                   p = w.Passes.load(std::memory_order_relaxed);
    if (r != reps || w.Waiting()) repMove = now;
    if (st != stmts || w.Waiting()) stmtMove = now;
    if (p != passes) passStart = st;
    reps = r;
    stmts = st;
    passes = p;
    if (stopAsked) {
      if (now - stopAt > grace) Finding("the run did not stop when asked");
      return;
    }
    if (now - start < budget) return;
    if (now - repMove <= window) return AskToStop(now);  // the language's own repetition
    if (now - stmtMove > window) Finding("non-loop timeout: stuck inside one statement");
    if (st - passStart > kPassLimit) Finding("non-loop timeout: statements repeat with no loop of the language");
    if (now - start > budget + grace) AskToStop(now);  // long, honest work
  }
  void Loop() {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::lock_guard<std::mutex> g(m);
      if (run) Sample();
    }
  }
};

TWatchdog* g_watchdog = nullptr;
bool g_compareReplay = true;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = std::getenv("TEVO_FUZZ_DIR");
  if (!base || !*base) base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tevo-fuzz-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (mkdtemp(buf.data()) == nullptr) {
    std::perror("tevo-fuzz: scratch folder");
    std::exit(1);
  }
  g_dir = buf.data();
  MakeFixtures();
  g_watchdog = new TWatchdog;
  if (const char* ms = std::getenv("TEVO_FUZZ_BUDGET_MS")) g_watchdog->budget = std::chrono::milliseconds(std::atol(ms));
  if (const char* c = std::getenv("TEVO_FUZZ_COMPARE_REPLAY")) g_compareReplay = std::strcmp(c, "0") != 0;
  std::thread([] { g_watchdog->Loop(); }).detach();
  return 0;
}

namespace {

// One run of the input in the scratch folder, which is put back afterwards.
void RunInput(const std::string& input, bool replay, TOutcome& o) {
  {
    std::ofstream f(g_dir + "/main.asm", std::ios::binary | std::ios::trunc);
    f.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  std::ostream out(&o.Out), err(&o.Err);
  {
    TAssembler ctx(out, err, g_dir);
    if (!replay) ctx.Replay.bEnabled = false;
    ctx.TimeSource = [] { return std::string("09:41 am Tue 3/Dec/2024"); };
    ctx.SeedSource = [] { return 12345u; };
    ctx.Misc.Sleep = [](int32_t) {};  // TEVOSLEEP: no time spent waiting
    std::unique_ptr<IOutputDispatcher> inner = ctx.SetOutputs(nullptr);
    ctx.SetOutputs(std::make_unique<TSandboxOutputs>(ctx, std::move(inner)));
    g_watchdog->Begin(ctx);
    o.ExitCode = ProgramEntry(ctx, {"main.asm"});
    g_watchdog->End();
    o.Stopped = ctx.Watch.StopRequested();
  }
  if (g_compareReplay) CollectWritten("", input, o);
  RestoreFixtures();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  TOutcome on;
  RunInput(input, true, on);
  if (!g_compareReplay || on.Stopped) return 0;
  TOutcome off;
  RunInput(input, false, off);
  if (off.Stopped) return 0;
  if (const std::string d = Difference(on, off); !d.empty()) {
    std::fprintf(stderr, "\n==tevo-fuzz== statement replay on and off differ: %s\n", d.c_str());
    std::abort();
  }
  return 0;
}
