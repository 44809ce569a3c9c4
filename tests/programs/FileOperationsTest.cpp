// TEVOCOPYFILE, TEVOMOVEFILE, TEVODELETEFILE and TEVOINVOKE, run through the
// whole assembler: what they do to the files, their failure lines, and the
// commands running after every other output, in order, waited for or not.
#include "output/files/FileOperations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "harness/Context.h"
#include "harness/Host.h"
#include "harness/Runner.h"
#include "harness/Watchdog.h"
#include "output/Common.h"
#include "platform/Paths.h"

namespace tevo {
namespace {

using test::RunTevo;
using test::TextEq;

constexpr const char* kSummary = "nErrors = 0 nRedef = 0 nUndef = 0\n";

bool Exists(const test::TRunResult& r, const std::string& name) {
  return access((r.Dir + "/" + name).c_str(), F_OK) == 0;
}
std::string File(const test::TRunResult& r, const std::string& name) { return test::ReadFile(r.Dir + "/" + name); }

TEST(FileOperationsTest, CopyMoveAndDelete) {
  auto r = RunTevo({{"main.asm",
                     " TEVOCOPYFILE \"a.txt\", \"copy.txt\"\n"
                     " TEVOMOVEFILE \"b.txt\", \"sub/moved.txt\"\n"
                     " TEVODELETEFILE \"c.txt\"\n"
                     " TEVOCOPYFILE \"x;touch pwned\", \"y $(touch pwned2)\"\n"},  // names, never shell text
                    {"a.txt", "alpha"}, {"b.txt", "beta"}, {"c.txt", "gamma"}, {"sub/keep", ""},
                    {"x;touch pwned", "odd"}});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(TextEq(kSummary, r.Err));
  EXPECT_EQ(File(r, "a.txt"), "alpha");
  EXPECT_EQ(File(r, "copy.txt"), "alpha");
  EXPECT_FALSE(Exists(r, "b.txt"));
  EXPECT_EQ(File(r, "sub/moved.txt"), "beta");
  EXPECT_FALSE(Exists(r, "c.txt"));
  EXPECT_EQ(File(r, "y $(touch pwned2)"), "odd");
  EXPECT_FALSE(Exists(r, "pwned"));
  EXPECT_FALSE(Exists(r, "pwned2"));
}

TEST(FileOperationsTest, FailuresPrintTheirLinesAndChangeNothing) {
  auto r = RunTevo({{"main.asm",
                     " TEVOCOPYFILE \"a.txt\", \"b.txt\"\n"       // onto an existing file
                     " TEVOCOPYFILE \"none.txt\", \"new.txt\"\n"  // missing source
                     " TEVOMOVEFILE \"a.txt\", \"b.txt\"\n"       // onto an existing file
                     " TEVOMOVEFILE \"none.txt\", \"new.txt\"\n"
                     " TEVOMOVEFILE \"a.txt\", \"nofolder/a.txt\"\n"
                     " TEVODELETEFILE \"none.txt\"\n"
                     " TEVODELETEFILE \"sub\"\n"  // a folder
                     " OUTPUT_TEXT \"after.txt\", \"x\"\n"},
                    {"a.txt", "alpha"}, {"b.txt", "beta"}, {"sub/keep", ""}});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(TextEq(std::string(kSummary) +
                         "CopyFile failed \"a.txt\" to \"b.txt\"\n"
                         "CopyFile failed \"none.txt\" to \"new.txt\"\n"
                         "MoveFile failed \"a.txt\" to \"b.txt\"\n"
                         "MoveFile failed \"none.txt\" to \"new.txt\"\n"
                         "MoveFile failed \"a.txt\" to \"" + r.Dir + test::HostPath("/nofolder/a.txt") + "\"\n"
                         "DeleteFile failed \"none.txt\"\n"
                         "DeleteFile failed \"sub\"\n",
                     r.Err));
  EXPECT_EQ(File(r, "a.txt"), "alpha");
  EXPECT_EQ(File(r, "b.txt"), "beta");
  EXPECT_FALSE(Exists(r, "new.txt"));
  EXPECT_TRUE(Exists(r, "sub/keep"));
  EXPECT_TRUE(Exists(r, "after.txt"));  // the dispatcher goes on
}

// An output named like the source of an earlier file operation, or like a
// command, is an entry of its own: the operations and the command still run.
TEST(FileOperationsTest, AnOutputNamedLikeAnOperationLeavesItAlone) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("sh command syntax (the cmd.exe side: CommandsRunThroughCmdExe)");
#else
  auto r = RunTevo({{"main.asm",
                     " org 0x8000\n db 1,2,3\n"
                     " TEVOCOPYFILE \"o.bin\", \"o2.bin\"\n"
                     " TEVODELETEFILE \"d.bin\"\n"
                     " TEVOCOPYFILE \"o.bin\", \"d.bin\"\n"  // fails unless d.bin was deleted first
                     " TEVOINVOKE \"touch i.txt\"\n"
                     " OUTPUT_BIN \"o.bin\", 0x8000, 3\n"
                     " OUTPUT_BIN \"d.bin\", 0x8000, 2\n"
                     " OUTPUT_BIN \"touch i.txt\", 0x8000, 1\n"},
                    {"o.bin", "old"}, {"d.bin", "gone"}});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(TextEq(kSummary, r.Err));
  EXPECT_EQ(File(r, "o2.bin"), "old");
  EXPECT_EQ(File(r, "o.bin"), "\1\2\3");
  EXPECT_EQ(File(r, "d.bin"), "\1\2");
  EXPECT_TRUE(Exists(r, "i.txt"));
  EXPECT_EQ(File(r, "touch i.txt"), "\1");
#endif
}

// A FIFO as the source of a copy fails at once with the copy's line (opening
// it would wait for a writer for ever).
TEST(FileOperationsTest, AFifoIsNoFileToCopy) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("FIFOs");
#else
  test::TWatchdog dog(30);
  test::TRunOptions options;
  options.Setup = [](TAssembler& ctx) { ::mkfifo((ctx.WorkDir + "/fifo").c_str(), 0666); };
  auto r = RunTevo({{"main.asm", " TEVOCOPYFILE \"fifo\", \"copy\"\n"}}, options);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(TextEq(std::string(kSummary) + "CopyFile failed \"fifo\" to \"copy\"\n", r.Err));
  EXPECT_FALSE(Exists(r, "copy"));
#endif
}

TEST(FileOperationsTest, FileOperationsRunInTableOrderAmongOutputs) {
  auto r = RunTevo({{"main.asm",
                     " org 0\n db 1,2,3\n"
                     " OUTPUT_BIN \"a.bin\", 0, 3\n"
                     " TEVOCOPYFILE \"a.bin\", \"b.bin\"\n"
                     " TEVODELETEFILE \"a.bin\"\n"
                     " OUTPUT_BIN \"c.bin\", 0, 2\n"
                     " TEVOMOVEFILE \"c.bin\", \"d.bin\"\n"}});
  EXPECT_TRUE(TextEq(kSummary, r.Err));
  EXPECT_FALSE(Exists(r, "a.bin"));
  EXPECT_EQ(File(r, "b.bin"), "\1\2\3");
  EXPECT_FALSE(Exists(r, "c.bin"));
  EXPECT_EQ(File(r, "d.bin"), "\1\2");
}

TEST(FileOperationsTest, CommandsRunAfterEveryOtherOutputInOrder) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("sh command syntax (the cmd.exe side: CommandsRunThroughCmdExe)");
#else
  auto r = RunTevo({{"main.asm",
                     " org 0\n db 1,2,3\n"
                     " TEVOINVOKE \"wc -c < out.bin > size.txt; echo one >> order.txt\"\n"
                     " OUTPUT_BIN \"out.bin\", 0, 3\n"
                     " TEVOINVOKE \"echo two >> order.txt; echo to the pipe; echo and its errors >&2\"\n"
                     " TEVOINVOKE \"pwd > here.txt\", \"sub\"\n"
                     " TEVOINVOKE \"no-such-command-here\"\n"
                     " TEVOINVOKE \"exit 3\"\n"},
                    {"sub/keep", ""}});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(TextEq(kSummary, r.Err));  // the commands' own output went to the pipe
  EXPECT_EQ(r.Out.find("pipe"), std::string::npos);
  EXPECT_EQ(File(r, "size.txt"), "3\n");
  EXPECT_EQ(File(r, "order.txt"), "one\ntwo\n");
  EXPECT_EQ(File(r, "sub/here.txt"), r.Dir + "/sub\n");
#endif
}

TEST(FileOperationsTest, CommandThatCannotStart) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("sh command syntax (the cmd.exe side: CommandsRunThroughCmdExe)");
#else
  auto r = RunTevo({{"main.asm", " TEVOINVOKE \"touch x\", \"nofolder\"\n TEVOINVOKE \"touch y\", \"nofolder\", 0\n"}});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(TextEq(std::string(kSummary) + "Unable to invoke [touch x]\nUnable to invoke [touch y]\n", r.Err));
  EXPECT_FALSE(Exists(r, "x"));
#endif
}

TEST(FileOperationsTest, CommandNotWaitedForRunsOnByItself) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("sh command syntax (the cmd.exe side: CommandsRunThroughCmdExe)");
#else
  // The command waits for a file that the test creates only after the run
  // has returned; had the run waited for it, it would give up after about
  // fifteen seconds and leave "gave-up" behind.
  auto r = RunTevo({{"main.asm",
                     " TEVOINVOKE \"i=0; while [ ! -e go ] && [ $i -lt 300 ]; do sleep 0.05; i=$((i+1)); done;"
                     " if [ -e go ]; then echo done > finished; else touch gave-up; fi; echo output nobody reads\", \"\", 0\n"}});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(TextEq(kSummary, r.Err));
  EXPECT_FALSE(Exists(r, "gave-up"));
  EXPECT_FALSE(Exists(r, "finished"));
  { std::ofstream(r.Dir + "/go").put('x'); }
  for (int i = 0; i < 400 && !Exists(r, "finished"); ++i) usleep(25000);
  EXPECT_EQ(File(r, "finished"), "done\n");
#endif
}

TEST(FileOperationsTest, InvokeCommandCollectsTheOutputWhenWaiting) {
#ifdef _WIN32
  TEVO_LINUX_ONLY("sh command syntax (the cmd.exe side: CommandsRunThroughCmdExe)");
#else
  test::TTempDir dir;
  std::ostringstream out, err;
  TAssembler ctx(out, err, dir.Path());
  TFILE_Def e;
  e.Sort = ftInvoke;
  e.FileName = "echo out; echo err >&2; printf '%s' \"$PWD\"";
  e.Start = 1;
  EXPECT_EQ(InvokeCommand(e, ctx.WriterEnv), "out\nerr\n" + dir.Path());
  e.Start = 0;
  EXPECT_EQ(InvokeCommand(e, ctx.WriterEnv), "");
  EXPECT_EQ(err.str(), "");
#endif
}

// On Windows a command line goes to cmd.exe as it is written: run after the
// other outputs, in its folder, its output collected when waited for, and a
// folder that cannot be entered reported as on Linux.
TEST(FileOperationsTest, CommandsRunThroughCmdExe) {
#ifndef _WIN32
  TEVO_WINDOWS_ONLY("cmd.exe (the sh side: CommandsRunAfterEveryOtherOutputInOrder)");
#else
  auto r = RunTevo({{"main.asm",
                     " org 0\n db 1,2,3\n"
                     " TEVOINVOKE \"copy /b out.bin copied.bin > nul & echo one>> order.txt\"\n"
                     " OUTPUT_BIN \"out.bin\", 0, 3\n"
                     " TEVOINVOKE \"echo two>> order.txt& echo to the pipe& echo and its errors 1>&2\"\n"
                     " TEVOINVOKE \"cd > here.txt\", \"sub\"\n"
                     " TEVOINVOKE \"\"\"quoted name.cmd\"\"\"\n"
                     " TEVOINVOKE \"echo x > never.txt\", \"nofolder\"\n"},
                    {"sub/keep", ""}, {"quoted name.cmd", "@echo quoted> quoted.txt\r\n"}});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(TextEq(std::string(kSummary) + "Unable to invoke [echo x > never.txt]\n", r.Err));
  EXPECT_EQ(r.Out.find("pipe"), std::string::npos);
  EXPECT_EQ(File(r, "copied.bin"), "\1\2\3");
  EXPECT_EQ(File(r, "order.txt"), "one\r\ntwo\r\n");
  EXPECT_EQ(File(r, "sub/here.txt"), r.Dir + "\\sub\r\n");
  EXPECT_EQ(File(r, "quoted.txt"), "quoted\r\n");
  EXPECT_FALSE(Exists(r, "never.txt"));

  test::TTempDir dir;
  std::ostringstream out, err;
  TAssembler ctx(out, err, dir.Path());
  TFILE_Def e;
  e.Sort = ftInvoke;
  e.FileName = "echo out& echo err1>&2& cd";
  e.Start = 1;
  EXPECT_EQ(InvokeCommand(e, ctx.WriterEnv), "out\r\nerr1\r\n" + dir.Path() + "\r\n");
  e.Start = 0;
  EXPECT_EQ(InvokeCommand(e, ctx.WriterEnv), "");
  EXPECT_EQ(err.str(), "");
#endif
}

}  // namespace
}  // namespace tevo
