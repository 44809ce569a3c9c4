// Builds and saves the symbol file of EXPORT_SYM.
#include "output/symbols/SymbolExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "asm/image/Segment.h"
#include "driver/Sources.h"
#include "output/WriterEnv.h"
#include "symbols/SymbolTable.h"
#include "output/symbols/SymbolExportFile.h"

namespace tevo {

namespace {

bool HasDot(const std::string& name) { return name.find('.') != std::string::npos; }
// Searching backwards from position 0 can match only at the start, so this is a case-sensitive
// prefix test that never scans the rest of the name.
bool IsTevoAP(const std::string& name) { return name.rfind("TevoAP_", 0) == 0; }

// The description of a saved lexer position: its item, its valid flag and
// the rest of its line from its column.
std::string DescribeSavedPosition(const TLexPos& pos) {
  std::string s;
  switch (pos.Item) {
    case I_Null: s = "Null"; break;
    case I_EOL: s = "EOL"; break;
    case I_TokenN: s = "Token {" + pos.ITxt + "}"; break;
    case I_Ident: s = "Ident {" + pos.ITxt + "}"; break;
    case I_Char: s = "Char {" + pos.ITxt + "}"; break;
    case I_Integer: s = "Integer {" + pos.ITxt + "}"; break;
    case I_String: s = "String \"" + pos.ITxt + "\""; break;
    case I_Unknown: s = "Unknown {" + pos.ITxt + "}"; break;
    default: s = "WTF ?"; break;
  }
  s += pos.SValid ? " true " : " false ";
  // LPos counts columns from 1, so column 5 starts at index 4. Zero or a negative column shows the
  // whole line, and a column past the end leaves the brackets empty.
  const size_t from = pos.LPos >= 1 ? static_cast<size_t>(pos.LPos) - 1 : 0;
  s += '[';
  const std::string_view line = pos.LineText();
  if (from < line.size()) s.append(line.substr(from));
  s += ']';
  return s;
}

// Shared state of one build.
class TSymbolLineBuilder {
 public:
  TSymbolLineBuilder(const TWriterEnv& env, uint32_t w) : env_(env), w_(w) {
    // The fallback is the largest int32_t, which in practice leaves names uncut.
    maxLen_ = env.SymbolValue("TevoMaxSymbolExportLength", std::numeric_limits<int32_t>::max());
  }

  // The address list takes precedence over the comma list, and either one replaces the per-symbol
  // descriptions entirely. The lines are moved out at the end, so a builder serves for one call.
  std::vector<std::string> Build() {
    if (w_ == 0) return {};
    if (Has(seAddressList))
      AddressList();
    else if (Has(seCommaList))
      CommaList();
    else
      for (const TRec* p = env_.FirstSymbol(); p; p = p->AllSymbolsNext) Describe(*p);
    // Sorting must come before the removal of repeats, which compares a line only with the last
    // one kept. Without seSorted, two lines of one address separated by another address both stay.
    if (Has(seSorted)) SortLines();
    if (Has(seAddressList)) RemoveRepeatedAddresses();
    // Appended last so that sorting cannot scatter its heading and entries among the symbol lines.
    if (Has(seUnreferenced)) UnreferencedSection();
    return std::move(lines_);
  }

 private:
  bool Has(uint32_t bit) const { return (w_ & bit) != 0; }
  std::string Field(const TRec& r) const { return SymbolNameField(r.Name, maxLen_); }
  // Only internal symbols are ever hidden: one needs a reference or seUnrefPredefined to appear.
  bool Visible(const TRec& r) const { return Has(seUnrefPredefined) || !r.bInternal || r.RefCount != 0; }
  bool PrefixAllowed(const TRec& r) const { return Has(seTevoAP) || !IsTevoAP(r.Name); }

  void AddressList() {
    for (const TRec* p = env_.FirstSymbol(); p; p = p->AllSymbolsNext) {
      if (p->bInternal || HasDot(p->Name)) continue;
      if (p->Mode != T_Addr && p->Mode != T_VarVal && p->Mode != T_FixedVal) continue;
      // A negative value would print as a 32-bit pattern, -1 as FFFFFFFF, so it gets no address
      // line. CommaList has no such test and does write it that way.
      if (p->Val.Int < 0) continue;
      std::string s = "L";
      s += HexText(static_cast<uint32_t>(p->Val.Int), 4);
      s += ' ';
      s += p->Name;
      lines_.push_back(std::move(s));
    }
  }

  void CommaList() {
    for (const TRec* p = env_.FirstSymbol(); p; p = p->AllSymbolsNext) {
      if (p->bInternal || HasDot(p->Name) || p->Mode != T_VarVal) continue;
      lines_.push_back(p->Name + "," + HexText(static_cast<uint32_t>(p->Val.Int), 8));
    }
  }

  // The low two bits of the style choose the notation and bit 16 puts the value before the name.
  // For 32768, style 0 ends in "EQU $8000", style 0x10000 begins with "8000 " and style 0x10003
  // with "32768 ". Decimal is signed, while hexadecimal shows the two's complement bits.
  std::string ValueLine(const TRec& r, int32_t v) const {
    const std::string field = Field(r);
    const std::string hex = HexText(static_cast<uint32_t>(v), Has(seWideHex) ? 8 : 4);
    const std::string dec = std::to_string(v);
    switch (w_ & seValueStyle) {
      case 0x00000: return field + "EQU $" + hex;
      case 0x00001: return field + "$" + hex;
      case 0x00002: return field + "EQU " + dec;
      case 0x00003: return field + dec;
      case 0x10000: return hex + " " + field;
      case 0x10001: return "$" + hex + " " + field;
      // The "L" suffix marks values wider than four digits: 0x8000 stays "0x8000", while 0x12345
      // becomes "0x12345L". With seWideHex every value carries it.
      case 0x10002: return "0x" + hex + (Has(seWideHex) || hex.size() > 4 ? "L" : "") + " " + field;
      default: return dec + " " + field;
    }
  }

  // The first rule whose kind test matches decides; its option and
  // visibility tests only say whether it writes a line.
  void Describe(const TRec& r) {
    const bool vis = Visible(r);
    if (r.Mode == T_Segment) {
      // Being referenced does not reveal an internal segment, unlike the other kinds, so Visible
      // is not used here.
      if (Has(seSegments) && (Has(seUnrefPredefined) || !r.bInternal)) lines_.push_back(SegmentLine(r));
    } else if (r.Mode == T_Addr && HasDot(r.Name)) {
      if (Has(seLocalLabels) && vis && PrefixAllowed(r)) lines_.push_back(ValueLine(r, r.Val.Int));
    } else if (r.Mode == T_Addr) {
      // The seTevoAP filter is not applied to global labels; it affects only names with a dot and
      // integer values.
      if (Has(seGlobalLabels) && vis) lines_.push_back(ValueLine(r, r.Val.Int));
    } else if (r.Val.Sort == erInteger && r.Mode != T_Macro && r.Mode != T_Function) {
      // A user function holds the integer 0 but is described by its own rule below.
      if (Has(seIntegers) && vis && PrefixAllowed(r)) lines_.push_back(ValueLine(r, r.Val.Int));
    } else if (r.Val.Sort == erFloat) {
      // Floats and strings use the "EQU" form whatever value style is chosen.
      if (Has(seFloats) && vis) lines_.push_back(Field(r) + "EQU " + ShortestFloatText(r.Val.Float));
    } else if (r.Val.Sort == erString) {
      if (Has(seStrings) && vis) lines_.push_back(Field(r) + "EQU \"" + r.Val.Str + "\"");
    } else if (r.Mode == T_VarVal) {
      if (Has(seOtherVariables) && vis) lines_.push_back(ValueLine(r, r.Val.Int));
    } else if (r.Mode == T_Macro) {
      if (Has(seMacros) && vis) lines_.push_back(Field(r) + "MACRO (" + ParamList(r, "[]") + ")");
    } else if (r.Mode == T_Alias) {
      if (Has(seMacros) && vis)
        lines_.push_back(Field(r) + "is an ALIAS. it points at this: " + DescribeSavedPosition(r.StartLex.Get()));
    } else if (r.Mode == T_Function) {
      if (Has(seMacros) && vis) lines_.push_back(Field(r) + "FUNCTION (" + ParamList(r, "") + ")");
    } else {
      // Reached by symbols that no rule above claims, such as a fixed value of undefined sort. No
      // option suppresses this line, and it ends with the option word itself in hexadecimal.
      lines_.push_back(Field(r) + "unknown symbol " + HexText(static_cast<uint32_t>(r.Val.Int) & 0xFFFF, 4) + "[" +
                       SymbolKindText(r) + ":" + HexText(w_, 4) + "]");
    }
  }

  // The symbol's integer value selects the segment. The estimated size is the distance from base
  // to final PC: base 8000h and PC 8123h give $000123.
  std::string SegmentLine(const TRec& r) const {
    const TSegment& s = env_.Segment(r.Val.Int);
    const uint32_t pc = static_cast<uint32_t>(s.SegPC);
    return Field(r) + "EQU $" + HexText(s.SegBase, 6) + "; Length = $" + HexText(s.SegSize, 6) +
           ", Final PC = $" + HexText(pc, 6) + ", Est. size = $" + HexText(pc - s.SegBase, 6);
  }

  // The suffix follows each name, so parameters a and b give "a[],b[]" for a macro and "a,b" for a
  // function.
  static std::string ParamList(const TRec& r, const char* suffix) {
    std::string s;
    for (TpMacroParam p = r.pMacroParams; p; p = p->pNext) {
      if (p != r.pMacroParams) s += ",";
      s += p->Name + suffix;
    }
    return s;
  }

  // Compares whole lines with only ASCII letters folded, and lines equal apart from case keep
  // creation order. The order is textual even for value-first styles: decimal 10 sorts before 9.
  void SortLines() {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    std::stable_sort(lines_.begin(), lines_.end(), [&](const std::string& a, const std::string& b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
        return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
      });
    });
  }

  // One line per address: a line whose address equals that of the line kept
  // before it goes. The address is the text before the first space, so that
  // addresses of five or more digits are told apart.
  void RemoveRepeatedAddresses() {
    auto key = [](const std::string& l) { return l.substr(0, l.find(' ')); };
    std::vector<std::string> kept;
    kept.reserve(lines_.size());
    // The first line of a run wins: after sorting, "L8000 main" stays and "L8000 start" goes.
    for (auto& l : lines_)
      if (kept.empty() || key(kept.back()) != key(l)) kept.push_back(std::move(l));
    lines_ = std::move(kept);
  }

  void UnreferencedSection() {
    lines_.push_back("");
    lines_.push_back("Unreferenced labels");
    lines_.push_back("");
    for (const TRec* p = env_.FirstSymbol(); p; p = p->AllSymbolsNext) {
      if (p->RefCount != 0 || p->Line == 0) continue;
      const std::string& file =
          p->SourceID >= 0 && p->SourceID < kFileTableSize ? env_.Source(p->SourceID).ShortName : empty_;
      char buf[32];
      std::snprintf(buf, sizeof buf, ":%5d :", static_cast<int>(p->Line));
      std::string s = "\"" + file + "\"" + buf;
      if (s.size() < 31) s.append(31 - s.size(), ' ');
      lines_.push_back(s + " " + p->Name);
    }
  }

  const TWriterEnv& env_;
  const uint32_t w_;
  int32_t maxLen_;
  std::vector<std::string> lines_;
  const std::string empty_;
};

}  // namespace

std::string SymbolNameField(const std::string& name, int32_t maxLen) {
  // Raising the limit to 1 before the cast keeps a negative one from turning into a huge unsigned
  // length.
  const size_t cut = static_cast<size_t>(maxLen < 1 ? 1 : maxLen);
  std::string s = name.size() > cut ? name.substr(0, cut) : name;
  s += ' ';
  // "start" gets 27 spaces in all, while a 40-character name is followed by just one.
  if (s.size() < 32) s.append(32 - s.size(), ' ');
  return s;
}

std::string SymbolKindText(const TRec& rec) {
  auto sortText = [&] {
    switch (rec.Val.Sort) {
      case erInteger: return "int";
      case erString: return "str";
      case erFloat: return "float";
      default: return "undef";
    }
  };
  switch (rec.Mode) {
    case T_Undef: return "Undef";
    case T_Addr: return "Addr";
    case T_VarVal: return std::string("var ") + sortText();
    case T_FixedVal: return std::string("const ") + sortText();
    case T_Macro: return "Macro";
    case T_Alias: return "Alias";
    case T_Function: return "Function";
    case T_Segment: return "Segment";
  }
  return "";
}

// Tries one more significant digit each round until the text reads back equal: 0.25 fails as "0.2"
// and stops at "0.25". Infinity and NaN stop at once, since NaN never equals itself.
std::string ShortestFloatText(long double value) {
  char buf[64];
  for (int digits = 1; digits <= 21; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*Lg", digits, value);
    if (!std::isfinite(value) || std::strtold(buf, nullptr) == value) break;
  }
  return buf;
}

std::vector<std::string> BuildSymbolLines(const TWriterEnv& env, uint32_t options) {
  return TSymbolLineBuilder(env, options).Build();
}

void WriteSymbolFile(const TWriterEnv& env, const std::string& fileName, uint32_t options) {
  const std::string bytes = JoinTextLines(BuildSymbolLines(env, options));
  if (!fileName.empty()) SaveTextFile(env, fileName, bytes);
}

}  // namespace tevo
