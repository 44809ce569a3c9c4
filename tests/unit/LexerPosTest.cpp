// Saved lexer positions and the substitutions made while items are handed
// out: the restore variants, ALIAS and #define across passes, macro
// arguments through a hand-built invocation, keyword pasting, the "[[" "]]"
// brackets, and the pass-start and end-of-run resets.
#include <gtest/gtest.h>

#include <sstream>

#include "harness/Context.h"
#include "harness/LexerStandIns.h"
#include "harness/Runner.h"
#include "lexer/Parser.h"

namespace tevo {
namespace {

class LexerPosTest : public ::testing::Test {
 protected:
  void Load(const std::string& text) {
    dir.Write("main.asm", text);
    lex.Keywords.Build();
    ctx.Files.Clear();
    ctx.Files.LoadSource("main.asm");
    StartPass();
  }

  void StartPass() {
    ctx.BeginPass();
    lex.BeginPass(0);
    lex.Restart();
  }

  std::string Describe() const {
    if (lex.Item == I_Integer) return "Int " + std::to_string(lex.INumVal);
    return lex.ItemDescription();
  }

  // A small statement loop: ALIAS after a label, #define, everything else listed.
  std::string RunPass() {
    StartPass();
    std::string r;
    for (int guard = 0; guard < 10000; ++guard) {
      lex.Take();
      if (lex.Item == I_Null) break;
      const std::string item = Describe();
      if (lex.Item == I_Ident) {
        std::string name = lex.ITxt;
        if (lex.IsToken(tALIAS)) {
          lex.Take();
          lex.AliasStatement(name);
          continue;
        }
      }
      if (lex.Item == I_TokenN && lex.ITokVal == tHASHDEFINE) {
        lex.HashDefineStatement(false);
        continue;
      }
      r += item + (item == "EOL" ? "\n" : " ");
    }
    return r;
  }

  // Items up to the end of the current line.
  std::string RestOfLine() {
    std::string r;
    for (int guard = 0; guard < 1000; ++guard) {
      lex.Take();
      if (lex.Item == I_EOL || lex.Item == I_Null) break;
      if (!r.empty()) r += ' ';
      r += Describe();
    }
    return r;
  }

  std::ostringstream out, err;
  test::TTempDir dir;
  TAssembler ctx{out, err, dir.Path()};
  TLexer lex{ctx.Msg, ctx.Pass, ctx.Files, ctx.Machine, ctx.Watch};
  test::TLexerAliasTable aliases;
  test::TLexerInvocations invocations;
  LexerPosTest() {
    lex.SetSymbols(&aliases);
    lex.SetMacros(&invocations);
  }
};

TEST_F(LexerPosTest, RestoreVariantsSetBackTheirFields) {
  enum TVariant { FullWithDepth, FullWithoutDepth, Partial, Text };
  for (TVariant v : {FullWithDepth, FullWithoutDepth, Partial, Text}) {
    Load("ld a,b\nnop\nhalt\n");
    lex.Take();
    lex.Peek();  // "a" pending
    lex.ProcPrefix = "p.";
    lex.sLastMainLabel = "main";
    lex.sLastRawLabel = "raw";
    lex.pCurrSegment = 2;
    lex.pActiveMacro = 0;
    lex.TokenMask = kMaskAssembler;
    lex.FunctionBlockLevel = 0;
    lex.pParserParamStack = 0;
    TLexPos saved;
    lex.SavePos(saved);
    EXPECT_EQ(saved.ITxt, "a");
    EXPECT_TRUE(saved.SValid);
    // Move on and change every context field.
    lex.Take();
    lex.Take();
    lex.Take();
    lex.Take();
    lex.ProcPrefix = "q.";
    lex.sLastMainLabel = "other";
    lex.sLastRawLabel = "other";
    lex.pCurrSegment = 5;
    lex.pActiveMacro = 7;
    lex.TokenMask = kMaskFunction;
    lex.FunctionBlockLevel = 3;
    lex.pParserParamStack = 4;
    switch (v) {
      case FullWithDepth: lex.RestoreFull(saved, true); break;
      case FullWithoutDepth: lex.RestoreFull(saved, false); break;
      case Partial: lex.RestorePartial(saved); break;
      case Text: lex.RestoreText(saved); break;
    }
    EXPECT_EQ(lex.pActiveMacro, 0) << v;
    const bool labels = v != Text;
    EXPECT_EQ(lex.ProcPrefix, labels ? "p." : "q.") << v;
    EXPECT_EQ(lex.sLastMainLabel, labels ? "main" : "other") << v;
    EXPECT_EQ(lex.sLastRawLabel, labels ? "raw" : "other") << v;
    const bool full = v == FullWithDepth || v == FullWithoutDepth;
    EXPECT_EQ(lex.pCurrSegment, full ? 2 : 5) << v;
    EXPECT_EQ(lex.TokenMask, full ? kMaskAssembler : kMaskFunction) << v;
    EXPECT_EQ(lex.FunctionBlockLevel, full ? 0 : 3) << v;
    EXPECT_EQ(lex.pParserParamStack, v == FullWithDepth ? 0 : 4) << v;
    // The position and item always come back: "a" is pending again.
    lex.TokenMask = kMaskAssembler;
    lex.pParserParamStack = 0;
    EXPECT_EQ(RestOfLine(), "Token {a} Char {,} Token {b}") << v;
    EXPECT_EQ(RestOfLine(), "Token {nop}") << v;
    saved.Release();
    EXPECT_TRUE(saved.lTxt.empty() && saved.ITxt.empty() && saved.ProcPrefix.empty() && saved.LastLTxt.empty());
  }
}

TEST_F(LexerPosTest, UnreadPendingScansTheItemAgainEvenAcrossALine) {
  Load("ld a\nnop\n");
  lex.Take();
  lex.Take();
  lex.Peek();  // the end of line 1, which has read line 2
  EXPECT_EQ(lex.Line, 2);
  lex.UnreadPending();
  EXPECT_EQ(lex.Line, 1);
  EXPECT_EQ(RestOfLine(), "");
  EXPECT_EQ(RestOfLine(), "Token {nop}");
}

// A restored line is scanned from its own copy. Short and long texts (kept
// in place or on the heap) stay right while the lexer moves between that
// copy, the restored last line and the source's lines.
TEST_F(LexerPosTest, RestoredLinesStayRightAsLastAndUnreadLines) {
  for (const std::string line : {"ld a,b", "ld          a        ,           b"}) {
    SCOPED_TRACE(line);
    Load(line + "\nnop\nhalt\n");
    for (int i = 0; i < 4; ++i) lex.Take();
    lex.Peek();  // the end of line 1, which has read line 2
    TLexPos saved;
    lex.SavePos(saved);
    EXPECT_EQ(saved.LineText(), "nop");
    EXPECT_EQ(saved.LastLineText(), line);
    EXPECT_EQ(RestOfLine(), "");
    EXPECT_EQ(RestOfLine(), "Token {nop}");
    lex.RestoreText(saved);
    saved = TLexPos{};  // the lexer keeps its own copies
    EXPECT_EQ(lex.LineText(), "nop");
    EXPECT_EQ(lex.LastLineText(), line);
    lex.UnreadPending();  // back into the restored last line
    EXPECT_EQ(lex.Line, 1);
    EXPECT_EQ(lex.LineText(), line);
    lex.Peek();  // the end of line 1 again: the copy becomes the last line
    EXPECT_EQ(lex.LineText(), "nop");
    EXPECT_EQ(lex.LastLineText(), line);
    lex.UnreadPending();
    EXPECT_EQ(lex.LineText(), line);
    EXPECT_EQ(lex.LastLineText(), line);
    EXPECT_EQ(RestOfLine(), "");
    EXPECT_EQ(RestOfLine(), "Token {nop}");
    EXPECT_EQ(lex.LineText(), "halt");
    EXPECT_EQ(lex.LastLineText(), "nop");
  }
}

TEST_F(LexerPosTest, AliasesAcrossPasses) {
  Load("ld RP,1\nRP alias HL\n ld RP,5 ; comment\n");
  EXPECT_EQ(RunPass(), "Token {ld} Ident {RP} Char {,} Int 1 EOL\nEOL\nToken {ld} Token {HL} Char {,} Int 5 EOL\n");
  // Later passes expand the alias before its definition and perform the
  // definition again when they reach it.
  const std::string later = "Token {ld} Token {HL} Char {,} Int 1 EOL\nEOL\nToken {ld} Token {HL} Char {,} Int 5 EOL\n";
  EXPECT_EQ(RunPass(), later);
  EXPECT_EQ(RunPass(), later);
  EXPECT_EQ(lex.AliasDepth, 0);
}

TEST_F(LexerPosTest, AliasTextsNestEmptyTextsVanish) {
  Load("A1 alias B1 + 1\nB1 alias 7\nX1 alias Y1\nY1 alias 3\n#define EMPTY\n#define T ld (hl),\n"
       " db A1*2\n db X1,X1\n nop EMPTY\n EMPTY\n T 4\n");
  const std::string expected =
      "EOL\nEOL\nEOL\nEOL\nEOL\nEOL\n"
      "Token {db} Int 7 Char {+} Int 1 Char {*} Int 2 EOL\n"
      "Token {db} Int 3 Char {,} Int 3 EOL\n"
      "Token {nop} EOL\n"
      "EOL\n"
      "Token {ld} Char {(} Token {hl} Char {)} Char {,} Int 4 EOL\n";
  EXPECT_EQ(RunPass(), expected);
  EXPECT_EQ(RunPass(), expected);
  EXPECT_EQ(ctx.Pass.ErrorCount, 0);
}

TEST_F(LexerPosTest, AliasEndRestoresSourceAndStatementLine) {
  Load("RP alias HL\n\n\n ld RP\n");
  RunPass();
  StartPass();
  lex.Take();  // the definition line again
  EXPECT_EQ(RestOfLine(), "Token {ld} Token {HL}");
  EXPECT_EQ(ctx.Pass.StatementLine, 4);
  EXPECT_EQ(lex.ILine, 4);
  EXPECT_EQ(ctx.Files.cSourceListPos, 0);
}

TEST_F(LexerPosTest, SelfNamingAliasIsFatalNotAnOverflow) {
  Load("S alias S\n db S\n");
  RunPass();
  EXPECT_NE(err.str().find("Ran out of resources - endless loop?"), std::string::npos);
  EXPECT_TRUE(ctx.Pass.bAbort);
  EXPECT_EQ(lex.AliasDepth, kAliasStackSize);
  StartPass();
  EXPECT_EQ(lex.AliasDepth, 0);
}

TEST_F(LexerPosTest, AliasAndDefineErrors) {
  ctx.Pass.StatementLine = 1;
  Load("x alias 1\n");
  lex.ProcPrefix = "proc.";
  lex.Take();
  lex.Take();
  lex.AliasStatement("x");
  EXPECT_EQ(ctx.Pass.ErrorCount, 1);
  EXPECT_EQ(aliases.FindAlias("x"), nullptr);
  lex.ProcPrefix.clear();

  struct TCase {
    const char* Source;
    bool Label;
  };
  aliases.Others.insert("K");
  for (const TCase& c : {TCase{"#define 5 6\n", false}, TCase{"#define K 6\n", false}, TCase{"#define M 6\n", true},
                         TCase{"alias 1\n", false}}) {
    Load(c.Source);
    ctx.Pass.StatementLine = 1;
    lex.Take();
    if (lex.ITokVal == tHASHDEFINE)
      lex.HashDefineStatement(c.Label);
    else
      lex.AliasStatement("");
    EXPECT_EQ(ctx.Pass.ErrorCount, 1) << c.Source;
    lex.Peek();
    EXPECT_EQ(lex.Item, I_EOL) << c.Source;  // the rest of the line is skipped
    EXPECT_FALSE(lex.bAliasDefining);
  }
  EXPECT_EQ(aliases.FindAlias("K"), nullptr);
  EXPECT_EQ(aliases.FindAlias("M"), nullptr);
}

// An invocation line, then a body line; the parameters are built by reading
// the invocation line with the lexer, as the macro parser will.
TEST_F(LexerPosTest, MacroArgumentsReplaceParameterNames) {
  Load("m1 5+1, (x) ; c\n db p1*2,p2,p1\n");
  lex.Take();  // m1
  TMacroParam p1, p2;
  p1.Name = "p1";
  lex.SavePos(p1.Pos);
  while (!lex.IsComma()) lex.Take();
  lex.Take();
  p1.LexTermLine = lex.LastSepLine;
  p1.LexTermPos = lex.LastSepPos;
  p1.LexTermSrc = lex.LastSepSrc;
  EXPECT_EQ(p1.LexTermPos, 8);
  p2.Name = "p2";
  lex.SavePos(p2.Pos);
  // The last argument runs to the end of its line.
  p2.LexTermLine = 1;
  p2.LexTermPos = lex.LEnd + 1;
  p2.LexTermSrc = 0;
  RestOfLine();
  lex.Take();  // the comment's end of line, then the one that reads the body line
  invocations.Invocations.push_back({p1, p2});
  lex.pActiveMacro = 1;
  TLexPos body;
  lex.SavePos(body);
  EXPECT_EQ(RestOfLine(),
            "Token {db} Int 5 Char {+} Int 1 Char {*} Int 2 Char {,} Char {(} Ident {x} Char {)} Char {,} Int 5 "
            "Char {+} Int 1");
  EXPECT_EQ(lex.pParserParamStack, 0);
  EXPECT_EQ(lex.pActiveMacro, 1);
  // No substitution while skipping.
  lex.RestoreFull(body, true);
  lex.bSkipping = true;
  EXPECT_EQ(RestOfLine(), "Token {db} Ident {p1} Char {*} Int 2 Char {,} Ident {p2} Char {,} Ident {p1}");
}

TEST_F(LexerPosTest, ArgumentsNestThroughEnclosingInvocations) {
  Load("outer 7, z\ninner qq+1, z\n db pp, 9\n");
  lex.bSkipping = true;  // read the invocation lines without substitution
  lex.Take();
  TMacroParam q, p;
  q.Name = "qq";
  lex.SavePos(q.Pos);
  lex.Take();
  lex.Take();
  q.LexTermLine = lex.LastSepLine;
  q.LexTermPos = lex.LastSepPos;
  RestOfLine();
  lex.Take();
  p.Name = "pp";
  lex.SavePos(p.Pos);
  p.Pos.pActiveMacro = 1;  // its text belongs to the outer invocation
  while (!lex.IsComma()) lex.Take();
  lex.Take();
  p.LexTermLine = lex.LastSepLine;
  p.LexTermPos = lex.LastSepPos;
  RestOfLine();
  lex.bSkipping = false;
  invocations.Invocations = {{q}, {p}};
  lex.pActiveMacro = 2;
  EXPECT_EQ(RestOfLine(), "Token {db} Int 7 Char {+} Int 1 Char {,} Int 9");
  EXPECT_EQ(lex.pParserParamStack, 0);
  EXPECT_EQ(lex.pActiveMacro, 2);
}

TEST_F(LexerPosTest, ArgumentNamingItselfIsFatalNotAnOverflow) {
  Load("m pa, z\n db pa\n");
  lex.Take();
  TMacroParam p;
  p.Name = "pa";
  lex.SavePos(p.Pos);
  p.Pos.pActiveMacro = 1;
  lex.Take();
  lex.Take();
  p.LexTermLine = lex.LastSepLine;
  p.LexTermPos = lex.LastSepPos;
  RestOfLine();
  invocations.Invocations = {{p}};
  lex.pActiveMacro = 1;
  lex.Take();
  lex.Take();
  EXPECT_EQ(lex.Item, I_Null);
  EXPECT_NE(err.str().find("Ran out of resources - endless loop?"), std::string::npos);
  EXPECT_EQ(lex.pParserParamStack, kParamStackSize);
  StartPass();
  EXPECT_EQ(lex.pParserParamStack, 0);
  EXPECT_EQ(lex.pActiveMacro, 0);
  EXPECT_TRUE(invocations.Invocations.empty());
}

TEST_F(LexerPosTest, KeywordPasting) {
  // A stand-in evaluator: one string or integer item, then peeks the terminator.
  lex.PasteExpression = [this](std::string& text) {
    lex.Take();
    bool isString = lex.Item == I_String;
    text = lex.ITxt;
    lex.Peek();
    return isString;
  };
  struct TCase {
    const char* Source;
    const char* Items;
    int Errors;
  };
  const TCase cases[] = {
      {"\\\"nop\" x\n", "Token {nop} Ident {x}", 0},
      {"\\\"LD\",1\n", "Token {LD} Char {,} Int 1", 0},
      {"\\\"Ld\" x\n", "", 1},
      {"\\5 x\n", "", 1},
      {"[[ \\\"begin\" x ]] x\n", "Token {begin} Ident {x} Ident {x}", 0},
  };
  for (const TCase& c : cases) {
    Load(c.Source);
    invocations.Invocations = {{}};
    lex.pActiveMacro = 1;
    ctx.Pass.StatementLine = 1;
    EXPECT_EQ(RestOfLine(), c.Items) << c.Source;
    EXPECT_EQ(ctx.Pass.ErrorCount, c.Errors) << c.Source;
  }
  Load("\\\"nop\"\n");
  invocations.Invocations = {{}};
  lex.pActiveMacro = 1;
  lex.Take();
  EXPECT_EQ(lex.ITokVal, tNOP);
  // Outside a macro expansion, and while skipping, "\" is a character.
  Load("\\\"nop\"\n");
  EXPECT_EQ(RestOfLine(), "Char {\\} String \"nop\"");
  Load("\\\"nop\"\n");
  lex.pActiveMacro = 1;
  lex.bSkipping = true;
  EXPECT_EQ(RestOfLine(), "Char {\\} String \"nop\"");
}

TEST_F(LexerPosTest, BracketsSwitchTheKeywordMask) {
  const struct {
    const char* Source;
    const char* Items;
  } cases[] = {
      {"[[ print ]] print\n", "Token {print} Ident {print}"},
      {"[[ [[ ]] print ]] print\n", "Token {print} Ident {print}"},
      {"]] ]] print [[ if ]] if\n", "Ident {print} Token {if} Token {if}"},
      {"[[ ld ]] ld\n", "Ident {ld} Token {ld}"},
  };
  for (const auto& c : cases) {
    Load(c.Source);
    EXPECT_EQ(RestOfLine(), c.Items) << c.Source;
    EXPECT_EQ(lex.TokenMask, kMaskAssembler);
    EXPECT_EQ(lex.FunctionBlockLevel, 0);
  }
  Load("[[ x\n");
  lex.Take();
  EXPECT_EQ(lex.TokenMask, kMaskFunction);
  EXPECT_EQ(lex.FunctionBlockLevel, 1);
  StartPass();
  EXPECT_EQ(lex.TokenMask, kMaskAssembler);
  EXPECT_EQ(lex.FunctionBlockLevel, 0);
}

TEST_F(LexerPosTest, ErrorRoutineSkipsThroughTheLexer) {
  Load("ld a,b : nop\nhalt\n");
  ctx.Pass.StatementLine = 1;
  lex.Take();
  ctx.Msg.Error(ecSyntax);
  EXPECT_EQ(lex.Item, I_EOL);
  EXPECT_EQ(RestOfLine(), "");
  EXPECT_EQ(RestOfLine(), "Token {halt}");
}

TEST_F(LexerPosTest, PassStartAndEndOfRun) {
  Load("RP alias HL\nld RP\n");
  RunPass();
  StartPass();
  lex.Take();
  lex.Take();
  lex.Take();  // HL, from the alias text
  EXPECT_EQ(lex.AliasDepth, 1);
  lex.TokenMask = kMaskFunction;
  lex.FunctionBlockLevel = 2;
  lex.pActiveMacro = 3;
  lex.SetRadix(16);
  lex.bAliasDefining = true;
  invocations.Invocations.resize(3);
  lex.BeginPass(0);
  EXPECT_EQ(lex.AliasDepth, 0);
  EXPECT_EQ(lex.TokenMask, kMaskAssembler);
  EXPECT_EQ(lex.FunctionBlockLevel, 0);
  EXPECT_EQ(lex.pActiveMacro, 0);
  EXPECT_FALSE(lex.bRadixMode);
  EXPECT_EQ(lex.Radix, 8);
  EXPECT_FALSE(lex.bAliasDefining);
  EXPECT_TRUE(lex.ITxt.empty());
  EXPECT_TRUE(invocations.Invocations.empty());
  lex.Restart();
  EXPECT_EQ(RestOfLine(), "");
  EXPECT_EQ(RestOfLine(), "Token {ld} Token {HL}");
  ctx.Files.cSourceListPos = 4;
  lex.EndOfRun();
  EXPECT_EQ(ctx.Files.cSourceListPos, 0);
  EXPECT_TRUE(lex.LineText().empty());
  EXPECT_TRUE(lex.LastLineText().empty());
  EXPECT_EQ(ctx.Files.ListEntry(0).SourceLines, nullptr);
  // With no text the lexer hands out the end of the source.
  lex.Restart();
  if (lex.Item != I_Null) lex.Take();
  EXPECT_EQ(lex.Item, I_Null);
}

}  // namespace
}  // namespace tevo

namespace tevo {
namespace {

// A mark and its rewind leave the lexer as if the items read in between had
// never been read: the item stream from the mark without the detour (and the
// last line's text) is the oracle. A full save and restore gives the same
// unless the detour ends a substitution open at the mark: the saved position
// holds no alias depth, so only the mark can open the alias text again.
TEST_F(LexerPosTest, RewindToAMarkIsAsIfNothingHadBeenRead) {
  struct TCase {
    const char* source;
    int skip;   // items taken before the mark
    int taken;  // items taken between the mark and the rewind
    bool fullRestoreAgrees;
  };
  const TCase cases[] = {
      {" ld a,(5+3)\n nop\n", 3, 4, true},  // stays on the line
      {" ld a,(5\n nop\n ret\n", 3, 4, true},  // reads the next line
      {" ld a,(5\n\n\n nop\n", 3, 6, true},    // over blank lines
      {"ab alias 7,8\n ld a,(ab)\n nop\n", 7, 4, false},  // in the alias text and out
      {"ab alias 7,8\n ld a,(ab)\n nop\n", 8, 2, true},  // from the alias text into it again
      {"ab alias 7,8\n ld a,(ab)\n nop\n", 9, 4, false},  // out of the alias text past its end
      {"ab alias 7,8\nbc alias (ab\n ld a,bc),2\n nop\n", 10, 6, false},  // out of two aliases
      {"ab alias 7,8\n ld a,(ab+ab),1\n nop\n", 9, 7, false},  // out and into it again
  };
  enum TMode { kNoDetour, kMark, kFullRestore };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.source);
    auto rest = [&](TMode mode) {
      Load(c.source);
      RunPass();  // defines the aliases
      StartPass();
      for (int i = 0; i < c.skip; ++i) lex.Take();
      lex.Peek();
      TLexMark mark;
      TLexPos pos;
      if (mode == kMark) lex.Mark(mark);
      if (mode == kFullRestore) lex.SavePos(pos);
      if (mode != kNoDetour)
        for (int i = 0; i < c.taken; ++i) lex.Take();
      if (mode == kMark) lex.Rewind(mark);
      if (mode == kFullRestore) lex.RestoreFull(pos, false);
      std::string r = lex.LastLineText() + "|";
      for (int guard = 0; guard < 100; ++guard) {
        lex.Take();
        if (lex.Item == I_Null) break;
        r += Describe() + " " + std::to_string(lex.Line) + "/" + std::to_string(lex.LPos) + " ";
      }
      return r;
    };
    const std::string oracle = rest(kNoDetour);
    EXPECT_EQ(rest(kMark), oracle);
    if (c.fullRestoreAgrees) {
      EXPECT_EQ(rest(kFullRestore), oracle);
    }
  }
}

}  // namespace
}  // namespace tevo
