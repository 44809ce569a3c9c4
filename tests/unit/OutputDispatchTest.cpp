// The output dispatcher: table order with commands last, the SNA choice, the
// binary and insert writers, output folders, host I/O failures (one line,
// exit code 1, no partial file) and the run loop calling it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <memory>
#include <sstream>

#include "asm/image/Machine.h"
#include "harness/Context.h"
#include "harness/Host.h"
#include "harness/Runner.h"
#include "harness/Watchdog.h"
#include "output/cpm/CpmDisk.h"
#include "output/Dispatcher.h"
#include "output/OutputDirectives.h"
#include "output/plain/PlainFormats.h"
#include "output/snapshot/SNA.h"
#include "platform/Paths.h"
#ifdef _WIN32
#include "platform/WinApi.h"
#endif

namespace tevo {
namespace {

class OutputDispatch : public ::testing::Test {
 protected:
  OutputDispatch() {
    dir.Write("main.asm", "");
    ctx.Files.LoadSource("main.asm");  // names with a folder part go next to it
    out.str("");
    ctx.MachineModel = mmCPM;
    ctx.Pass.bFinalPass = true;
    ctx.Machine.BeginPass();
    // Adding the high byte of the address keeps the pattern from repeating every 256 bytes: 0x1230
    // holds 0x62 and 0x1330 holds 0x63, so a read from the wrong page shows up.
    for (int32_t a = 0; a < 0x10000; ++a) ctx.Machine.StoreCell(a, static_cast<uint8_t>(a * 7 + (a >> 8)), false, 0, true);
  }
  std::string Range(uint32_t start, uint32_t length) {
    std::string s;
    for (uint32_t i = 0; i < length; ++i) s += static_cast<char>(ctx.Machine.ReadByte(static_cast<int32_t>(start + i)));
    return s;
  }
  std::string File(const std::string& name) { return test::ReadFile(dir.Path() + "/" + name); }
  // Tells an empty file from one that was not written. It is also true for a folder.
  bool Exists(const std::string& name) {
    struct stat st;
    return stat((dir.Path() + "/" + name).c_str(), &st) == 0;
  }
  // Dispatches and returns the failure text ("" when none was thrown).
  std::string DispatchFailure() {
    // Only host I/O failures become text; another exception escapes and fails the test.
    try {
      dispatch.Dispatch();
    } catch (const THostIoError& e) {
      return e.what();
    }
    return "";
  }

  test::TTempDir dir;
  std::ostringstream out, err;
  TAssembler ctx{out, err, dir.Path()};
  TOutputTable table;
  TOutputDirectives rec{ctx.OutputDirectivesEnv, table};
  TOutputDispatcher dispatch{ctx.WriterEnv, table};
};

// The expected texts come from the format functions themselves, so this checks that each entry
// reaches the right one with its own range and parameters, not the formats as such.
TEST_F(OutputDispatch, WritesEachPlainKind) {
  rec.OutputBin("a.bin", 0x1230, 40, std::nullopt);
  // A range of no bytes still creates its file.
  rec.OutputBin("empty.bin", 0x1230, 0, std::nullopt);
  rec.OutputRange(ftIntelHex, "a.hex", 0x1230, 40);
  rec.OutputRange(ftSrecHex, "a.s", 0x1230, 40);
  rec.OutputRange(ftHexDB, "db.asm", 0x1230, 40);
  rec.OutputDH("dh.asm", 0x1230, 40, 8);
  rec.OutputHex("dump.txt", 0x1230, 40, 2, 10);
  rec.OutputText("t.txt", "x\ny");
  rec.OutputQuellix(0, 10, std::nullopt);
  ASSERT_EQ(DispatchFailure(), "");
  const std::string bytes = Range(0x1230, 40);
  EXPECT_TRUE(test::BytesEq(bytes, File("a.bin")));
  EXPECT_TRUE(Exists("empty.bin"));
  EXPECT_EQ(File("empty.bin"), "");
  EXPECT_TRUE(test::TextEq(IntelHexText(0x1230, bytes), File("a.hex")));
  EXPECT_TRUE(test::TextEq(SRecordText(0x1230, bytes), File("a.s")));
  EXPECT_TRUE(test::TextEq(DbListingText(0x1230, bytes), File("db.asm")));
  EXPECT_TRUE(test::TextEq(DhListingText(0x1230, bytes, 8), File("dh.asm")));
  EXPECT_TRUE(test::TextEq(HexDumpText(0x1230, bytes, 2, 10), File("dump.txt")));
  EXPECT_EQ(File("t.txt"), "x\r\ny\r\n");
  EXPECT_FALSE(Exists("Quellix"));
  EXPECT_EQ(table.NextFree(), 1);  // emptied
  EXPECT_EQ(err.str(), "");
}

// An address above 0xFFFF carries the bank in its upper bits: 0x1C000 is 0xC000 in bank 1. Both
// cells share one 16-bit address, so a read that dropped the bank would give the same byte twice.
// The model changes here, hence the second BeginPass.
TEST_F(OutputDispatch, ReadsPagedAddressesThroughTheMapping) {
  ctx.MachineModel = mmSpectrum128;
  ctx.Machine.BeginPass();
  ctx.Machine.StoreCell(0x1C000, 0xAB, false, 0, true);  // bank 1
  ctx.Machine.StoreCell(0xC000, 0xCD, false, 0, true);   // bank 0
  rec.OutputBin("p.bin", 0x1C000, 1, std::nullopt);
  rec.OutputBin("q.bin", 0xC000, 1, std::nullopt);
  ASSERT_EQ(DispatchFailure(), "");
  EXPECT_EQ(File("p.bin"), "\xAB");
  EXPECT_EQ(File("q.bin"), "\xCD");
}

// Both missing folder levels are created, and the two kinds of separator may be mixed in one name.
TEST_F(OutputDispatch, OutputFoldersAreCreated) {
  rec.OutputBin("sub\\deep/x.bin", 0, 4, std::nullopt);
  ASSERT_EQ(DispatchFailure(), "");
  EXPECT_EQ(File("sub/deep/x.bin"), Range(0, 4));
}

// An insert overwrites in place and shifts nothing. Two bytes at offset 3 replace D and E; then
// offset 10 lies past the 8 bytes present, so offsets 8 and 9 are filled with zeros and the file
// ends up 11 bytes long.
TEST_F(OutputDispatch, InsertKeepsTheRestOfTheFile) {
  dir.Write("ins.bin", "ABCDEFGH");
  rec.OutputBin("ins.bin", 0x41, 2, 3);
  rec.OutputBin("ins.bin", 0x50, 1, 10);  // past the end: the file grows
  ASSERT_EQ(DispatchFailure(), "");
  const std::string r = Range(0x41, 2);
  EXPECT_TRUE(test::BytesEq(std::string("ABC") + r + "FGH" + std::string(2, '\0') + Range(0x50, 1), File("ins.bin")));
}

TEST_F(OutputDispatch, HostFailuresThrowAndLeaveNoFile) {
  dir.Write("blocker", "x");
  platform::CreateFolders(dir.Path() + "/adir");
  struct TCase {
    const char* Name;
    int32_t Length;
    std::optional<int32_t> Offset;
    const char* Reason;
  } cases[] = {
      {"missing.bin", 4, 2, "missing.bin: No such file or directory"},
      {"blocker/x.bin", 4, std::nullopt, "@/blocker/x.bin: Not a directory"},
      {"adir", 4, std::nullopt, "adir: Is a directory"},
      {"big.bin", 0x238001, std::nullopt,
       "big.bin: a range of 2326529 bytes is larger than the 2326528 bytes one output can hold"},
  };
  for (const TCase& c : cases) {
    rec.OutputBin(c.Name, 0, c.Length, c.Offset);
    rec.OutputBin("after.bin", 0, 1, std::nullopt);
    std::string reason = c.Reason;
    if (reason[0] == '@') reason = dir.Path() + test::HostPathsAfter(reason.substr(1), "");
    EXPECT_EQ(DispatchFailure(), reason);
    EXPECT_FALSE(Exists("after.bin")) << c.Name;  // the outputs after it are not written
    EXPECT_EQ(table.NextFree(), 1);
  }
  EXPECT_FALSE(Exists("missing.bin"));
  EXPECT_FALSE(Exists("big.bin"));
  // The text file and the source-code outputs ignore their failures.
  rec.OutputText("blocker/t.txt", "a");
  rec.OutputUnit("blocker/u.pas", "u", "v", "", 0, 1);
  EXPECT_EQ(DispatchFailure(), "");
}

// A write that fails keeps the file that was there, whole or patched: the new
// bytes go to a temporary file that replaces the old one only when complete,
// and no temporary file is left. The file-size limit makes the write fail
// part-way, as a full disk does.
TEST_F(OutputDispatch, AFailedWriteKeepsTheOldFile) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("the file-size limit (setrlimit) makes the write fail");
#else
  dir.Write("keep.bin", "OLD");
  dir.Write("ins.bin", "ABCDEFGH");
  struct rlimit saved {};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  rec.OutputBin("keep.bin", 0, 4000, std::nullopt);
  const std::string whole = DispatchFailure();
  rec.OutputBin("ins.bin", 0, 20, 990);  // half of it fits below the limit
  const std::string insert = DispatchFailure();
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(whole, "keep.bin: File too large");
  EXPECT_EQ(insert, "ins.bin: File too large");
  EXPECT_EQ(File("keep.bin"), "OLD");
  EXPECT_EQ(File("ins.bin"), "ABCDEFGH");
  DIR* d = opendir(dir.Path().c_str());
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) EXPECT_EQ(std::string(e->d_name).find(".tevo-"), std::string::npos) << e->d_name;
  closedir(d);
#endif
}

// An output named by a symbolic link writes the link's target and keeps the
// link (a dangling link makes its target); a replaced file keeps its
// permissions. A link to a device that takes nothing (/dev/full) fails with
// the system's reason and stays as it was; /dev/null takes the bytes.
TEST_F(OutputDispatch, LinksAreWrittenThroughAndKept) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("symbolic links and /dev/full");
#else
  const std::string at = dir.Path() + "/";
  dir.Write("real.bin", "OLD!");
  ASSERT_EQ(0, ::chmod((at + "real.bin").c_str(), 0640));
  ASSERT_EQ(0, ::mkdir((at + "sub").c_str(), 0777));
  ASSERT_EQ(0, ::symlink("real.bin", (at + "link.bin").c_str()));
  ASSERT_EQ(0, ::symlink("sub/new.bin", (at + "dangling.bin").c_str()));
  ASSERT_EQ(0, ::symlink("/dev/full", (at + "full.bin").c_str()));
  auto linkTo = [&](const std::string& name) {
    char buf[256];
    const ssize_t n = ::readlink((at + name).c_str(), buf, sizeof buf);
    return n < 0 ? std::string("(no link)") : std::string(buf, static_cast<size_t>(n));
  };
  rec.OutputBin("link.bin", 0, 3, std::nullopt);
  rec.OutputBin("link.bin", 0x10, 1, 1);  // the insert form, through the link too
  rec.OutputBin("dangling.bin", 0, 2, std::nullopt);
  rec.OutputBin("/dev/null", 0, 4, std::nullopt);
  ASSERT_EQ(DispatchFailure(), "");
  EXPECT_TRUE(test::BytesEq(Range(0, 1) + Range(0x10, 1) + Range(2, 1), File("real.bin")));
  EXPECT_EQ(linkTo("link.bin"), "real.bin");
  struct stat st {};
  ASSERT_EQ(0, ::stat((at + "real.bin").c_str(), &st));
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(File("sub/new.bin"), Range(0, 2));
  EXPECT_EQ(linkTo("dangling.bin"), "sub/new.bin");
  rec.OutputBin("full.bin", 0, 4, std::nullopt);
  EXPECT_EQ(DispatchFailure(), "full.bin: No space left on device");
  EXPECT_EQ(linkTo("full.bin"), "/dev/full");
#endif
}

// A FIFO as an output is refused at once, in either form: opening it would
// wait for a reader for ever, with interrupts held back.
TEST_F(OutputDispatch, AFifoIsRefusedWithoutWaiting) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("FIFOs");
#else
  test::TWatchdog dog(30);
  ASSERT_EQ(0, ::mkfifo((dir.Path() + "/fifo").c_str(), 0666));
  for (const std::optional<int32_t> offset : {std::optional<int32_t>(), std::optional<int32_t>(0)}) {
    rec.OutputBin("fifo", 0, 1, offset);
    EXPECT_EQ(DispatchFailure(), "fifo: not a regular file");
  }
#endif
}

// On Windows too a write that fails keeps the old file and leaves no
// temporary file: here the target is held open by a handle that does not
// let it be replaced. NUL takes the bytes, as /dev/null does on Linux.
TEST_F(OutputDispatch, AFailedReplaceKeepsTheOldFileOnWindows) {
#ifndef _WIN32
  TEVO_WINDOWS_ONLY("a file held open against replacing (the Linux side: AFailedWriteKeepsTheOldFile)");
#else
  dir.Write("keep.bin", "OLD");
  HANDLE held = CreateFileA((dir.Path() + "\\keep.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  rec.OutputBin("keep.bin", 0, 4000, std::nullopt);
  const std::string failure = DispatchFailure();
  CloseHandle(held);
  EXPECT_EQ(failure.rfind("keep.bin: ", 0), 0u) << failure;
  EXPECT_EQ(File("keep.bin"), "OLD");
  for (const auto& [name, bytes] : test::ReadTree(dir.Path())) EXPECT_EQ(name.find(".tevo-"), std::string::npos) << name;
  TOutputTable nulTable;
  TOutputDirectives nulRec{ctx.OutputDirectivesEnv, nulTable};
  TOutputDispatcher nulDispatch{ctx.WriterEnv, nulTable};
  nulRec.OutputBin("NUL", 0, 4, std::nullopt);
  EXPECT_NO_THROW(nulDispatch.Dispatch());
  EXPECT_FALSE(Exists("NUL"));
#endif
}

TEST_F(OutputDispatch, TableOrderCommandsLastAndSkippedKinds) {
  std::vector<std::string> calls;
  auto log = [&](const TFILE_Def& e) { calls.push_back(e.FileName); };
  dispatch.SetWriter(ftTAP, log);
  dispatch.SetWriter(ftSYM, log);
  dispatch.SetWriter(ftInvoke, log);
  dispatch.SetWriter(ftSZX, nullptr);  // a kind without a writer is skipped
  rec.TevoInvoke("cmd1", std::nullopt, std::nullopt);
  TTapeAutoOperands tape;
  tape.Name = "t.tap";
  rec.OutputTapeAuto(ftTAP, tape);
  rec.OutputSnapshot(ftSZX, "s.szx", std::nullopt, std::nullopt);  // no writer: skipped
  rec.ExportSym("s.sym", 0);
  rec.TevoInvoke("cmd2", std::nullopt, std::nullopt);
  rec.OutputBin("b.bin", 0, 1, std::nullopt);
  ASSERT_EQ(DispatchFailure(), "");
  EXPECT_EQ(calls, (std::vector<std::string>{"t.tap", "s.sym", "cmd1", "cmd2"}));
  EXPECT_TRUE(Exists("b.bin"));
  EXPECT_FALSE(Exists("s.szx"));
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(table.NextFree(), 1);
}

TEST_F(OutputDispatch, SnaLayoutByModel) {
  const int32_t models[] = {0, 1, 2, 3, 4, 5, 6, 7, 17, 13, 14};
  std::vector<int> layouts;
  for (int32_t m : models) layouts.push_back(SnaLayout(m) ? int{*SnaLayout(m)} : -1);
  EXPECT_EQ(layouts, (std::vector<int>{snaZX48, snaZX48, snaZX128, snaZX128, snaZX128, snaZX128, snaZX128,
                                       snaZX128, snaZX128, snaCPC, snaCPC}));
  // A model without SNA files: the line, and no file.
  for (int32_t m : {8, 9, 11, 18}) {
    EXPECT_FALSE(SnaLayout(m).has_value());
    ctx.MachineModel = m;
    rec.OutputSnapshot(ftSNA, "x.sna", std::nullopt, std::nullopt);
    ASSERT_EQ(DispatchFailure(), "");
    EXPECT_EQ(err.str(), "Sorry, Tevo can't generate SNA files for this machine model\n");
    EXPECT_FALSE(Exists("x.sna"));
    err.str("");
  }
  ctx.MachineModel = 13;
  rec.OutputSnapshot(ftSNA, "x.sna", std::nullopt, std::nullopt);
  ASSERT_EQ(DispatchFailure(), "");
  EXPECT_EQ(File("x.sna").substr(0, 8), "MV - SNA");
}

// The entry carries the user number; the writer goes to the drive (here
// none is set, so the drive's line), also for a range too large to gather.
// The bytes in the drive are checked against cpmtools (OracleCpmToolsTest).
TEST_F(OutputDispatch, CpmEntryGoesToTheDrive) {
  rec.OutputCpm("A:X.COM", 0x100, 5);
  EXPECT_EQ(table[1].Param1, 0u);  // Tevo_cpm_user not defined
  rec.OutputCpm("A:Y.COM", 0, kPlainBufferSize + 1);
  ASSERT_EQ(DispatchFailure(), "");
  EXPECT_EQ(err.str(), std::string(kCpmNoDriveLine) + "\n" + kCpmNoDriveLine + "\n");
}

// The run loop calls the dispatcher after the passes and turns a host I/O
// failure into one line and exit code 1.
class TRecordingProcessor : public IStatementProcessor {
 public:
  TRecordingProcessor(TAssembler& ctx, TOutputTable& table, std::string name)
      : ctx_(ctx), table_(table), rec_(ctx.OutputDirectivesEnv, table), name_(std::move(name)) {}
  void AssemblePass(int) override {
    ctx_.BeginPass();
    ctx_.Machine.BeginPass();
    table_.Clear();
    ctx_.Machine.Org(0x8000);
    for (uint8_t b : {0x3E, 0x01, 0xC9}) ctx_.Machine.EmitDataByte(b);
    rec_.OutputBin(name_, 0x8000, 3, std::nullopt);
  }

 private:
  TAssembler& ctx_;
  TOutputTable& table_;
  TOutputDirectives rec_;
  std::string name_;
};

test::TRunResult RunWithOutput(const std::string& name, test::TFiles files) {
  auto table = std::make_shared<TOutputTable>();
  test::TRunOptions opt;
  opt.Setup = [table, name](TAssembler& ctx) {
    ctx.SetOutputs(std::make_unique<TOutputDispatcher>(ctx.WriterEnv, *table));
    ctx.SetProcessor(std::make_unique<TRecordingProcessor>(ctx, *table, name));
  };
  files["main.asm"] = "";
  return test::RunTevo(files, opt);
}

// The summary line goes to the error output on a successful run too.
TEST(OutputRunLoop, WritesTheRecordedBinary) {
  test::TRunResult r = RunWithOutput("out/prog.bin", {});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Err, "nErrors = 0 nRedef = 0 nUndef = 0\n");
  EXPECT_TRUE(test::BytesEq("\x3E\x01\xC9", r.Written["out/prog.bin"]));
}

TEST(OutputRunLoop, HostFailureIsOneLineAndExitCode1) {
  test::TRunResult r = RunWithOutput("blocker/prog.bin", {{"blocker", "x"}});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err, "nErrors = 0 nRedef = 0 nUndef = 0\n" + r.Dir + test::HostPath("/blocker/prog.bin") + ": Not a directory\n");
  EXPECT_EQ(r.Written.count("blocker/prog.bin"), 0u);
}

}  // namespace
}  // namespace tevo
