// The data directives, assembled by the real pass from ORG 0x8000; then the
// image is read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "EvalFixture.h"

namespace tevo {
namespace {

// Warn compares this with the whole of the warning stream, so the spacing counts: " : warning: "
// ends in a space and this text starts with one, which puts two before the dash.
const char kFlowWarning[] = " - this creates data or space that could be executed. (Use noflow or tevodatafollows?)";

// Each test hands source text to Assemble, then reads the result back from ctx: bytes through
// Planted or Bytes, the counter through PC, symbols through Value, and cell attributes through
// Image with Cell. Messages are checked in out and err, and each check expects them to belong to
// the latest Assemble call alone.
class DataTest : public ::testing::Test, public test::TEvalFixture {
 protected:
  // Assembles the text in a final pass `pass` from ORG 0x8000.
  void Assemble(const std::string& text, int pass = 2, const std::function<void()>& setup = {}) {
    // Org runs before setup, so a setup that touches the segment or the lexer finds the counter
    // already at 0x8000.
    AssemblePass(text, pass, [&] {
      ctx.Machine.Org(0x8000);
      if (setup) setup();
    });
  }

  // n bytes of the image from a as "01 02 03".
  std::string Bytes(int32_t a, int32_t n) const {
    std::string s;
    char buf[4];
    // A count of zero or less gives "", which is how a directive that plants nothing is compared.
    for (int32_t i = 0; i < n; ++i) {
      std::snprintf(buf, sizeof buf, "%02X", ctx.Machine.ReadByte(a + i));
      if (i) s += ' ';
      s += buf;
    }
    return s;
  }
  // The bytes planted from 0x8000 up to the program counter.
  std::string Planted() const { return Bytes(0x8000, PC() - 0x8000); }
  // Planted measures from 0x8000 to this counter, so it only suits programs that do not move away
  // with ORG. Tests that do use PC alone.
  int32_t PC() const { return ctx.Machine.Segments.Current().SegPC; }
  // Gives -1 for a missing symbol, so a symbol whose value really is -1 cannot be told from one
  // that was never defined.
  int32_t Value(const std::string& name) {
    const pTRec p = ctx.Symbols.Find(name, false);
    return p ? p->Val.Int : -1;
  }
  const TMemoryImage& Image() const { return ctx.Machine.Image; }
  // The image's attribute queries take a mapped cell number, not a machine address, so addresses
  // go through here first.
  uint32_t Cell(int32_t a) const { return ctx.Machine.MapAddress(a); }
  std::string Warn(int line) { return ctx.Msg.Prefix(line) + " : warning: " + kFlowWarning + "\n"; }
};

struct TCase {
  const char* Source;
  const char* Bytes;
};

TEST_F(DataTest, ItemKindsAndLayouts) {
  // Values too wide for their kind lose their high bits without a message: 300 is 0x12C and plants
  // 2C, and 0x12345 as a word plants 45 23. DBTB sets bit 7 of a string's last character, so "B",
  // 0x42, becomes C2.
  const TCase cases[] = {
      {"DB 1, DW 2, 3, DS 2:0xFF, DB 4", "01 02 00 03 00 FF FF 04"},
      {"DB 300, -1", "2C FF"},
      {"DW 0x12345", "45 23"},
      {"DEFB 1, DEFW 0x1234, DEFWBE 0x1234", "01 34 12 12 34"},
      {"DL 0x01020304", "04 03 02 01"},
      {"DEFLBE 0x01020304", "01 02 03 04"},
      {"DB 1, DEFL -2, DEFLBE 5", "01 FE FF FF FF 00 00 00 05"},
      {"DB ,7", "07"},  // one leading comma is allowed
      {"DEFM \"hi\", 0", "68 69 00"},
      {"DW \"AB\"", "41 00 42 00"},
      {"DBTB \"AB\"", "41 C2"},
      {"DEFB \"\", 1", "01"},
      {"DBTB \"\", 1", "01"},
      // The top-bit flag holds through other kinds until DB or DEFB clears it.
      {"DBTB \"AB\", DW \"C\", DB \"D\", DBTB \"E\"", "41 C2 C3 00 44 C5"},
      {"DEFM \"A\", DBTB \"B\"", "41 C2"},
      // Floats round to the nearest integer, ties to even, outside the float kind.
      {"DB 2.5, 3.5, -1.5, 1.4", "02 04 FE 01"},
      {"DW 1000.6", "E9 03"},
      {"DL 65536.0", "00 00 01 00"},
      // "." is the item's address, "$" the statement's.
      {"DW ., ., $", "00 80 02 80 00 80"},
      {"DB 1, DS 2, DEFV 2:7, DB 2", "01 00 00 07 07 02"},
      {"DB 1, DS 0, DS -3, DB 2", "01 02"},
      {"DS 3", "00 00 00"},
      {"DS 2, 0xAA", "AA AA"},
      {"DEFS 2, -1", "FF FF"},
      {"DEFV 2, 9", "09 09"},
      {"DS 0\nDS -100", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Source);
    Assemble(c.Source);
    EXPECT_EQ(c.Bytes, Planted());
    EXPECT_EQ("", err.str());
  }
}

TEST_F(DataTest, LengthPrefixedScrambledHexAndBitmapData) {
  // A DBX list XORs each byte with a key that starts at the first operand and grows by the DBXO
  // step. With key 0x20 and step 1, two bytes of 0x20 give 0x20^0x20 = 00 and 0x20^0x21 = 01. In
  // DH, ".." plants the default E3 and "xx" plants 00.
  const TCase cases[] = {
      {"DBL 1,2,3", "03 01 02 03"},
      {"DBLW \"abc\", 1", "04 00 61 62 63 01"},
      {"DBLL DW 1", "02 00 00 00 01 00"},
      {"DBLW DS 300, DB 7", "2D 01"},
      {"DBXO 1\nDBX 0x10, 0,0,0", "10 11 12"},
      {"DBXO 0\nDBX 0x55, 0x55, DW 0x55AA", "00 FF 00"},
      {"DBXO 1\nDBXTB 0, \"AB\"", "41 C3"},
      {"DBXO 1\nDBX 0x20, DS 2:0x20", "00 01"},
      // Float-kind bytes are not scrambled, and the key does not move for them.
      {"DBXO 1\nDBX 0x10, DF 1, DB 0", "00 00 01 00 00 10"},
      {"DH \"0a1B ..xx\"", "0A 1B E3 00"},
      {"DH \"12\", \"ZZ34\", \"X X\"", "12 00 34 00"},
      {"DG --XX..XX", "33"},
      {"DG XXXXXXXX ________ X-X-X-X-", "FF 00 AA"},
      {"DEFG \"--------\" XX______", "00 C0"},
      {"DG 11110000 1..1..11 ; a comment", "FF 93"},
      {"DG X.X.X.X. ...XXX..", "AA 1C"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Source);
    Assemble(c.Source);
    // k bytes print as 3k-1 characters, so (size + 1) / 3 gives k back. Only that many bytes are
    // read, which lets the DS 300 case list just its length prefix: 301 is 0x012D, stored as 2D
    // 01.
    EXPECT_EQ(c.Bytes, Bytes(0x8000, static_cast<int32_t>((std::string(c.Bytes).size() + 1) / 3)));
    EXPECT_EQ("", err.str());
  }
  Assemble("DBLW DS 300, DB 7");
  // Two length bytes, 300 fill bytes and the 7. The fill ends at offset 301, so reading three
  // bytes from offset 300 shows its last two and then the 7.
  EXPECT_EQ(0x8000 + 2 + 300 + 1, PC());
  EXPECT_EQ("00 00 07", Bytes(0x8000 + 300, 3));
}

TEST_F(DataTest, ScrambleStepIsKeptAcrossStatementsAndPasses) {
  Assemble("DBXO 3");
  // The step of 3 comes from the separate Assemble call above. The key itself does not carry over:
  // the second DBX starts again from its own first operand, 0.
  Assemble("DBX 1, 0, 0, 0\nDBX 0, 0, 0");
  EXPECT_EQ("01 04 07 00 03", Planted());
}

TEST_F(DataTest, DHTransValueComesFromTheSymbol) {
  Assemble("DH \"..\"", 2, [&] { DefineAddr("TevoSetDHTrans", 0x41); });
  EXPECT_EQ("41", Planted());
  // The procedure's own name comes first; one without a numeric value is passed over.
  Assemble("DH \"..\"", 2, [&] {
    DefineAddr("TevoSetDHTrans", 0x41);
    DefineAddr("p.TevoSetDHTrans", 0x42);
    ctx.Lexer.ProcPrefix = "p.";
  });
  EXPECT_EQ("42", Planted());
  Assemble("DH \"..\"", 2, [&] {
    DefineAddr("TevoSetDHTrans", 0x41);
    DefineValue("p.TevoSetDHTrans", TExpRes::String("x"));
    ctx.Lexer.ProcPrefix = "p.";
  });
  EXPECT_EQ("41", Planted());
  // With no numeric symbol to fall back on, the default E3 is used again.
  Assemble("DH \"..\"", 2, [&] { DefineValue("TevoSetDHTrans", TExpRes::String("x")); });
  EXPECT_EQ("E3", Planted());
}

TEST_F(DataTest, EmulatorCommandJumpsOverItself) {
  // Without zoDebug the command takes no space: the next code overwrites it.
  Assemble("TEVOEMUCMD 1, 2");
  EXPECT_EQ(0x8000, PC());
  // DD, then C3 with the target low byte first: 0x8006 is the address just past these six bytes.
  // The operands follow the jump, so a longer list moves the target, as with 0x8007 below.
  EXPECT_EQ("DD C3 06 80 01 02", Bytes(0x8000, 6));
  Assemble("TEVOEMUCMD \"ab\"\nNOP");
  EXPECT_EQ(0x8001, PC());
  EXPECT_EQ("00 C3 06 80 61 62", Bytes(0x8000, 6));
  Assemble("zoDebug = 1\nTEVOEMUCMD 1, DW 2\nNOP");
  EXPECT_EQ("DD C3 07 80 01 02 00 00", Planted());
}

TEST_F(DataTest, WritableAttributeFollowsConstDataAndSMCLabels) {
  Assemble("DB 1\nzoConstData = 0\nDB 2\nzoConstData = 1\nDB [lbl] 3, 4\nDW [w] 0x1234");
  EXPECT_EQ("01 02 03 04 34 12", Planted());
  EXPECT_EQ("", err.str());
  // A label in brackets makes only its own item writable: 3 at 0x8002 is, the unlabelled 4 after
  // it is not, and both bytes of the labelled word are.
  const bool expected[] = {false, true, true, false, true, true};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i], Image().CellWritable(Cell(0x8000 + i)));
    EXPECT_FALSE(Image().CellCode(Cell(0x8000 + i)));
    EXPECT_TRUE(Image().CellUsed(Cell(0x8000 + i)));
  }
  EXPECT_EQ(0x8002, Value("lbl"));
  EXPECT_EQ(0x8004, Value("w"));

  // The procedure prefix is put before a plain label, while a leading "::" keeps the name free of
  // it.
  Assemble("DB 1, [second] 2, [::third] \"xy\"", 2, [&] { ctx.Lexer.ProcPrefix = "p."; });
  EXPECT_EQ(0x8001, Value("p.second"));
  EXPECT_EQ(0x8002, Value("third"));

  // Length and jump patches follow zoConstData too.
  Assemble("zoConstData = 0\nDBL 1\nzoConstData = 1\nDBL 2");
  EXPECT_TRUE(Image().CellWritable(Cell(0x8000)));
  EXPECT_FALSE(Image().CellWritable(Cell(0x8002)));
}

TEST_F(DataTest, SpaceAttributes) {
  // Statement DS/DEFS space is writable; DEFV is neither writable, readable
  // nor used. Inside a list the writable attributes go the other way round.
  Assemble("DS [s] 1\nDEFS 1\nDEFV [vd] 1\nDB DS 1\nDB DEFV 1");
  EXPECT_EQ(0x8005, PC());
  EXPECT_EQ(0x8000, Value("s"));
  EXPECT_EQ(0x8002, Value("vd"));
  // One row per statement above, since each takes exactly one byte from 0x8000 on.
  struct {
    bool Writable, Readable, Used;
  } const expected[] = {{true, true, true}, {true, true, true}, {false, false, false},
                        {false, true, true}, {true, false, true}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const uint32_t c = Cell(0x8000 + i);
    EXPECT_EQ(expected[i].Writable, Image().CellWritable(c));
    EXPECT_EQ(expected[i].Readable, Image().CellReadable(c));
    EXPECT_EQ(expected[i].Used, Image().CellUsed(c));
  }
}

TEST_F(DataTest, SpaceInsideAStructureOnlyMovesTheCounter) {
  Assemble("DS 4\nDEFV 2\nDB DS 3, DEFV 1", 2, [&] { ctx.Machine.Segments.bInStruct = true; });
  // 4 + 2 + 3 + 1: space in a list counts as well, yet no cell becomes used. Planting a real byte
  // is refused below and leaves the counter where it was.
  EXPECT_EQ(0x8000 + 10, PC());
  EXPECT_EQ("", err.str());
  EXPECT_FALSE(Image().CellUsed(Cell(0x8000)));
  Assemble("DB 1", 2, [&] { ctx.Machine.Segments.bInStruct = true; });
  EXPECT_EQ("Not allowed to plant bytes in structure", ErrText());
  EXPECT_EQ(0x8000, PC());
}

TEST_F(DataTest, DataFlowWarningOncePerDirective) {
  const char* directives[] = {"DB 1, 2", "DS 2", "DEFV 1", "DH \"0102\"", "DG XXXXXXXX", "DBL 1",
                              "DBX 0, 1", "DF 1.0", "DW 1, DB 2"};
  for (const char* d : directives) {
    SCOPED_TRACE(d);
    Assemble(std::string("NOP\n") + d + "\nDB 3");
    // Comparing the whole stream proves there is no second warning, neither for later items of the
    // directive nor for the DB 3 after it. After JP 0 execution cannot fall into the data, so
    // nothing is expected.
    EXPECT_EQ(Warn(2), out.str());
    Assemble(std::string("JP 0\n") + d);
    EXPECT_EQ("", out.str());
  }
  Assemble("zoWarnFlow = 0\nNOP\nDB 1");
  EXPECT_EQ("", out.str());
}


TEST_F(DataTest, FloatKind) {
  // Whole numbers within 16 bits use the short form 00, sign, low, high, 00, so -1 is 00 FF FF FF
  // 00. Others are exponent plus mantissa: 1.0e10 is 0x2540BE400, 34 bits long, so the exponent is
  // 0x80 + 34 = A2, and the sign replaces the mantissa's top bit, turning 95 into 15.
  const TCase cases[] = {
      {"DF 1.0", "81 00 00 00 00"},
      {"DF -1", "00 FF FF FF 00"},
      {"DF 0.0", "00 00 00 00 00"},
      {"DEFF 0.5, 65535, -65536", "80 00 00 00 00 00 00 FF FF 00 91 80 00 00 00"},
      {"DF 1.0e10", "A2 15 02 F9 00"},
      {"DF \"A\"", "00 00 41 00 00"},  // a character is its code
      {"DB 1, DF 2, DB 3", "01 00 00 02 00 00 03"},
      {"zoSpectrumFloats = 0\nDF 1.0, 2", "00 00 80 3F 00 00 00 40"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Source);
    Assemble(c.Source);
    EXPECT_EQ(c.Bytes, Planted());
    EXPECT_EQ("", err.str());
  }
  // Out of the exponent's range: "Range Error", and the item still takes five bytes.
  Assemble("DF 1.0e300\nDF 1.0e-50\nDB 7");
  EXPECT_EQ("00 00 00 00 00 00 00 00 00 00 07", Planted());
  EXPECT_EQ("Range Error", ErrText());
  // ErrText shows the message once, so the count is what proves that both items were reported.
  EXPECT_EQ(2, ctx.Pass.ErrorCount);
}

struct TErrorCase {
  const char* Source;  // the faulty first line; the next line is "DB 0x77"
  const char* Bytes;   // what the first line plants
  const char* Error;
};

TEST_F(DataTest, BadOperandsReportAndTheNextLineWorks) {
  const std::string commas(300, ',');
  // The table keeps only c_str() pointers, so these strings must be named locals that outlive it.
  const std::string manyCommas = "DB " + commas;
  const std::string manyItems = "DH \"00\"" + commas;
  // Items before the fault stay planted and those after it are dropped: "DB DS 2:300, 1" leaves
  // the two zero bytes but no 01. The most negative DS size is no error and simply reserves
  // nothing.
  const TErrorCase cases[] = {
      {"DB 1,", "01", "Syntax Error"},
      {"DB 1, )", "01", "Syntax Error"},
      {"DB", "", "Syntax Error"},
      {"DB )", "", "Syntax Error"},
      {"DW (1 2", "", "Syntax Error"},
      {"DB 1, DW", "01", "Syntax Error"},
      {"DL [x 5", "", "Syntax Error"},
      {"DB 1, 2 / 0", "01", "Divide By Zero"},
      {manyCommas.c_str(), "", "Syntax Error"},
      {manyItems.c_str(), "00", "Syntax Error"},
      {"DS 2, 300", "00 00", "Range Error"},  // planted with fill 0
      {"DB DS 2:300, 1", "00 00", "Range Error"},
      {"DS 0x7FFFFFFF", "", "Address Error"},
      {"DS -0x7FFFFFFF - 1", "", ""},
      {"DB DS 0x7FFFFFFF", "", "Address Error"},
      {"DS )", "", "Syntax Error"},
      {"DBX 5", "", "Syntax Error"},
      {"DBX 5,", "", "Syntax Error"},
      {"DH \"ABC\"", "AB", "Syntax Error"},
      {"DH \"1G\"", "", "Syntax Error"},
      {"DH \"xX\"", "", "Syntax Error"},
      {"DH \"\"", "", "Syntax Error"},
      {"DH 5", "", "Syntax Error"},
      {"DH \"01\", 5", "01", "Syntax Error"},
      {"DG --XX", "", "Syntax Error"},
      {"DG XXXXXXXX-", "FF", "Syntax Error"},
      {"DG", "", "Syntax Error"},
  };
  for (const TErrorCase& c : cases) {
    SCOPED_TRACE(c.Source);
    Assemble(std::string(c.Source) + "\nDB 0x77");
    EXPECT_EQ(*c.Bytes ? std::string(c.Bytes) + " 77" : "77", Planted());
    EXPECT_EQ(c.Error, ErrText());
    // Exactly one error for a faulty line: the rest of the line must not raise follow-up errors.
    EXPECT_EQ(*c.Error ? 1 : 0, ctx.Pass.ErrorCount);
  }
}

TEST_F(DataTest, LengthsTooLargeLeaveTheLengthZero) {
  ctx.MachineModel = mmCPM;  // flat memory: nothing wraps at 64K
  Assemble("DBL DS 255\nDBL DS 256, DB 1");
  EXPECT_EQ("FF", Bytes(0x8000, 1));
  EXPECT_EQ("00", Bytes(0x8000 + 256, 1));
  // The first directive takes 1 + 255 bytes, so the second's length byte is at offset 256. Its 257
  // data bytes do not fit a one-byte length, but they are still planted, the last at 256 + 257.
  EXPECT_EQ("01", Bytes(0x8000 + 256 + 257, 1));
  EXPECT_EQ("Range Error", ErrText());
  Assemble("DBLW DS 65535\nDBLW DS 65535, DB 1\nDBLL DS 70000");
  EXPECT_EQ("FF FF", Bytes(0x8000, 2));
  EXPECT_EQ("00 00", Bytes(0x8000 + 65537, 2));
  // The directives before it take 65537 and 65538 bytes. 70000 is 0x11170, which fits the
  // four-byte length.
  EXPECT_EQ("70 11 01 00", Bytes(0x8000 + 2 * 65537 + 1, 4));
  EXPECT_EQ(1, ctx.Pass.ErrorCount);
}

TEST_F(DataTest, ValueWithoutAResultEndsTheList) {
  Assemble("DB 1, e, 2\nDB 3", 2, [&] { DefineValue("e", TExpRes::Error()); });
  // The 2 after the failing value is not planted, but the next statement is.
  EXPECT_EQ("01 03", Planted());
  EXPECT_NE("", ErrText());
  EXPECT_EQ(1, ctx.Pass.ErrorCount);
}

TEST_F(DataTest, UndefinedSymbolPlantsZeroAndTheListGoesOn) {
  // Pass 3 reports the missing label. Pass 2, the default of Assemble, plants the same zero
  // silently, so a test that wants this message has to ask for the later pass.
  Assemble("DW nowhere, 5", 3);
  EXPECT_EQ("00 00 05 00", Planted());
  EXPECT_EQ("Label Not Found : \"nowhere\"", ErrText());
  Assemble("DW nowhere, 5", 2);
  EXPECT_EQ("00 00 05 00", Planted());
  EXPECT_EQ("", ErrText());
}

TEST_F(DataTest, SpaceMustStayInsideTheSegment) {
  Assemble("ORG 0x23CFFE\nDS 2\nDB 1");  // up to the segment's end: fine, then one byte past it
  EXPECT_EQ("Address Error", ErrText());
  // The segment ends at 0x23D000. A byte planted there is reported but still moves the counter,
  // whereas space that does not fit leaves it unmoved, as the next two programs show.
  EXPECT_EQ(0x23D001, PC());
  Assemble("ORG 0x23CFFE\nDS 3");
  EXPECT_EQ("Address Error", ErrText());
  EXPECT_EQ(0x23CFFE, PC());
  Assemble("ORG -10\nDS 5");
  EXPECT_EQ("Address Error", ErrText());
  EXPECT_EQ(-10, PC());
}

}  // namespace
}  // namespace tevo
