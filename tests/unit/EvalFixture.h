// A context for evaluating expression text: the text becomes the one line of
// a source, the real pass start runs, and the evaluator reads from the start
// of that line instead of the statement loop. Reusable by any test that
// needs values of expressions.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "harness/Context.h"
#include "harness/PassFixture.h"

namespace tevo::test {

class TEvalFixture : public TPassFixture {
 public:
  // Loads the text as the whole source and begins pass `pass`; the lexer then
  // stands at the start of the first line. Errors print in passes after 1
  // (the post-loop flag is set), so tests can read them from Err().
  void Load(const std::string& text, int pass = 1) { StartPass(text, pass, ctx.Pass.bFinalPass); }

  // Evaluates one expression of the text; `setup` runs on the fresh pass first.
  TExpRes Eval(const std::string& text, int pass = 1, const std::function<void()>& setup = {}) {
    Load(text, pass);
    if (setup) setup();
    return ctx.Eval.EvalExpression();
  }

  // The value as a short text: "5", "\"abc\"", "f:3.5", "error"; a reported
  // error is appended as " !" + its message.
  static std::string Show(const TExpRes& r) {
    std::ostringstream s;
    switch (r.Sort) {
      case erInteger: s << r.Int; break;
      case erString: s << '"' << r.Str << '"'; break;
      case erFloat: s << "f:" << static_cast<double>(r.Float); break;
      default: s << "error"; break;
    }
    return s.str();
  }

  // The value and the first error text of the line, if any ("5", "0 !Type Mismatch").
  std::string Calc(const std::string& text, int pass = 2, const std::function<void()>& setup = {}) {
    const TExpRes r = Eval(text, pass, setup);
    std::string v = Show(r);
    const std::string e = ErrText();
    if (!e.empty()) v += " !" + e;
    return v;
  }

  // Defines a symbol before evaluation (after Load has begun the pass).
  void DefineAddr(const std::string& name, int32_t v) { ctx.Symbols.DefineAddress(ctx.Symbols.Declare(name), v); }
  void DefineValue(const std::string& name, const TExpRes& v) { ctx.Symbols.AssignValue(ctx.Symbols.Declare(name), v, false); }
  void SetOption(TOptionId id, int32_t v) { *ctx.Options().Cell(id) = v; }
};

}  // namespace tevo::test
