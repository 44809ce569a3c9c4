// Source files, include stack and message routines, exercised through a
// stand-in statement processor that understands a few line commands:
//   INCLUDE name | ERROR code | ERROR2 | WARN text | FATAL code | PASS1ERROR
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

#include "harness/Runner.h"

namespace tevo {
namespace {

using test::RunTevo;
using test::ReplaceAll;
using test::TextEq;
using test::TFiles;
using test::TRunOptions;

// Feeds short line scripts through a full assembler run and compares exit code and both output
// streams with the expected text. RunLines installs TLineProcessor on the assembler, whose loop
// reads the current source line by line and turns each command into a call on ctx.Files or
// ctx.Msg. The include stack behind PushInclude and PopInclude carries the position across nested
// sources, so line and cSourceListPos must change together. SplitAndDataFileNames works without a
// run and calls the path functions on ctx.Files directly.
class TLineProcessor : public IStatementProcessor {
 public:
  explicit TLineProcessor(TAssembler& ctx) : ctx_(ctx) {}
  void AssemblePass(int src) override {
    ctx_.BeginPass();
    int line = 0;  // lines consumed in the current source
    TSourceFiles& f = ctx_.Files;
    while (!ctx_.Pass.bStop) {
      // Looked up again on every turn, because an INCLUDE or a finished source changes which list
      // entry is current. An entry without lines counts as already at its end.
      const auto* lines = f.ListEntry(f.cSourceListPos).SourceLines;
      if (lines == nullptr || line >= static_cast<int>(lines->size())) {
        TLexPos back;
        // A failed pop means no including source is left: the first source has ended, and so has
        // the pass.
        if (!f.PopInclude(back)) break;
        f.cSourceListPos = back.cSourceListPos;
        line = back.Line;
        continue;
      }
      // The increment makes line both the 1-based number of this statement and the index of the
      // next one: after index 0 is read it is 1.
      std::string text((*lines)[line++]);
      ctx_.Pass.StatementLine = line;
      ++ctx_.Pass.StatementCount;
      std::istringstream in(text);
      std::string cmd, arg;
      in >> cmd;
      // Takes the rest of the line with its inner blanks, so "WARN look out" gives "look out". A
      // blank line leaves cmd empty and matches no command, though it has been counted as a
      // statement.
      std::getline(in >> std::ws, arg);
      if (cmd == "INCLUDE") {
        TLexPos here;
        here.cSourceListPos = f.cSourceListPos;
        // Already past the INCLUDE, so the pop resumes at the following line instead of including
        // the file again.
        here.Line = line;
        // A negative result means the include was refused; line then stays as it is and the
        // current source goes on. On success only line is reset here, as the push itself makes the
        // new source current.
        if (f.PushInclude(arg, here) >= 0) line = 0;
      } else if (cmd == "ERROR") {
        ctx_.Msg.Error(static_cast<TErrorCode>(std::stoi(arg)));
      } else if (cmd == "ERROR2") {
        // Two errors from one statement, to show that only the first is reported and counted.
        ctx_.Msg.Error(ecIllegalString);
        ctx_.Msg.Error(ecRange);
      } else if (cmd == "WARN") {
        ctx_.Msg.Warning(line, arg);
      } else if (cmd == "FATAL") {
        ctx_.Msg.Fatal(static_cast<TErrorCode>(std::stoi(arg)));
      } else if (cmd == "PASS1ERROR" && ctx_.Pass.PassNumber == 1) {
        ctx_.Msg.Error(ecSyntax);
      } else if (cmd == "CUT" && ctx_.Pass.PassNumber == 1) {  // the first source's file, cut after this line
        ASSERT_EQ(0, truncate(ctx_.Files.Entry(0).FileName.c_str(), 4));
      }
    }
  }

 private:
  // Not owned: the assembler holds this processor through SetProcessor.
  TAssembler& ctx_;
};

test::TRunResult RunLines(const TFiles& files, std::vector<std::string> args = {"main.asm"}) {
  TRunOptions o;
  o.Args = std::move(args);
  o.Setup = [](TAssembler& ctx) { ctx.SetProcessor(std::make_unique<TLineProcessor>(ctx)); };
  return RunTevo(files, o);
}

// Codes 228 and 240 are gaps between codes with texts, and 200 and 256 lie just beyond the tested
// ends 201 and 255; all give an empty string, not null. Line numbers are padded to five places,
// and a longer one such as 123456 is kept whole.
TEST(Messages, CodeTexts) {
  EXPECT_STREQ(CodeText(static_cast<TErrorCode>(201)), "Syntax Error");
  EXPECT_STREQ(CodeText(static_cast<TErrorCode>(217)), "Internal Error! Tevo has screwed up :(");
  EXPECT_STREQ(CodeText(static_cast<TErrorCode>(228)), "");
  EXPECT_STREQ(CodeText(static_cast<TErrorCode>(240)), "");
  EXPECT_STREQ(CodeText(static_cast<TErrorCode>(256)), "");
  EXPECT_STREQ(CodeText(static_cast<TErrorCode>(200)), "");
  EXPECT_EQ(std::string(CodeText(static_cast<TErrorCode>(255))).substr(0, 30), "Missing a closing ENDIF,UNTIL,");
  EXPECT_EQ(TMessages::PrefixFor("main.asm", 12), "main.asm:   12 ");
  EXPECT_EQ(TMessages::PrefixFor("a", 123456), "a:123456 ");
}

TEST(Messages, FormatsAndOneErrorPerLine) {
  auto r = RunLines({{"main.asm", "\n\n\n\n\n\n\n\n\n\n\nERROR 201\nERROR2\nERROR 240\nWARN look out\n"}});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(TextEq(test::HostPathsAfter(
      "main.asm:   12  : error: Syntax Error\n"
      "main.asm:   13  : error: Illegal String\n"
      "main.asm:   14  : error: \n"
      "nErrors = 3 nRedef = 0 nUndef = 0\n",
      "{dir}"), ReplaceAll(r.Err, r.Dir, "{dir}")));
  // The final pass is not clean, so the warning is not shown.
  EXPECT_TRUE(TextEq("Assembling: main.asm\n", r.Out));
}

TEST(Messages, WarningsOnlyInACleanFinalPass) {
  // The error exists in pass 1 only, so it is neither printed nor in the final count, and the last
  // pass is clean enough to show the warning.
  auto r = RunLines({{"main.asm", "WARN look out\nPASS1ERROR\n"}});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(TextEq("Assembling: main.asm\nmain.asm:    1  : warning: look out\nAssembled: main.asm\nNote: no file written: no output directive was assembled\n", r.Out));
  EXPECT_TRUE(TextEq("nErrors = 0 nRedef = 0 nUndef = 0\n", r.Err));
}

TEST(Messages, FatalErrorIsPrintedInPassOne) {
  auto r = RunLines({{"main.asm", "ERROR 201\nFATAL 220\nERROR 202\n"}});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(TextEq("main.asm:    2  : error: Fatal error in segment statement, can't continue\nABORTED!\n", r.Err));
}

TEST(Include, BareNameIsFoundNextToTheFirstSource) {
  auto r = RunLines({{"src/main.asm", "INCLUDE inc.asm\nINCLUDE sub\\deep.asm\n"},
                {"src/inc.asm", "ERROR 201\n"},
                {"inc.asm", "\n\nERROR 202\n"},
                {"sub/deep.asm", "\nERROR 206\n"}},
               {"src/main.asm"});
  // A bare name is looked for in the first source's folder; a name with a
  // folder part is relative to the working folder.
  EXPECT_TRUE(TextEq(
      "inc.asm:    1  : error: Syntax Error\n"
      "deep.asm:    2  : error: Range Error\n"
      "nErrors = 2 nRedef = 0 nUndef = 0\n",
      r.Err));
  EXPECT_TRUE(TextEq("Assembling: main.asm\nAssembling: inc.asm\nAssembling: deep.asm\n", r.Out));
}

TEST(Include, SameFileTwiceIsLoadedOnceAndAssembledTwice) {
  auto r = RunLines({{"main.asm", "INCLUDE twice.asm\nINCLUDE twice.asm\nWARN done\n"},
                {"twice.asm", "WARN inside\n"}});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(TextEq(
      "Assembling: main.asm\nAssembling: twice.asm\n"
      "twice.asm:    1  : warning: inside\n"
      "twice.asm:    1  : warning: inside\n"
      "main.asm:    3  : warning: done\n"
      "Assembled: main.asm\nNote: no file written: no output directive was assembled\n",
      r.Out));
}

TEST(Include, RecursionIsASyntaxError) {
  auto self = RunLines({{"main.asm", "\nINCLUDE main.asm\n"}});
  EXPECT_TRUE(TextEq("main.asm:    2  : error: Syntax Error\nnErrors = 1 nRedef = 0 nUndef = 0\n", self.Err));

  auto loop = RunLines({{"main.asm", "INCLUDE a.asm\n"}, {"a.asm", "INCLUDE b.asm\n"}, {"b.asm", "\n\nINCLUDE a.asm\n"}});
  EXPECT_TRUE(TextEq("b.asm:    3  : error: Syntax Error\nnErrors = 1 nRedef = 0 nUndef = 0\n", loop.Err));
}

// A missing file would leave the program without it silently: an error,
// with a note saying where the file was looked for.
TEST(Include, MissingFileOrFolderIsFileNotFound) {
  // The entry dir/x.asm makes dir an existing folder, so the second INCLUDE names something that
  // is there but is no file.
  auto r = RunLines({{"main.asm", "INCLUDE nothere.asm\nINCLUDE dir\nINCLUDE sub/x.asm\n"}, {"dir/x.asm", ""}});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(TextEq("Assembling: main.asm\n", r.Out));
  EXPECT_TRUE(TextEq(test::HostPathsAfter(
      "main.asm:    1  : error: File Not Found\n"
      "main.asm:    1  : note: no file \"nothere.asm\": looked for \"{dir}/nothere.asm\" (a bare name is looked "
      "for next to the first source)\n"
      "main.asm:    2  : error: File Not Found\n"
      "main.asm:    2  : note: no file \"dir\": looked for \"{dir}/dir\" (a bare name is looked for next to the "
      "first source)\n"
      "main.asm:    3  : error: File Not Found\n"
      "main.asm:    3  : note: no file \"sub/x.asm\": looked for \"{dir}/sub/x.asm\" (a name with a folder part is "
      "relative to the current folder)\n"
      "nErrors = 3 nRedef = 0 nUndef = 0\n",
      "{dir}"), ReplaceAll(r.Err, r.Dir, "{dir}")));
}

TEST(Include, FileTableAndStackLimits) {
  // 256 files fit; the 257th cannot be loaded and gives the Internal Error text.
  TFiles files;
  std::string main;
  for (int i = 1; i <= 256; ++i) {
    main += "INCLUDE f" + std::to_string(i) + ".asm\n";
    files["f" + std::to_string(i) + ".asm"] = "";
  }
  files["main.asm"] = main;
  auto wide = RunLines(files);
  EXPECT_TRUE(TextEq("main.asm:  256  : error: Internal Error! Tevo has screwed up :(\n"
                     "nErrors = 1 nRedef = 0 nUndef = 0\n",
                     wide.Err));

  // A chain 255 deep fills the include stack and the file table exactly;
  // one more file cannot be loaded.
  auto chain = [](int depth) {
    auto name = [](int i) {
      std::string s = "c";
      s += std::to_string(i);
      s += ".asm";
      return s;
    };
    // Gives depth + 1 files, each including the next: 256 for chain(255), 257 for chain(256). The
    // last holds a warning instead of an INCLUDE, so its text in the output proves the bottom was
    // reached.
    TFiles files;
    files["main.asm"] = "INCLUDE c1.asm\n";
    for (int i = 1; i < depth; ++i) files[name(i)] = "INCLUDE " + name(i + 1) + "\n";
    files[name(depth)] = "WARN bottom\n";
    return files;
  };
  auto full = RunLines(chain(255));
  EXPECT_EQ(full.ExitCode, 0);
  EXPECT_NE(full.Out.find("c255.asm:    1  : warning: bottom\n"), std::string::npos);
  auto deep = RunLines(chain(256));
  EXPECT_TRUE(TextEq("c255.asm:    1  : error: Internal Error! Tevo has screwed up :(\n"
                     "nErrors = 1 nRedef = 0 nUndef = 0\n",
                     deep.Err));
}

TEST(Include, SplitAndDataFileNames) {
  std::ostringstream out, err;
  test::TTempDir dir;
  dir.Write("src/main.asm", "");
  dir.Write("src/data/x.bin", "");
  TAssembler ctx(out, err, dir.Path());
  ctx.Files.Clear();
  // Must come before the lookups below, since the first source's folder, src, is what they resolve
  // against.
  ctx.Files.LoadSource("src/main.asm");
  auto split = ctx.Files.SplitPath("src/data");
  ASSERT_TRUE(split.has_value());
  EXPECT_EQ(split->Directory, test::HostPath("src/data"));  // an existing folder moves into the directory
  EXPECT_EQ(split->NamePart, "");
  EXPECT_FALSE(ctx.Files.SplitPath("nowhere/x.bin").has_value());
  // The folder src exists, but it holds nothing called none, and that is enough for an empty
  // result.
  EXPECT_FALSE(ctx.Files.SplitPath("src/none").has_value());
  // No x.bin lies directly in src, so the name comes back unchanged. With its folder part,
  // data\x.bin is found below src; data names are thus tried there even with a folder part, unlike
  // the INCLUDE names.
  EXPECT_EQ(ctx.Files.ResolveDataFileName("x.bin"), "x.bin");
  EXPECT_EQ(ctx.Files.ResolveDataFileName("data\\x.bin"), test::HostPath("src/data/x.bin"));
  EXPECT_EQ(ctx.Files.ResolveDataFileName("/abs/x.bin"), test::HostPath("/abs/x.bin"));
  // Neither file exists: the name is built without looking for it. The result is still relative to
  // the working folder.
  EXPECT_EQ(ctx.Files.MakeAbsolute("inc.asm"), test::HostPath("src/inc.asm"));
  EXPECT_EQ(ctx.Files.MakeAbsolute("a/b.asm"), test::HostPath("a/b.asm"));
}

}  // namespace
}  // namespace tevo
