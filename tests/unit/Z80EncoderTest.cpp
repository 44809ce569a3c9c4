// The Z80 / Z80N encoder checked against GNU as: every form of the form table
// is assembled by tevo in each dialect (extended, strict, Next, debug) and
// compared with the bytes GNU as gives for its own spelling (or the bytes the
// table spells out). Then the encoder's own rules: displacements, range
// errors that still emit, flow, SMC labels, commas, the Z80N gate, and bad
// operands that must not derail the next line.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "harness/Context.h"
#include "harness/GnuAs.h"
#include "harness/PassFixture.h"
#include "harness/Runner.h"
#include "harness/Z80Forms.h"

namespace tevo::test {
namespace {

// Assembles short Z80 and Z80N sources and compares the bytes, error and warning of each line with
// the expected ones. TZ80Driver runs the real pass from kOrigin and sorts its output by source
// line. Check sends the whole form table through it in one dialect, against bytes that GNU as gave
// once for the suite; CheckCases runs hand-written cases, each with a good line behind it to show
// that the encoder recovers. The last tests run whole programs, so that forward references settle
// over the passes.
constexpr int32_t kOrigin = 0x8000;

struct TLineResult {
  std::string Bytes;    // the bytes the line planted, in address order
  std::string Error;    // text of the error reported on the line, if any
  std::string Warning;  // text of the warning given on the line, if any
};

// Runs the real pass over the lines, one instruction per line, from kOrigin;
// each line's bytes are the cells that name it as their origin.
class TZ80Driver : public TPassFixture {
 public:
  using TSetup = std::function<void(TAssembler&)>;

  // Pass 2 is the default because relative jumps get a fixed offset in pass 1. The driver keeps
  // its context after the run, so flow, symbols and write permissions can be read from it
  // afterwards.
  std::vector<TLineResult> Run(const std::vector<std::string>& lines, const TSetup& setup = {}, int pass = 2) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    AssemblePass(text, pass, [&] {
      ctx.Machine.Org(kOrigin);
      if (setup) setup(ctx);
    });
    std::vector<TLineResult> results(lines.size());
    const int32_t end = ctx.Machine.Segments.Current().SegPC;
    for (int32_t a = kOrigin; a < end; ++a) {
      const uint32_t cell = ctx.Machine.MapAddress(a);
      const int32_t line = ctx.Machine.Image.CellLine(cell);
      if (ctx.Machine.Image.CellUsed(cell) && line >= 1 && static_cast<size_t>(line) <= lines.size())
        results[line - 1].Bytes += static_cast<char>(ctx.Machine.Image.CellValue(cell));
    }
    Collect(err.str(), " : error: ", results, &TLineResult::Error);
    Collect(out.str(), " : warning: ", results, &TLineResult::Warning);
    return results;
  }

  TLineResult One(const std::string& line, const TSetup& setup = {}, int pass = 2) {
    return Run({line}, setup, pass)[0];
  }

  bool Writable(int32_t a) const { return ctx.Machine.Image.CellWritable(ctx.Machine.MapAddress(a)); }
  int32_t Symbol(const std::string& name) {
    pTRec p = ctx.Symbols.Find(name, false);
    return p && p->Mode == T_Addr ? p->Val.Int : -1;
  }


 private:
  // Message lines "main.asm:   12  : error: text" go to the line they name.
  static void Collect(const std::string& text, const std::string& tag, std::vector<TLineResult>& results,
                      std::string TLineResult::*field) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      const size_t colon = line.find(':');
      const size_t t = line.find(tag);
      if (colon == std::string::npos || t == std::string::npos) continue;
      // The number follows the first colon; atoi skips the padding and stops at the blank, so the
      // sample line above gives 12.
      const int n = std::atoi(line.c_str() + colon + 1);
      // Only the first message for a line is kept, so a second error on the same line would not be
      // seen by the tests.
      if (n >= 1 && static_cast<size_t>(n) <= results.size() && (results[n - 1].*field).empty())
        results[n - 1].*field = line.substr(t + tag.size());
    }
  }
};

void SetOpt(TAssembler& ctx, TOptionId id, int32_t v) { *ctx.Options().Cell(id) = v; }

TZ80Driver::TSetup Mode(bool strict, bool next, bool debug) {
  // Captures by value, since the returned function runs after Mode and its arguments are gone. The
  // one strict flag drives both zoStrict and zoStrictSyntax.
  return [=](TAssembler& ctx) {
    SetOpt(ctx, zoStrict, strict);
    SetOpt(ctx, zoStrictSyntax, strict);
    SetOpt(ctx, zoSupportNext, next);
    SetOpt(ctx, zoDebug, debug);
  };
}

// ---- The form table against GNU as.

class Z80EncoderFormsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // GNU as is run once for the whole suite; without it expected_ stays null.
    if (RequireGnuAs()) expected_ = new std::vector<TZ80Expected>(ExpectedBytesFromGnuAs());
  }
  static void TearDownTestSuite() {
    delete expected_;
    expected_ = nullptr;
  }

  // Assembles every form in one source under `setup`; forms for which
  // `accepted` holds must give the expected bytes without an error, the
  // others must be rejected (an error, or items left for the statement loop).
  void Check(const TZ80Driver::TSetup& setup, const std::function<bool(TZ80FormSet)>& accepted) {
    TEVO_REQUIRE_GNU_AS();
    ASSERT_TRUE(expected_);
    const std::vector<TZ80Form>& forms = Z80Forms();
    std::vector<std::string> lines;
    for (const TZ80Form& f : forms) lines.push_back(f.Tevo);
    TZ80Driver d;
    const std::vector<TLineResult> got = d.Run(lines, setup);
    int compared = 0, rejected = 0;
    for (size_t i = 0; i < forms.size(); ++i) {
      const TZ80Expected& e = (*expected_)[i];
      const TLineResult& r = got[i];
      if (!accepted(forms[i].Set)) {
        // Missing bytes alone count as a refusal, because an instruction may be dropped without an
        // error, as DBGBREAK is when zoDebug is 0.
        EXPECT_TRUE(!r.Error.empty() || r.Bytes.empty())
            << forms[i].Tevo << " accepted: " << BytesToHex(r.Bytes);
        ++rejected;
        continue;
      }
      ASSERT_TRUE(e.Ok) << forms[i].Tevo << ": " << e.Error;
      EXPECT_TRUE(r.Error.empty()) << forms[i].Tevo << ": " << r.Error;
      EXPECT_EQ(BytesToHex(r.Bytes), BytesToHex(e.Bytes)) << forms[i].Tevo << "  (GNU: " << forms[i].Gnu << ")";
      ++compared;
    }
    RecordProperty("compared", compared);
    RecordProperty("rejected", rejected);
  }

  static std::vector<TZ80Expected>* expected_;
};
std::vector<TZ80Expected>* Z80EncoderFormsTest::expected_ = nullptr;

TEST_F(Z80EncoderFormsTest, ExtendedModeEncodesTheZ80SetAndRefusesZ80N) {
  Check(Mode(false, false, false), [](TZ80FormSet s) { return s == TZ80FormSet::fsDocumented || s == TZ80FormSet::fsExtended; });
}

TEST_F(Z80EncoderFormsTest, StrictModeEncodesOnlyTheDocumentedSet) {
  // zoSupportNext is set too: zoStrict alone must close the Z80N gate.
  Check(Mode(true, true, true), [](TZ80FormSet s) { return s == TZ80FormSet::fsDocumented; });
}

TEST_F(Z80EncoderFormsTest, NextModeEncodesEveryForm) {
  Check(Mode(false, true, false), [](TZ80FormSet s) { return s != TZ80FormSet::fsDebug; });
}

TEST_F(Z80EncoderFormsTest, DebugModeAddsTheEmulatorCodes) {
  Check(Mode(false, true, true), [](TZ80FormSet) { return true; });
}

// ---- The encoder's own rules.

struct TCase {
  std::string Line;
  std::string Bytes;  // expected bytes in hex
  std::string Error;  // expected error text, "" for none
};

void CheckCases(const std::vector<TCase>& cases, const TZ80Driver::TSetup& setup = {}) {
  TZ80Driver d;
  for (const TCase& c : cases) {
    // Each case is followed by a good line, which must assemble normally.
    const std::vector<TLineResult> r = d.Run({c.Line, "LD A,1"}, setup);
    EXPECT_EQ(BytesToHex(r[0].Bytes), c.Bytes) << c.Line;
    EXPECT_EQ(r[0].Error, c.Error) << c.Line;
    EXPECT_EQ(BytesToHex(r[1].Bytes), "3E 01") << "line after: " << c.Line;
    EXPECT_EQ(r[1].Error, "") << "line after: " << c.Line;
  }
}

// By default a minus sign covers the whole rest of the displacement: IX-2+1 is -(2+1) = -3, byte
// FD. The limits are -128 and 127; beyond them the error comes with a zero displacement, so the
// length of the instruction is kept. HL and DE have no displacement byte, so an offset other than
// 0 there is an error and the plain form is planted.
TEST(Z80EncoderTest, DisplacementsByDefault) {
  CheckCases({
      {"LD A,(IX-2+1)", "DD 7E FD", ""},
      {"LD A,(IX+127)", "DD 7E 7F", ""},
      {"LD A,(IX-128)", "DD 7E 80", ""},
      {"LD A,(IY+-128)", "FD 7E 80", ""},
      {"LD A,(IX+128)", "DD 7E 00", "Range Error"},
      {"LD A,(IX-129)", "DD 7E 00", "Range Error"},
      {"LD (IX+200),5", "DD 36 00 05", "Range Error"},
      {"RES 1,(IY+300),B", "FD CB 00 88", "Range Error"},
      {"LD A,(HL+0)", "7E", ""},
      {"LD A,(HL+1)", "7E", "Range Error"},
      {"LD (DE-1),A", "12", "Range Error"},
  });
}

// Here the sign belongs to the first term only: -2+1 = -1, byte FF, where the default gives FD.
// The limits stay the same.
TEST(Z80EncoderTest, SimpleDisplacementCalcEvaluatesTheSignWithTheExpression) {
  CheckCases({
                 {"LD A,(IX-2+1)", "DD 7E FF", ""},
                 {"LD A,(IX-128)", "DD 7E 80", ""},
                 {"LD A,(IX+127)", "DD 7E 7F", ""},
                 {"LD A,(IX+128)", "DD 7E 00", "Range Error"},
             },
             [](TAssembler& ctx) { SetOpt(ctx, zoSimpleDisplacementCalc, 1); });
}

TEST(Z80EncoderTest, HLPlusZeroOnlyWithoutStrictOptions) {
  CheckCases({{"LD A,(HL+0)", "", "Syntax Error"}}, [](TAssembler& ctx) { SetOpt(ctx, zoStrictSyntax, 1); });
  CheckCases({{"LD A,(HL+0)", "", "Syntax Error"}}, [](TAssembler& ctx) { SetOpt(ctx, zoStrict, 1); });
}

// Planting zero keeps the instruction's length, so the addresses after it stay right. Relative
// jumps differ: they keep the low byte of the offset. JR $+130 needs 130 - 2 = 128, one above 127,
// and plants 80; DJNZ $-127 needs -129 and plants 7F. A bad bit number becomes bit 0 and a bad RST
// address becomes RST 0, C7. IM 3 is a syntax error and plants nothing.
TEST(Z80EncoderTest, RangeErrorsStillEmitWithZero) {
  CheckCases({
      {"LD A,300", "3E 00", "Range Error"},
      {"LD A,-129", "3E 00", "Range Error"},
      {"LD HL,65536", "21 00 00", "Range Error"},
      {"LD HL,(70000)", "2A 00 00", "Range Error"},
      {"LD (-32769),A", "32 00 00", "Range Error"},
      {"IN A,(256)", "DB 00", "Range Error"},
      {"OUT (-1),A", "D3 00", "Range Error"},
      {"BIT 8,A", "CB 47", "Range Error"},
      {"SET -1,(HL)", "CB C6", "Range Error"},
      {"CP 1000", "FE 00", "Range Error"},
      {"RST 0x39", "C7", "Address Error"},
      {"RST 0x40", "C7", "Address Error"},
      {"JR $+130", "18 80", "Range Error"},
      {"DJNZ $-127", "10 7F", "Range Error"},
      {"LM BC,DE,HL,0x123456", "01 00 00 11 00 00 21 00 00", "Range Error"},
      {"IM 3", "", "Syntax Error"},
  });
}

TEST(Z80EncoderTest, RelativeOffsetIsTwoInPassOne) {
  TZ80Driver d;
  // Pass 1 plants 2 whatever the target: JR $+100 would otherwise carry 100 - 2 = 98, hex 62.
  const auto r = d.Run({"JR $+100", "DJNZ $-50", "JR NZ,$"}, {}, 1);
  EXPECT_EQ(BytesToHex(r[0].Bytes), "18 02");
  EXPECT_EQ(BytesToHex(r[1].Bytes), "10 02");
  EXPECT_EQ(BytesToHex(r[2].Bytes), "20 02");
  EXPECT_EQ(BytesToHex(d.One("JR $").Bytes), "18 FE");
}

TEST(Z80EncoderTest, CommasAfterConditionsAndMnemonics) {
  TZ80Driver d;
  auto strictSyntax = [](TAssembler& ctx) { SetOpt(ctx, zoStrictSyntax, 1); };
  EXPECT_EQ(BytesToHex(d.One("JP NZ 0x1234").Bytes), "C2 34 12");
  EXPECT_EQ(d.One("JP NZ 0x1234", strictSyntax).Error, "Missing Comma");
  EXPECT_EQ(d.One("CALL C 5", strictSyntax).Error, "Missing Comma");
  EXPECT_EQ(d.One("JR Z $", strictSyntax).Error, "Missing Comma");
  const TLineResult pondrel = d.One("DJNZ ,$");
  EXPECT_EQ(BytesToHex(pondrel.Bytes), "10 FE");
  EXPECT_EQ(pondrel.Warning, "I smell Pondrel... we don't need no stinkeen' comma ;)");
  EXPECT_EQ(d.One("JR ,$", strictSyntax).Error, "Syntax Error");
  EXPECT_EQ(d.One("JR PO,$").Error, "Syntax Error");
}

// Loads of B and C next to each other in a chain become one LD BC, whose low byte C comes first: 1
// and 2 give 01 02 01 in either order. B and D are no pair and stay apart. With an SMC label there
// is no merge: B's value would sit at offset 2 and not 1, and a label at offset 1 would name C's
// value. LM hands out its constant from the top byte, so 0x010203 gives IXH 1, IXL 2 and A 3.
TEST(Z80EncoderTest, ChainsAndMerges) {
  CheckCases({
      {"LD B,1,C,2", "01 02 01", ""},
      {"LD C,2,B,1", "01 02 01", ""},
      {"LD B,1,D,2", "06 01 16 02", ""},
      {"LD B,1,C,2,B,3", "01 02 01 06 03", ""},  // merging looks one pair back
      {"LD A,1,B,2,C,3", "3E 01 01 03 02", ""},
      {"LD IXH,1,IYL,2", "DD 26 01 FD 2E 02", ""},  // different prefixes
      {"LD B,[s1]1,C,2", "06 01 0E 02", ""},       // an SMC label prevents the merge
      {"LD B,1,", "06 01", "Syntax Error"},
      {"LM A,A,0", "", "Syntax Error"},
      {"LM B,BC,0", "", "Syntax Error"},
      {"LM IXH,IXL,A,0x010203", "DD 21 02 01 3E 03", ""},
  });
}

TEST(Z80EncoderTest, StrictModeRefusesListsAndChainsAtTheFirstComma) {
  auto strict = Mode(true, false, false);
  TZ80Driver d;
  for (const char* line : {"PUSH AF,BC,DE", "LD A,1,B,2"}) {
    const TLineResult r = d.One(line, strict);
    EXPECT_EQ(r.Error, "Syntax Error") << line;
  }
  // SLL is passed over in strict mode: its operand is left for the next
  // statement, where "A" alone on the line is a label without a colon.
  const TLineResult sll = d.One("SLL A", strict);
  EXPECT_TRUE(sll.Bytes.empty());
  EXPECT_EQ(sll.Error, "Syntax Error");
}

// SegFlows tells whether execution can reach the next address. Unconditional jumps and returns
// clear it, conditional ones keep it. A call keeps it too, unless DataFollows says that data
// stands behind calls to that target: CALL 0x1234 and RST 0x38 clear it, even CALL NZ,0x1234,
// while RST 0x30 does not.
TEST(Z80EncoderTest, FlowAfterJumpsCallsAndReturns) {
  struct TFlowCase {
    const char* Line;
    bool Flows;
  };
  class TFollows : public IDataFollows {
   public:
    bool DataFollows(int32_t a) override { return a == 0x1234 || a == 0x38; }
  } follows;
  const TFlowCase cases[] = {
      {"JP 0x4000", false}, {"JP NZ,0x4000", true}, {"JP (HL)", false}, {"JP (IX)", false},
      {"JR $", false},      {"JR C,$", true},       {"DJNZ $", true},   {"RET", false},
      {"RET Z", true},      {"RETI", false},        {"RETN", false},    {"CALL 0x4000", true},
      {"CALL 0x1234", false}, {"CALL NZ,0x1234", false}, {"RST 0x38", false}, {"RST 0x30", true},
      {"JP (C)", false},    {"NOP", true},
  };
  TZ80Driver d;
  d.ctx.Z80.SetDataFollows(&follows);
  for (const TFlowCase& c : cases) {
    d.One(c.Line, Mode(false, true, false));
    EXPECT_EQ(d.ctx.Machine.Segments.Current().SegFlows, c.Flows) << c.Line;
  }
  // With the hook removed nothing says that data follows, so the same CALL 0x1234 flows on.
  d.ctx.Z80.SetDataFollows(nullptr);
  d.One("CALL 0x1234");
  EXPECT_TRUE(d.ctx.Machine.Segments.Current().SegFlows);
}

TEST(Z80EncoderTest, SmcLabelsAtTheirBytes) {
  TZ80Driver d;
  // The sizes decide the addresses, counted from the origin: LD A takes 0 to 1, the IX load 2 to 5
  // with its displacement at 4 and value at 5, LD HL 6 to 8, and RLC (IY+d) 9 to 12 with the
  // displacement at 11, before the last opcode byte. NEXTREG starts at 13, PUSH at 17, IN at 21,
  // LD (nn),A at 23 and JR at 26. Inserting or resizing a line moves every later label.
  const auto r = d.Run({"LD A,[s_imm] 0", "LD (IX+[s_disp]5),[s_val]7", "LD HL,[s_word]0x1234", "RLC (IY+[s_rot]3)",
                        "NEXTREG [s_reg]5,[s_nv]6", "PUSH [s_big]0x1234", "IN A,([s_port]0xFE)", "LD ([s_addr]0x4000),A",
                        "JR [s_rel]$"},
                       Mode(false, true, false));
  for (const TLineResult& l : r) EXPECT_EQ(l.Error, "");
  const int32_t o = kOrigin;
  EXPECT_EQ(d.Symbol("s_imm"), o + 1);
  EXPECT_EQ(d.Symbol("s_disp"), o + 4);
  EXPECT_EQ(d.Symbol("s_val"), o + 5);
  EXPECT_EQ(d.Symbol("s_word"), o + 7);
  EXPECT_EQ(d.Symbol("s_rot"), o + 11);
  EXPECT_EQ(d.Symbol("s_reg"), o + 15);
  EXPECT_EQ(d.Symbol("s_nv"), o + 16);
  EXPECT_EQ(d.Symbol("s_big"), o + 19);
  EXPECT_EQ(d.Symbol("s_port"), o + 22);
  EXPECT_EQ(d.Symbol("s_addr"), o + 24);
  EXPECT_EQ(d.Symbol("s_rel"), o + 27);
  EXPECT_EQ(BytesToHex(r[5].Bytes), "ED 8A 12 34");
  EXPECT_EQ(r[5].Warning, "Note that the Next ridiculously uses big endian data for this instruction!");
  EXPECT_EQ(r[0].Warning, "");
  // The operand bytes are writable, the instruction bytes are not.
  EXPECT_FALSE(d.Writable(o));
  EXPECT_TRUE(d.Writable(o + 1));
  EXPECT_TRUE(d.Writable(o + 7));
  EXPECT_TRUE(d.Writable(o + 8));
  EXPECT_FALSE(d.Writable(o + 9));
  EXPECT_TRUE(d.Writable(o + 19));
  EXPECT_TRUE(d.Writable(o + 20));

  // A label needs one operand byte to name. A bit number is packed into the opcode, and moving BC
  // or HL through IX or IY takes two instructions, each with a displacement of its own.
  CheckCases({
      {"BIT [s_b]1,A", "", "Illegal_SMC_Label"},
      {"LD BC,(IX+[s_d]5)", "", "Illegal_SMC_Label"},
      {"LD (IY+[s_d]5),HL", "", "Illegal_SMC_Label"},
  });
}

TEST(Z80EncoderTest, NextGateAndItsOperands) {
  auto next = Mode(false, true, false);
  CheckCases({
      {"LDIX", "", "Syntax Error"},
      {"PUSH 0x1234", "", "Syntax Error"},
      {"ADD HL,A", "", "Syntax Error"},
      {"JP (C)", "", "Syntax Error"},
      {"DBGBREAK", "", ""},  // zoDebug 0: nothing at all
  });
  CheckCases({{"DBGBREAK", "", "Syntax Error"}}, [](TAssembler& ctx) { SetOpt(ctx, zoDebug, 1); });
  // Register pairs and constants may mix in one PUSH list, each item becoming its own instruction.
  // In NEXTREG -1,300 only the second operand is out of range: -1 stays as FF and 300 becomes 00.
  CheckCases({
                 {"LDIX", "ED A4", ""},
                 {"ADC HL,A", "", "Syntax Error"},
                 {"SBC DE,5", "", "Syntax Error"},
                 {"ADD SP,A", "", "Syntax Error"},
                 {"MUL D,B", "", "Syntax Error"},
                 {"MIRROR", "", "Syntax Error"},
                 {"POP 0x1234", "", "Syntax Error"},
                 {"PUSH AF,0x1234,BC", "F5 ED 8A 12 34 C5", ""},
                 {"PUSH 70000", "ED 8A 00 00", "Range Error"},
                 {"NEXTREG 7,A", "ED 92 07", ""},
                 {"NEXTREG -1,300", "ED 91 FF 00", "Range Error"},
                 {"ADD DE,-32769", "ED 35 00 00", "Range Error"},
                 {"TEST 256", "ED 27 00", "Range Error"},
             },
             next);
}

TEST(Z80EncoderTest, BadOperandsGiveTheErrorAndSpareTheNextLine) {
  std::string commas = "LD A";
  for (int i = 0; i < 300; ++i) commas += ",";
  std::string longList = "PUSH AF", listBytes = "F5";
  for (int i = 0; i < 300; ++i) longList += ",BC", listBytes += " C5";
  // Where bytes stand beside an error, a complete instruction was planted before the leftover was
  // met: NOP 5 gives 00, then fails on the 5. LD BC,(IX+127) fails because the second byte would
  // need displacement 128, and it does so as a syntax error with nothing planted.
  CheckCases({
      {"LD A,(BC", "", "Syntax Error"},
      {"LD A,(IX+", "", "Syntax Error"},
      {"LD A,(IX+5", "", "Syntax Error"},
      {"LD (IX", "", "Syntax Error"},
      {"LD A,(", "", "Syntax Error"},
      {"JP A", "", "Syntax Error"},
      {"LD A,B+1", "78", "Syntax Error"},  // LD A,B, then "+1" is no statement
      {"LD B,HL", "", "Syntax Error"},
      {"LD (1234),5", "", "Syntax Error"},
      {"LD IXH,H", "", "Syntax Error"},
      {"LD IXL,IYH", "", "Syntax Error"},
      {"LD H,IXL", "", "Syntax Error"},
      {"LD BC,(IX+127)", "", "Syntax Error"},
      {"LD SP,BC", "", "Syntax Error"},
      {"EX HL,DE", "", "Syntax Error"},
      {"EX AF,AF", "", "Syntax Error"},
      {"ADD IX,IY", "", "Syntax Error"},
      {"ADD IX,HL", "", "Syntax Error"},
      {"SBC IX,BC", "", "Syntax Error"},
      {"ADC HL,IX", "", "Syntax Error"},
      {"JP (IX+1)", "", "Syntax Error"},
      {"OUT (C),1", "", "Syntax Error"},
      {"IN B,(0xFE)", "", "Syntax Error"},
      {"RLC IXH", "", "Syntax Error"},
      {"BIT 1,(IX+1),A", "", "Syntax Error"},
      {"RL (IX+1),IXH", "", "Syntax Error"},
      {"PUSH SP", "", "Syntax Error"},
      {"PUSH AF,", "F5", "Syntax Error"},
      {"INC (BC)", "", "Syntax Error"},
      {"LD A,\"ab\"", "", "Syntax Error"},
      {"JP \"ab\"", "", "Syntax Error"},
      {"NOP 5", "00", "Syntax Error"},
      {"RET 5", "C9", "Syntax Error"},
      {commas, "", "Syntax Error"},
      {longList, listBytes, ""},
  });
}

// An opening parenthesis does not settle the operand: (2)+1 is the number 3, while (0x1234)
// standing alone after LD HL is a memory reference (2A). B cannot be loaded from a fixed address,
// so (5) is the number 5, and JP (0x1234) is the same as JP 0x1234.
TEST(Z80EncoderTest, ParenthesesAroundAnImmediate) {
  CheckCases({
      {"LD A,(2)+1", "3E 03", ""},
      {"LD HL,(2)+1", "21 03 00", ""},
      {"LD HL,(0x1234)", "2A 34 12", ""},
      {"LD B,(5)", "06 05", ""},
      {"JP (0x1234)", "C3 34 12", ""},
      {"ADD A,(7)", "C6 07", ""},
      {"LD A,'x'", "3E 78", ""},
  });
}


// ---- Whole programs through statement processing.

// Forward references settle over the passes: relative jumps start with
// offset 2 in pass 1, absolute references with 0, and the final bytes equal
// GNU as's for the same program.
TEST(Z80EncoderProgramTest, ForwardReferencesConvergeToGnuAsBytes) {
  TEVO_REQUIRE_GNU_AS();
  const std::string program = R"(
        org 0x8000
start:  ld hl,table
        call subr
        jr nz,skip
        ld a,(ix+5)
        jp far
skip:   djnz start
        ld a,(vbuf)
        ld bc,(vbuf)
        jr start
subr:    push bc
        ld b,10
again:   dec b
        jr nz,again
        pop bc
        ret
far:    ld de,start
        ld (vbuf),de
        ld iy,table
        set 3,(iy+2)
        halt
table:  nop
vbuf:    nop
        nop
theend:
)";
  TGnuAsProgram gnu = AssembleWithGnuAs(program, 0x8000);
  ASSERT_TRUE(gnu.Ok) << gnu.Messages;
  // The output line is added for tevo only, since it is a command of its own. theend follows the
  // last byte, so theend-0x8000 is the program length.
  TRunResult r = RunSource(program + "        OUTPUT_BIN \"code.bin\",0x8000,theend-0x8000\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(BytesEq(gnu.Bytes, r.Written["code.bin"]));
}

// An SMC label used before the instruction that defines it.
TEST(Z80EncoderProgramTest, SmcLabelReferencedBeforeItsDefinition) {
  TRunResult r = RunSource(R"(
        org 0x8000
        ld a,5
        ld (s_count),a
again:   ld a,[s_count]0
        dec a
        ld (s_count),a
        jr nz,again
        ret
theend:
        OUTPUT_BIN "code.bin",0x8000,theend-0x8000
)");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // The first LD A takes 0x8000 and 0x8001, the store 0x8002 to 0x8004, and the second LD A starts
  // at 0x8005, so s_count is its operand at 0x8006, stored as 06 80. The jump back ends at 0x800D,
  // and 0x8005 - 0x800D = -8, byte F8.
  EXPECT_TRUE(BytesEq(HexToBytes("3E 05 32 06 80 3E 00 3D 32 06 80 20 F8 C9"), r.Written["code.bin"]));
}

}  // namespace
}  // namespace tevo::test
