// The data directives written as text: DH (pairs of hexadecimal digits, with
// ".." standing for the TevoSetDHTrans value) and DG (bit patterns, one
// character per bit).
#include "asm/directives/Data.h"
#include "asm/image/Machine.h"
#include "driver/Messages.h"
#include "lexer/Parser.h"
#include "symbols/SymbolTable.h"

namespace tevo {

namespace {

// Turns directive text into data bytes emitted at the current segment address. HexString evaluates
// a comma-separated list of string operands and pairs up their characters, asking DHTransValue
// once, before the first operand, for the byte that ".." gives. Bitmap bypasses expression
// evaluation: it joins the raw lexer items up to the end of the statement in text_, then packs
// eight characters to a byte. Neither takes back bytes already emitted when it reports an error.
constexpr uint8_t kDefaultDHTrans = 0xE3;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The numeric value of a symbol that has one.
bool NumericValue(pTRec p, int32_t& v) {
  if (!p || (p->Mode != T_Addr && p->Mode != T_VarVal && p->Mode != T_FixedVal)) return false;
  if (p->Val.Sort == erInteger) {
    v = p->Val.Int;
    return true;
  }
  if (p->Val.Sort == erFloat) {
    v = RoundToInt32(p->Val.Float);
    return true;
  }
  return false;
}

}  // namespace

// The name joined to the current ProcPrefix wins over the plain one; a symbol without a numeric
// value falls through to the next choice. Only the low 8 bits count, so 0x1FF gives 0xFF.
uint8_t TDataDirectives::DHTransValue() {
  static constexpr char kName[] = "TevoSetDHTrans";
  int32_t v = 0;
  if (NumericValue(env_.Symbols.FindJoined(env_.Lexer.ProcPrefix, kName, false), v) ||
      NumericValue(env_.Symbols.Find(kName, false), v))
    return static_cast<uint8_t>(v);
  return kDefaultDHTrans;
}

void TDataDirectives::HexString() {
  TMachine& m = env_.Machine;
  m.CheckDataFlow();
  const uint8_t trans = DHTransValue();
  TSegment& s = m.Segments.Current();
  bool planted = false;
  for (;;) {
    s.SegItemPC = s.SegPC;
    TExpRes r;
    if (!Operand(r)) return;  // reported; the statement is skipped
    if (r.Sort != erString) {
      env_.Msg.Error(ecSyntax);
      return;
    }
    const bool writable = DefineSMCLabel(s.SegPC) || DataWritable();
    const std::string& t = r.Str;
    const size_t n = t.size();
    size_t i = 0;
    // Skipping blanks here lets a pair be split, so "1 2" is 0x12. Pairs never span operands: n
    // and i belong to one string, and a character left alone at its end is an error.
    auto next = [&](char& c) {
      while (i < n && t[i] == ' ') ++i;
      if (i >= n) return false;
      c = t[i++];
      return true;
    };
    char a, b;
    while (next(a)) {
      int value;
      const int hi = HexDigit(a);
      if (!next(b)) {
        value = -1;
      } else if (hi >= 0 && HexDigit(b) >= 0) {
        value = hi * 16 + HexDigit(b);
      } else if (a == '.' && b == '.') {
        value = trans;
      } else if ((a == 'x' || a == 'X' || a == 'z' || a == 'Z') && b == a) {
        value = 0;
      } else {
        value = -1;
      }
      if (value < 0) {
        env_.Msg.Error(ecSyntax);
        return;
      }
      m.EmitByte(static_cast<uint8_t>(value), false, false, writable);
      planted = true;
    }
    if (!env_.Lexer.IsComma()) break;
    env_.Lexer.Take();
  }
  // Reached with nothing planted when every operand was empty or blank.
  if (!planted) env_.Msg.Error(ecSyntax);
}

void TDataDirectives::Bitmap() {
  TMachine& m = env_.Machine;
  TLexer& L = env_.Lexer;
  m.CheckDataFlow();
  text_.clear();
  for (L.Peek(); L.Item != I_EOL && L.Item != I_Null; L.Peek()) {
    text_ += L.ITxt;
    L.Take();
  }
  const bool writable = DataWritable();
  const size_t groups = text_.size() / 8;
  for (size_t g = 0; g < groups; ++g) {
    uint8_t v = 0;
    for (size_t k = 0; k < 8; ++k) {
      const char c = text_[g * 8 + k];
      // Shifting left puts the first character of a group in bit 7: "X--X----" gives 0x90.
      v = static_cast<uint8_t>((v << 1) | (c == '-' || c == '.' || c == '_' ? 0 : 1));
    }
    m.EmitByte(v, false, false, writable);
  }
  // Whole groups are emitted before this test, so 12 characters give one byte and then the error.
  if (groups == 0 || text_.size() % 8 != 0) env_.Msg.Error(ecSyntax);
}

}  // namespace tevo
