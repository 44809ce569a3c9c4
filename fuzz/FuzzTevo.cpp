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
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "driver/Assembler.h"
#include "output/Common.h"
#include "output/CpmDisk.h"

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

// Removes what a run left (outputs, folders) and puts back changed fixtures.
void CleanScratch(const std::string& rel) {
  const std::string dir = rel.empty() ? g_dir : g_dir + "/" + rel;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(rel.empty() ? n : rel + "/" + n);
  }
  closedir(d);
  for (const std::string& n : names) {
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
  std::thread([] { g_watchdog->Loop(); }).detach();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream f(g_dir + "/main.asm", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::ostream null(nullptr);  // the console is not looked at
  {
    TAssembler ctx(null, null, g_dir);
    ctx.TimeSource = [] { return std::string("09:41 am Tue 3/Dec/2024"); };
    ctx.SeedSource = [] { return 12345u; };
    ctx.Misc.Sleep = [](int32_t) {};  // TEVOSLEEP: no time spent waiting
    std::unique_ptr<IOutputDispatcher> inner = ctx.SetOutputs(nullptr);
    ctx.SetOutputs(std::make_unique<TSandboxOutputs>(ctx, std::move(inner)));
    g_watchdog->Begin(ctx);
    ProgramEntry(ctx, {"main.asm"});
    g_watchdog->End();
  }
  RestoreFixtures();
  return 0;
}
