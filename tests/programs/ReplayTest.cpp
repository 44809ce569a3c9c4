// Statement replay gives the same result as scanning every line afresh: a
// table of programs built around what a replayed line could get wrong, each
// assembled with replay on and off. The two runs must agree in exit code,
// messages and written files (each program writes its bytes and symbols),
// and in what no file shows: every cell of the 64K image (value, attributes,
// the source line it came from) and the pass counters at the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "harness/Context.h"
#include "harness/Runner.h"

namespace tevo::test {
namespace {

// Writes down the image and the pass counters before the real writers run.
class TImageTap final : public IOutputDispatcher {
 public:
  // The tap takes ownership of `inner`, the dispatcher it stands in front of, but only borrows the
  // other three. `text` and `replayed` are locals of the test body, which read them once the run
  // has returned.
  TImageTap(TAssembler& ctx, std::unique_ptr<IOutputDispatcher> inner, std::string& text, uint64_t& replayed)
      : ctx_(ctx), inner_(std::move(inner)), text_(text), replayed_(replayed) {}
  // Order matters here: the replay count, the counters and the image are read first, and the inner
  // dispatcher runs last, so nothing the writers do can show up in the recorded text.
  void Dispatch() override {
    // This is assigned, not added, while the text below is appended. If Dispatch ran more than
    // once in a run, the text would hold every snapshot but the count only the latest one. Without
    // a call to Dispatch the count stays at the 0 the test gave it.
    replayed_ = ctx_.Replay.ReplayedLines();
    const TPassState& p = ctx_.Pass;
    // The counters go in as plain text, so a replayed run that needs one pass more, or counts a
    // statement twice, differs in this line even when its bytes come out the same.
    text_ += "passes " + std::to_string(p.PassNumber) + ", statements " + std::to_string(p.StatementCount) +
             ", errors " + std::to_string(p.ErrorCount) + ", undefined " + std::to_string(p.UndefCount) +
             ", redefined " + std::to_string(p.RedefCount) + "\n";
    const TMemoryImage& m = ctx_.Machine.Image;
    // The counter is wider than 16 bits on purpose: it has to reach 0x10000 for the loop to end
    // after address FFFF.
    for (int32_t a = 0; a < 0x10000; ++a) {
      // Cells are read through the index that MapAddress gives for the address, while the row
      // below prints the address itself. A row therefore says what is seen at an address under the
      // mapping in force when Dispatch runs.
      const uint32_t i = ctx_.Machine.MapAddress(a);
      // The first three flags are inverted: 1 means not code, 2 not writable, 4 not readable,
      // while 8 means ROM and 16 used. A used data cell that can be read but not written gives 1 +
      // 2 + 16 = 19, printed as 13 in hex. A used, writable and readable code cell gives 16,
      // printed as 10.
      const int attr = (m.CellCode(i) ? 0 : 1) | (m.CellWritable(i) ? 0 : 2) | (m.CellReadable(i) ? 0 : 4) |
                       (m.CellROM(i) ? 8 : 0) | (m.CellUsed(i) ? 16 : 0);
      // Thanks to the inverted flags, `attr` is 0 for an unused cell that is code, writable,
      // readable and not ROM. Such a cell gets no row if its value, profile, timer and compare
      // fields are 0 as well. Both runs leave out rows by the same test, so a cell that fails it
      // in one run only still shows as a row the other text lacks.
      if (attr == 0 && m.CellValue(i) == 0 && m.CellProfile(i) == 0 && m.CellTimer(i) == 0 && m.CellCompare(i) == 0)
        continue;
      char row[96];
      std::snprintf(row, sizeof row, "%04X: %02X attr %02X source %d line %d profile %d timer %d compare %02X\n", a,
                    m.CellValue(i), attr, m.CellSource(i), m.CellLine(i), m.CellProfile(i), m.CellTimer(i),
                    m.CellCompare(i));
      text_ += row;
    }
    // The test passes on whatever dispatcher was installed before, which may be null; then the tap
    // only records. Otherwise the real files are written just as they would be without the tap,
    // which the comparison of written files relies on.
    if (inner_) inner_->Dispatch();
  }

 private:
  // The assembler is given ownership of the tap through SetOutputs, so this can only be a plain
  // reference back to it. It is read when Dispatch runs, not when the tap is built.
  TAssembler& ctx_;
  std::unique_ptr<IOutputDispatcher> inner_;
  // Refers to the test's own string, so the record is still there after the tap and its assembler
  // are gone.
  std::string& text_;
  uint64_t& replayed_;
};

// The rows of kCases fill this aggregate by position, so moving or inserting a field changes what
// each row means. A row that stops after Shows gets the default for Replays.
struct TReplayCase {
  // Becomes part of the test's name, so it must be unique in the table and made of characters
  // googletest accepts there.
  const char* Name;
  TFiles Files;        // main.asm and what it includes
  // Checked against the run with replay off only; the comparison of the two runs then carries it
  // over to the run with replay on.
  int ExitCode;        // the program's own result, to show it does what its name says
  // Must point to a string, never be null, because the test looks at its first character. The text
  // may come from standard output or standard error.
  const char* Shows;   // a text its messages contain ("" for none)
  // True asks for at least one replayed line, false for exactly none. A change that makes replay
  // cover more lines can thus fail a row marked false although the output is still right.
  bool Replays = true; // some of its lines are replayed (else each is assembled afresh)
};

// A text written n times, one per line.
std::string Times(int n, const std::string& line) {
  std::string s;
  // The text is repeated as one block and needs its own line ends, since none are added. A block
  // of two lines A and B written 3 times reads A B A B A B, which puts other lines between the
  // like ones; a count of 0 gives an empty string.
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

// The bytes and symbols of every program.
const char* const kOutputs = " OUTPUT_BIN \"out.bin\", $8000, $2000\n EXPORT_SYM \"out.sym\", $bc\n";

// `text` has to end in a line end, or the first output directive would be joined to its last line.
// Rows that need more files, or a last line without a line end, build their file list by hand and
// add kOutputs themselves.
TFiles Main(const std::string& text) { return {{"main.asm", text + kOutputs}}; }

// Many rows sit on both sides of a limit. In RelativeJumpsAtTheRangeLimits, `back` is at $8000 and
// the NOP and 125 bytes put the JR at $807E; the next instruction is at $8080, so the distance is
// -128, the lowest that fits. RelativeJumpOneByteOutOfRange has 127 bytes before the JR, which
// then ends at $8081, giving -129 and a Range Error. When changing such a row, count the bytes
// again, or it no longer tests the limit its name promises.
const TReplayCase kCases[] = {
    {"ForwardReferencesSettle",
     Main(" ORG $8000\n"
          "start: LD HL,table\n"
          " JP finish\n"
          " LD DE,(table+2)\n"
          " CALL routine\n"
          "table: DW finish, routine, table\n"
          "routine: LD A,finish-start\n"
          " RET\n"
          "finish: DB finish-table\n"),
     0, ""},
    {"CodeSizeDependsOnALaterLabel",
     Main(" ORG $8000\n"
          "start: DS (later - start) / 4, $AA\n"  // settles over a few passes
          " IF later > $8010\n"
          " DS 3, $55\n"
          " ELSE\n"
          " DS 1, $66\n"
          " ENDIF\n"
          " JP later\n"
          " DS 9\n"
          "later: LD HL,start\n"
          "after: DW later, after\n"),
     0, ""},
    {"RelativeJumpsAtTheRangeLimits",
     Main(" ORG $8000\n"
          "back: NOP\n"
          " DS 125\n"
          " JR back\n"      // -128
          " DJNZ fwd\n"     // +127
          " DS 127\n"
          "fwd: DJNZ fwd\n"
          " JR NZ,fwd2\n"   // +127, across a label defined later
          " DS 127\n"
          "fwd2: JR fwd2\n"),
     0, ""},
    {"RelativeJumpOneByteOutOfRange",
     Main(" ORG $8000\n"
          "back: DS 127\n"
          " JR back\n"      // -129
          " DJNZ fwd\n"     // +128
          " DS 128\n"
          "fwd: NOP\n"),
     1, "Range Error"},
    // A jump to a name no symbol has yet is kept with the name, looked up
    // again each pass; only a lone name (also in parentheses) is kept so.
    {"JumpsToNamesDefinedLater",
     Main(" ORG $8000\n"
          " JR a1\n"
          " JR NZ,a2 ; after a comment\n"
          " DJNZ a3\n"
          " JR (a1)\n"
          " JR a1+1\n"
          " JR a2[1]*256+a2[0]\n"
          " JR a1 ? a2 : a3\n"
          " JR a4\n"
          " JR vv\n"
          "a1: NOP\n"
          "a2: NOP\n"
          "a3: LD HL,a5\n"  // the code after it moves once a5 is known
          " DB 1 ; the bytes move: a jump's target is looked up each pass\n"
          "a4 EQU $+2\n"
          "vv = $\n"
          "a5: NOP\n"
          "vv = $+1\n"),
     0, ""},
    // From five characters on the name is replaced by its record once found.
    {"JumpsToLongerNamesDefinedLater",
     Main(" ORG $8000\n"
          " JR first\n"
          " JR NZ,fifth_label_is_long ; after a comment\n"
          " DJNZ movers\n"
          " JR (first)\n"
          " JR equ_target\n"
          " JR var_value\n"
          " JR four\n"
          "first: NOP\n"
          "four: LD HL,moved_later\n"  // the code after it moves once moved_later is known
          "fifth_label_is_long: DB 1\n"
          "movers: NOP\n"
          "equ_target EQU $+2\n"
          "var_value = $\n"
          "moved_later: NOP\n"
          "var_value = $+1\n"),
     0, ""},
    {"JumpsToNamesDefinedLaterOutOfRange",
     Main(" ORG $8000\n"
          " JR far\n"
          " DS 130\n"
          "far: NOP\n"),
     1, "Range Error"},
    // Here the first pass reads 0 for the name and the value it gives is 0
    // too, but not the name's own value in later passes.
    {"JumpsToNamesInOtherExpressions",
     Main(" ORG $8000\n"
          " JR a1*0.5\n"
          "a1: NOP\n"),
     1, "Range Error"},
    {"JumpsToNamesNeverDefined",
     Main(" ORG $8000\n"
          " JR nowhere\n"
          " DJNZ text\n"
          "text EQU \"ab\"\n"),
     1, "Label Not Found", false},
    {"EquChains",
     Main("a5 EQU a4+1\n"
          "a4 EQU a3*2\n"
          "a3 EQU a2+a1\n"
          "a2 EQU a1+1\n"
          "a1 EQU 3\n"
          " ORG $8000\n"
          "top EQU fin-1\n"
          " DB a1,a2,a3,a4,a5\n"
          " DW top, size\n"
          "size EQU fin-$8000\n"
          "fin: DB size\n"),
     0, ""},
    {"DollarAndLabelsInExpressions",
     Main(" ORG $8000\n"
          "here: DW $, $+2, here-$\n"
          " LD HL,$+3\n"
          " JR $\n"
          " DB $ & $FF, ($-here)*2\n"
          "there EQU $\n"
          " DW there-$, fin-$\n"
          "fin: LD BC,$-here\n"),
     0, ""},
    {"DataListsWithStrings",
     Main(" ORG $8000\n"
          " DB \"abc\", 0, 'x', \"it's\", 1, \"a;b\", \";\" ; a comment after a string\n"
          " DB \"\\n\\t\", \"x\"+1, 2\n"
          " DW \"ab\", 1, \"c\", $\n"
          " DEFM \"text\"\n"
          " DB len, \"z\"\n"
          "len EQU $-$8000\n"),
     0, ""},
    {"LoopBodiesOfPlainLines",
     Main(" ORG $8000\n"
          "start:\n"
          " REPT 3\n"
          " NOP\n"
          " LD HL,$\n"
          " DW $-start, fin\n"
          " ENDM\n"
          " LOOP 2\n"
          " JR $+2\n"
          " LEND\n"
          "n = 0\n"
          " WHILE n < 3\n"
          " DW n, $\n"
          "n = n + 1\n"
          " WEND\n"
          " REPEAT\n"
          " DB $ & 15\n"
          " UNTIL $ >= start + 40\n"
          "fin: DB 0\n"),
     0, ""},
    {"LoopVariableInARepeatedLine",
     Main(" ORG $8000\n"
          " FOR idx = 1 TO 4\n"
          " DB idx, idx*2\n"
          " LD A,idx\n"
          " NEXT\n"
          " LOOP 4, k\n"
          " LD (IX+k),k*3\n"
          " LOOP 2, j\n"
          " DW k*16+j, $\n"
          " LEND\n"
          " LEND\n"
          " FOR s = \"\" TO \"abcde\" STEP 2\n"
          " DB s\n"
          " NEXT\n"),
     0, ""},
    // Lines whose values come from loop variables are replayed with the
    // values worked out again: every operator, at the 32-bit limits.
    {"LoopValuesThroughEveryOperator",
     Main(" ORG $8000\n"
          " LOOP 7, k\n"
          " DB k+1, k-1, k*3, 7/(k+1), 7%(k+1), 7 MOD (k+1), k&5, k|8, k^3, k<<2, k>>1, -k, !k, ~k, k!1\n"
          " DB k=2, k==3, k<>2, k!=3, k>2, k<2, k>=2, k<=2, k SHL 1, k SHR 1, (k+1)*(k-1) MOD 5\n"
          " DB k AND 3, k OR 4, k XOR 6, NOT k, INV k, +k, --k, 0-(k-3)*2\n"
          " DL (k-3)*$7FFFFFFF, $80000000/(k-7), $80000000%(k-7), (k-3) << 31, (k-3) >> 1, 1 << (k*5)\n"
          " DW k*$3000, (k-3)*$3000\n"
          " DEFWBE k*$101+1\n"
          " DEFLBE k*$1010101\n"
          " LEND\n"),
     0, ""},
    {"LoopValuesLeavingTheRange",
     Main(" ORG $8000\n"
          " LOOP 12, k\n"
          " LD A,k*25\n"               // 275 is out of range
          " LD (IX+k*12),k\n"          // 132 is out of range
          " LD B,(IY-k*12)\n"
          " ADD A,(IX+k*12-128)\n"
          " LD BC,k*6000\n"            // 66000 is out of range
          " LD (IX+1),k*24-10\n"
          " CP 100-k*25\n"
          " INC (IX+k*16)\n"           // 128 is out of range
          " RLC (IY+k-4)\n"
          " SET 3,(IX+k)\n"
          " BIT k & 7,(IY-k)\n"
          " IN A,(k*40)\n"             // 280 is out of range
          " OUT (k+250),A\n"
          " LEND\n"),
     1, "Range Error"},
    {"LoopValuesDividingByZero",
     Main(" ORG $8000\n"
          " LOOP 6, k\n"
          " DB 60/(k-3)\n"
          " LD A,60%(4-k)\n"
          " LEND\n"),
     1, "Divide"},
    {"LoopValuesAsAddresses",
     Main(" ORG $8000\n"
          "tbl: DS 16\n"
          " LOOP 8, k\n"
          " JP tbl+k*3\n"
          " JP NZ,fin-k\n"
          " CALL tbl+k\n"
          " CALL C,fin+k*$2000\n"    // past $FFFF
          " LD A,(tbl+k)\n"
          " LD (tbl+k),A\n"
          " LD HL,(tbl+k*2)\n"
          " LD (fin+k),DE\n"
          " LD IX,fin-k\n"
          " LD (HL),k*30\n"
          " LD (IY+k),k*30\n"
          " IM k & 1\n"
          " RST (k & 7) * 8\n"
          " JR $+2\n"
          " LEND\n"
          "fin: NOP\n"),
     0, ""},
    {"VariableChangingKindInALoop",
     Main(" ORG $8000\n"
          "val = 1\n"
          " LOOP 6, k\n"
          " DB val+k\n"
          " DW val*k\n"
          " IF k = 2\n"
          "val = 2.5\n"
          " ENDIF\n"
          " IF k = 4\n"
          "val = 7\n"
          " ENDIF\n"
          " LEND\n"),
     0, ""},
    {"FileIncludedTwiceAtDifferentAddresses",
     {{"main.asm", std::string(" ORG $8000\n"
                               " INCLUDE \"part.asm\"\n"
                               " ORG $8100\n"
                               " INCLUDE \"part.asm\"\n"
                               " DB $ & $FF\n"
                               "marker: NOP\n") +
                       kOutputs},
      {"part.asm", " LD HL,$\r\n DW $, marker\r\n INCLUDE \"cr.asm\"\r\n JR $+2\r\n\r\n DB 7 ; CR LF lines\r\n"},
      {"cr.asm", " DW $\r DB $ & $FF ; CR lines\r"}},
     0, ""},
    {"OptionsChangeBetweenLines",
     Main(" ORG $8000\n"
          " LD IXH,1\n"
          "zoStrict = 1\n"
          " LD A,(IX+1)\n"
          "zoStrict = 0\n"
          " LD IXL,2\n"
          "zoSupportNext = 1\n"
          " MUL D,E\n"
          " NEXTREG 7,1\n"
          "zoSupportNext = 0\n"
          "zoConstData = 0\n"
          " DB 1, 2\n"
          "zoConstData = 1\n"
          " DB 3\n"
          // Options that differ from one pass to the next: the same line, the
          // same symbols, another encoding or attribute.
          "zoConstData = fin > 0\n"
          " DB 4, 5\n"
          "zoSupportNext = fin > 0\n"
          " MUL D,E\n"
          "zoSupportNext = 0\n"
          "fin: NOP\n"),
     0, ""},
    {"StrictRefusesAnUndocumentedForm",
     Main(" ORG $8000\n"
          " LD IXH,1\n"
          "zoStrict = 1\n"
          " LD IXH,1\n"),
     1, "Syntax Error"},
    {"RadixChanges",
     Main(" ORG $8000\n"
          " DB 10\n"
          " SETRADIX 16\n"
          " DB 10, 20\n"
          " SETRADIX 2\n"
          " DB 101\n"
          " SETRADIX 10\n"
          " DB 10\n"
          " SETRADIX 8 + 2 * (fin > 0)\n"  // octal in the first pass, decimal later
          " DB 17\n"
          " SETRADIX 10\n"
          "fin: NOP\n"),
     0, ""},
    {"IfTakesAnotherBranchInALaterPass",
     Main(" ORG $8000\n"
          " IF fin > 0\n"
          " DB 1,2,3\n"
          " LD HL,fin\n"
          " ELSE\n"
          " DB 4\n"
          " ENDIF\n"
          " IF fin < $8000\n"
          " DS 10\n"
          " ENDIF\n"
          " IF later - fin = 2\n"
          " DB $FF\n"
          " ENDIF\n"
          "fin: DW fin\n"
          "later: NOP\n"),
     0, ""},
    {"LabelsWithAndWithoutColons",
     Main(" ORG $8000\n"
          "colon: NOP\n"
          "nocolon NOP\n"
          "colon2:\n"
          " LD A,1\n"
          "zoAllowFloatingLabels = 1\n"
          "floating\n"
          " DJNZ floating\n"
          "floating2\n"
          " DW colon, nocolon, colon2, floating, floating2\n"),
     0, ""},
    {"CommentsAndBlankLines",
     Main(" ORG $8000\n"
          " LD A,1 ; a comment\n"
          " LD A,1\n"
          "\n"
          "\t\n"
          "; only a comment\n"
          "lbl: ; after a label\n"
          " DB 1;no blank before it\n"
          "\tLD\tB,2\t\n"
          " /* a block comment */ NOP\n"
          " DW lbl\n"),
     0, ""},
    {"OrgChanges",
     Main(" ORG $8000\n"
          "one: DW $\n"
          " ORG $9000\n"
          "two: DW $, one\n"
          " ORG one + 16\n"
          "three: DW two, three\n"
          " ORG spot\n"  // on a symbol defined further down
          " DB 1, 2\n"
          "four: DW four\n"
          " ORG $8100\n"
          " JR back\n"
          " DS 4\n"
          "back: DW three, back\n"
          "spot EQU $9100\n"),
     0, ""},
    {"RedefinedLabel",
     Main(" ORG $8000\n"
          "x: NOP\n"
          " JP x\n"
          "x: NOP\n"),
     1, "Label Redefined"},
    {"LabelNotFoundInTheFinalPass",
     Main(" ORG $8000\n"
          " LD HL,nowhere\n"
          " DW nowhere+1\n"
          "here: NOP\n"),
     1, "Label Not Found"},
    {"WarningsOnlyInTheFinalPass",
     Main(" ORG $8000\n"
          " DB 017\n"            // leading zero: octal, with a warning
          " CALL show\n"
          " DB \"hi\", 0\n"      // data where code runs on: the flow warning
          " RET\n"
          "show: RET\n"
          "zoWarnLeadingZero = 0\n"
          " DB 017\n"),
     0, "warning"},
    {"ErrorOnlyInTheFinalPass",
     Main(" ORG $8000\n"
          " JR $ + 129 + TEVOOUTPUTPASS\n"  // in range until the final pass
          " DB 1\n"),
     1, "Range Error"},
    {"PassAndGeneratorReadsInPlainLines",
     Main(" ORG $8000\n"
          " DB TEVOPASS, TEVOOUTPUTPASS\n"
          " TEVORAND 7\n"
          " DB TEVORAND & $FF, TEVORAND & $FF\n"
          " ZPUSH 1, 2\n"
          " DB ZPOP, ZPOP\n"
          " DW fin\n"
          "fin: DB TEVOPASS * 2\n"),
     0, ""},
    {"SegmentsAndDisplacement",
     Main(" SEGMENT code = $8000, $1000\n"
          " SEGMENT data = $9000, $100\n"
          " SEGMENT code\n"
          "code1: LD HL,item\n"
          " SEGMENT data\n"
          "item: DW $, code1\n"
          " SEGMENT code\n"
          "code2: LD DE,item2\n"
          " SEGMENT data\n"
          "item2: DB 1, 2\n"
          " SEGMENT code\n"
          " ORG $8100, $100\n"  // planted $100 higher than it runs
          "moved: JR moved\n"
          " DW $, moved\n"
          " ORG $8300, 0\n"
          " DW $\n"),
     0, ""},
    {"LocalLabelsFollowTheMainLabel",
     Main(" ORG $8000\n"
          "first: LD B,3\n"
          "@again: DJNZ @again\n"
          " JR @done\n"
          "@done: NOP\n"
          "second: LD B,4\n"
          "@again: DJNZ @again\n"
          " JR @done\n"
          " NOP\n"
          "@done: DW first.again, second.again, @done\n"),
     0, ""},
    {"VariablesReadByPlainLines",
     Main(" ORG $8000\n"
          "cnt = 1\n"
          " DB cnt\n"
          "cnt = 2\n"
          " DB cnt\n"
          "cnt = fin & $FF\n"  // another value in every pass until fin settles
          " DB cnt\n"
          "fin: DB cnt\n"),
     0, ""},
    {"LinesPastTheRecordLimits",
     Main(" ORG $8000\n"
          "s1 EQU 1\ns2 EQU 2\ns3 EQU 3\ns4 EQU 4\ns5 EQU 5\ns6 EQU 6\ns7 EQU 7\ns8 EQU 8\n"
          " DB s1,s2,s3,s4,s5,s6,s7,s8,s1,s2,s3,s4,s5,s6,s7,s8,fin\n"  // seventeen symbols read
          " DB s1,s2,s3,s4,s5,s6,s7,fin\n"
          " DS 254, $11\n"  // 254, 255 and 256 bytes from one line
          " DS 255, $22\n"
          " DS 256, $33\n"
          " DB \"" + std::string(300, 'x') + "\", fin\n"
          "fin: NOP\n"),
     0, ""},
    {"ProfileMarks",
     Main(" ORG $8000\n"
          " NOP\n"
          " PROFILE = 1\n"
          " LD A,fin & $FF\n"
          " PROFILE = 0\n"
          " LD A,fin & $FF\n"
          " PROFILE $8000, 2\n"
          "fin: NOP\n"),
     0, ""},
    {"MultipassRuns",
     Main(" MULTIPASS 2\n"
          " ORG $8000\n"
          " DB MULTIPASS, fin & $FF\n"
          " DS MULTIPASS * 3\n"
          "fin: DW fin\n"),
     0, ""},
    {"MacroAndDefineAroundPlainLines",
     Main(" ORG $8000\n"
          "put MACRO (val)\n"
          " DB val, $ & $FF\n"
          " MEND\n"
          " DB 9\n"
          " put(1)\n"
          " DB 8\n"
          " put(fin)\n"
          "#define VAL 3\n"
          " DB VAL\n"
          "nine ALIAS 9\n"
          " DB nine, VAL\n"
          "fin: NOP\n"),
     0, "", false},
    // Macro bodies: lines with no argument and no name replay in later
    // expansions; those with an argument, a label of the expansion, mexit
    // or any other name are scanned each time.
    {"MacroBodiesRepeated",
     Main(" ORG $8000\n"
          "advance MACRO (num)\n"
          " LD (HL),A\n"
          " INC L\n"
          " JR NZ,mexit\n"
          " INC H\n"
          " ADD A,num\n"
          "here: DW here, $\n"
          " JR $+2\n"
          " DB 1, 2, 3, 4, 5\n"
          " LD A,(IX+3)\n"
          " ENDM\n"
          "pair MACRO (va, vb)\n"
          " advance(va)\n"
          " NOP\n"
          " advance(vb)\n"
          " LD B,glob\n"
          " ENDM\n"
          "glob EQU 7\n"
          " LOOP 5, k\n"
          " advance(k)\n"
          " pair(k, k*2)\n"
          " LEND\n"
          " REPT 3\n"
          " pair(1, fin & $FF)\n"
          " ENDM\n"
          " ORG $9000\n"
          " advance(9)\n"
          "fin: NOP\n"),
     0, ""},
    {"MacroBodiesInProceduresAndUnderOtherSettings",
     Main(" ORG $8000\n"
          "fill MACRO ()\n"
          " LD (HL),A\n"
          " DB 10, $ & $FF\n"
          " LD A,10\n"
          " ENDM\n"
          " fill()\n"
          " fill()\n"
          "work PROC\n"
          " fill()\n"
          " RET\n"
          " PEND\n"
          " SETRADIX 16\n"
          " fill()\n"
          " SETRADIX 10\n"
          " DISP $100\n"
          " fill()\n"
          " ENT\n"
          " fill()\n"),
     0, ""},
    {"MacroBodyLineThatNamesAParameterOnlySometimes",
     Main(" ORG $8000\n"
          "pick MACRO (val)\n"
          " IF val > 2\n"
          " DB 1\n"
          " ELSE\n"
          " DB 2\n"
          " ENDIF\n"
          " DB val\n"
          " ENDM\n"
          " LOOP 5, k\n"
          " pick(k)\n"
          " LEND\n"),
     0, ""},
    // Lines written alike, under changing values and settings.
    {"SameTextWithOtherValues",
     Main(" ORG $8000\n"
          "vv = 1\n" + Times(3, " LD A,vv\n DB vv, ww\n LD HL,ww/2\n") +
          "vv = 2\n" + Times(2, " LD A,vv\n DB vv, ww\n LD HL,ww/2\n") +
          "vv = 255\n LD A,vv\n"
          "vv = -128\n LD A,vv\n"
          "vv = 7.5\n DB vv, ww\n"  // not an integer now
          "ww: NOP\n"),
     0, "", true},
    {"SameTextValueLeavingTheRange",
     Main(" ORG $8000\n"
          "vv = 5\n" + Times(3, " LD (IX+vv),A\n") +
          "vv = 128\n LD (IX+vv),A\n"),
     1, "Range Error", true},
    {"SameTextUnderOtherSettings",
     Main(" ORG $8000\n" + Times(3, " LD A,10\n DB 10, 20\n") +
          " SETRADIX 16\n" + Times(2, " LD A,10\n DB 10, 20\n") +
          " SETRADIX 10\n DISP $100\n" + Times(2, " DW 10\n LD A,10\n") +
          " ENT\n" + Times(2, " DW 10\n")),
     0, "", true},
    {"SameTextUnderStrict",
     Main(" ORG $8000\n" + Times(4, " LD IXH,1\n") + " STRICT\n LD IXH,1\n"),
     1, "Syntax Error", true},
    {"SameTextReadingTheAddress",
     Main(" ORG $8000\n" + Times(4, " DW $\n JR $+2\n LD HL,$\n DJNZ $\n") +
          Times(3, "  twice: NOP\n") + Times(3, " NOP : LD A,1 : NOP\n")),
     1, "Label Redefined", true},
    {"SameTextBeforeEmptyLinesAndAtTheEnds",
     {{"main.asm", " ORG $8000\n" + Times(3, " LD B,C\n\n\n") + " INCLUDE \"inc.asm\"\n" + Times(2, " LD B,C\n") +
                       " INCLUDE \"inc.asm\"\n LD B,C\n" + kOutputs + " LD B,C"},
      {"inc.asm", " LD B,C\n\n LD B,C\n\n LD B,C"}},
     0, "", true},
    {"SameTextWithForwardReferences",
     Main(" ORG $8000\n" + Times(4, " CALL later\n LD BC,later+1\n") + "later: RET\n" +
          Times(3, " CALL later\n")),
     0, "", true},
    {"SameTextAcrossTheImageEnd",
     Main(" ORG $8000\n" + Times(3, " DB 1, 2, 3\n") + " ORG $FFFE\n DB 1, 2, 3\n"),
     0, "", true},
    {"SameTextInLoopsAndOutside",
     Main(" ORG $8000\n" + Times(3, " LD A,(IX+2)\n") +
          " LOOP 3, k\n LD A,(IX+2)\n LD A,k\n LEND\n"
          "k = 9\n" + Times(2, " LD A,k\n")),
     0, "", true},
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TReplayCase. Without it, a failure would show the parameter as a dump of the struct's raw bytes
// instead of the row's name.
void PrintTo(const TReplayCase& c, std::ostream* os) { *os << c.Name; }

// The fixture adds no state of its own; it only ties the row to the test through GetParam.
// Everything a run produces lives in the test body, so rows can't affect each other through it.
class ReplayCase : public ::testing::TestWithParam<TReplayCase> {};

// The run with replay off is the reference. The row's expectations are checked on it alone, and
// the run with replay on is then held to be the same. The checks are EXPECT and not ASSERT, so one
// failure still lets the later ones report, above all the comparison at the end.
TEST_P(ReplayCase, OnAndOffAgree) {
  const TReplayCase& c = GetParam();
  // Each run gets its own string and counter. They are declared ahead of the runs because the tap
  // writes to them by reference.
  std::string imageOn, imageOff;
  uint64_t replayedOn = 0, replayedOff = 0;
  // Does one whole assembly of the row's files. The caller chooses the replay switch and says
  // where the tap leaves its text and count, while the files, messages and exit code come back as
  // the result.
  auto run = [&c](bool replay, std::string& image, uint64_t& replayed) {
    TRunOptions o;
    o.CompareReplay = false;  // compared here, with the image too
    // `replay` is copied into the callback, whereas `image` and `replayed` are captured by
    // reference and so lead through to the test's locals. The tap keeps those references for the
    // length of the run.
    o.Setup = [replay, &image, &replayed](TAssembler& ctx) {
      // This switch is the one setting that differs between the two runs. Any other difference
      // introduced here would be blamed on replay.
      ctx.Replay.bEnabled = replay;
      // Taking the present dispatcher out and putting the tap in needs two calls, because the tap
      // must be given its inner dispatcher when it is built. For a moment none is installed, which
      // is why nothing may be assembled between the two.
      std::unique_ptr<IOutputDispatcher> inner = ctx.SetOutputs(nullptr);
      ctx.SetOutputs(std::make_unique<TImageTap>(ctx, std::move(inner), image, replayed));
    };
    return RunTevo(c.Files, o);
  };
  TRunResult off = run(false, imageOff, replayedOff);
  TRunResult on = run(true, imageOn, replayedOn);
  // Shows that the switch really turns replay off. If it didn't, both runs would take the same
  // path and their agreement would prove nothing.
  EXPECT_EQ(0u, replayedOff);
  // Guards against an empty success: two runs agree trivially when no line was replayed. The count
  // comes from the tap, so rows that expect errors and still ask for replayed lines also depend on
  // Dispatch being reached in a run that ends with exit code 1. JumpsToNamesNeverDefined and
  // MacroAndDefineAroundPlainLines are the rows that take the else branch.
  if (c.Replays)
    EXPECT_LT(0u, replayedOn) << "no line was replayed";
  else
    EXPECT_EQ(0u, replayedOn);

  EXPECT_EQ(c.ExitCode, off.ExitCode) << off.Out << off.Err;
  // Both streams are joined because a row doesn't say which of them carries its message. SameRun
  // later compares them without this joined copy.
  const std::string messages = off.Out + off.Err;
  // An empty text is skipped, as searching for it would succeed in any message and check nothing.
  if (*c.Shows) {
    EXPECT_NE(std::string::npos, messages.find(c.Shows)) << messages;
  }
  // A program meant to succeed must also print no error line and must have written its binary;
  // otherwise two runs that both wrote nothing would pass as equal. Rows that expect errors make
  // no demand on the files beyond being the same in both runs.
  if (c.ExitCode == 0) {
    EXPECT_EQ("", ErrorLines(off));
    EXPECT_EQ(1u, off.Written.count("out.bin"));
  }
  // The tap's record is added as if it were one more written file, so SameRun compares it and
  // names the difference like any other. The key is no name a program here writes to, and both
  // results need it, since a name found on one side only counts as a difference.
  off.Written["(image and pass counters)"] = imageOff;
  on.Written["(image and pass counters)"] = imageOn;
  // Keep the order, replay off first and on second: the messages of SameRun speak of files written
  // "only with replay on", which refers to the second argument.
  EXPECT_TRUE(SameRun(off, on));
}

// A new row in kCases becomes a test without further change here. The lambda makes names such as
// Programs/ReplayCase.OnAndOffAgree/EquChains; without it googletest would number the rows, and a
// name would shift whenever a row is inserted above it.
INSTANTIATE_TEST_SUITE_P(Programs, ReplayCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TReplayCase>& i) { return std::string(i.param.Name); });

// The comparison itself: each run's folder reads as "<dir>", and the first
// difference is named.
TEST(ReplayComparison, FolderPathsAreIgnoredAndTheFirstDifferenceIsNamed) {
  // Builds a result by hand, with no assembler run. Two results made with the same `bin` differ in
  // nothing but the folder, which makes each later change the difference under test.
  auto result = [](const std::string& dir, const std::string& bin) {
    TRunResult r;
    r.Dir = dir;
    r.ExitCode = 0;
    // The folder stands in the middle of a message here and inside a written file below, so a
    // comparison that replaced it in just one of these places would fail the first check.
    r.Out = "Assembling: main.asm\n" + dir + "/sub: note\n";
    r.Written = {{"out.bin", bin}, {"out.lst", "at " + dir + "\r\nline 2\r\n"}};
    return r;
  };
  // The two folder names have the same length and differ in their last characters, so they can't
  // be told apart by length and aren't equal by chance.
  TRunResult off = result("/nonexistent/tevo-test-AAAAAA", std::string("\x01\x02\x03", 3));
  TRunResult on = result("/nonexistent/tevo-test-BBBBBB", std::string("\x01\x02\x03", 3));
  EXPECT_TRUE(SameRun(off, on));

  // Only the third byte changes, from 03 to 04. Its index is 2, and the message expected below
  // says "offset 2", so offsets count from 0.
  on.Written["out.bin"][2] = '\x04';
  ::testing::AssertionResult d = SameRun(off, on);
  // Checked apart from the message, so that a comparison that wrongly succeeds is told from one
  // that fails with other words.
  EXPECT_FALSE(d);
  EXPECT_NE(std::string::npos, std::string(d.message()).find("out.bin, offset 2")) << d.message();

  // Takes back the changed byte by copying the whole map. The copy of out.lst now names the folder
  // of `off`, not the one in on.Dir.
  on.Written = off.Written;
  // The file is empty on purpose: it differs from a missing file by its name alone, so SameRun has
  // to compare which names exist and not just their contents.
  on.Written["extra.bin"] = "";
  d = SameRun(off, on);
  EXPECT_NE(std::string::npos, std::string(d.message()).find("extra.bin is written only with replay on")) << d.message();

  // Drops extra.bin again, so that the message text set next is what the comparison should name.
  on.Written = off.Written;
  on.Err = "main.asm:    3  : error: Syntax Error\n";
  d = SameRun(off, on);
  EXPECT_NE(std::string::npos, std::string(d.message()).find("standard error, line 1")) << d.message();
  // This must come after the last SameRun, which needs each folder name to replace it, and before
  // the results go out of scope.
  off.Dir.clear();  // nothing of these folders exists to remove
  on.Dir.clear();
}

}  // namespace
}  // namespace tevo::test
