// The real pass over a text, in-process: the text becomes the whole first
// source, the statement loop's own pass start runs, an optional step acts on
// the fresh pass (a symbol, an origin), then the statement loop assembles the
// text. The context stays open for the test to read the image, the symbols
// and the console streams.
#pragma once
#include <functional>
#include <sstream>
#include <string>

#include "harness/Context.h"
#include "harness/Runner.h"

namespace tevo::test {

class TPassFixture {
 public:
  TPassFixture() {
    ctx.Symbols.Initialise();
    ctx.Lexer.Keywords.Build();
  }

  using TStep = std::function<void()>;

  // Loads the text and runs the pass start of pass `pass`; the lexer then
  // stands before the first item. Errors print (the post-loop flag is set),
  // and with bFinal the bytes are stored and warnings printed.
  void StartPass(const std::string& text, int pass = 2, bool bFinal = true) {
    dir.Write("main.asm", text + "\n");
    ctx.Symbols.ReleaseAll();
    ctx.Symbols.Initialise();
    ctx.Files.Clear();
    ctx.Files.LoadSource("main.asm");
    ctx.Pass.PassNumber = pass;
    ctx.Pass.bPostLoop = true;
    ctx.Pass.bFinalPass = bFinal;
    out.str("");
    err.str("");
    ctx.Statements.StartPass(0);
    ctx.Pass.StatementLine = 1;
  }

  // One whole pass over the text; `step` runs after the pass start.
  void AssemblePass(const std::string& text, int pass = 2, const TStep& step = {}, bool bFinal = true) {
    StartPass(text, pass, bFinal);
    if (step) step();
    ctx.Statements.RunStatements();
  }

  // The text of the first error printed, after " : error: ".
  std::string ErrText() const { return TextAfter(err.str(), " : error: "); }
  // The text of the first warning printed.
  std::string WarnText() const { return TextAfter(out.str(), " : warning: "); }

  TTempDir dir;
  std::ostringstream out, err;
  TAssembler ctx{out, err, dir.Path()};

 private:
  static std::string TextAfter(const std::string& s, const std::string& tag) {
    const size_t p = s.find(tag);
    if (p == std::string::npos) return std::string();
    const size_t e = s.find('\n', p);
    return s.substr(p + tag.size(), e - p - tag.size());
  }
};

}  // namespace tevo::test
