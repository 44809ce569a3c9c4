// The conversion of a whole program: the files it reaches, the names it
// defines (renamed where tevo reserves them), and every statement written
// again in tevo's dialect. Three steps: gather the files and the macro
// names; collect every defined name and choose the new names; write.
#include "convert/Convert.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "lexer/Tokens.h"
#include "platform/Paths.h"

namespace tevo::convert {

namespace {

namespace fs = std::filesystem;

struct TFile {
  std::string Path;     // as found, absolute
  std::string OutName;  // relative to the output folder, "/" between folders
  bool Binary = false;
  std::vector<std::string> Lines;
};

// One line taken apart: label, operation, operands.
struct TStmt {
  std::vector<TTok> T;  // the items without the comment
  std::string Comment;  // the comment, "" when none
  int Label = -1;       // index of the label item
  bool Colon = false;
  int Op = -1;          // index of the mnemonic, directive or macro name
  std::string OpU;      // the operation in capitals
};

const std::set<std::string>& Mnemonics() {
  static const std::set<std::string> k = {
      "ADC", "ADD", "AND", "BIT", "CALL", "CCF", "CP", "CPD", "CPDR", "CPI", "CPIR", "CPL", "DAA", "DEC",
      "DI", "DJNZ", "EI", "EX", "EXX", "HALT", "IM", "IN", "INC", "IND", "INDR", "INI", "INIR", "JP", "JR",
      "LD", "LDD", "LDDR", "LDI", "LDIR", "NEG", "NOP", "OR", "OTDR", "OTIR", "OUT", "OUTD", "OUTI", "POP",
      "PUSH", "RES", "RET", "RETI", "RETN", "RL", "RLA", "RLC", "RLCA", "RLD", "RR", "RRA", "RRC", "RRCA",
      "RRD", "RST", "SBC", "SCF", "SET", "SLA", "SLL", "SLI", "SRA", "SRL", "SUB", "XOR"};
  return k;
}

// The directives of each dialect, by the name this converter handles them under.
std::string Directive(TDialect d, const std::string& u) {
  static const std::map<std::string, std::string> kPasmo = {
      {"ORG", "ORG"}, {"EQU", "EQU"}, {"DEFL", "DEFL"}, {"DB", "DB"}, {"DEFB", "DB"}, {"DEFM", "DB"},
      {"DW", "DW"}, {"DEFW", "DW"}, {"DS", "DS"}, {"DEFS", "DS"}, {"INCLUDE", "INCLUDE"},
      {"INCBIN", "INCBIN"}, {"MACRO", "MACRO"}, {"ENDM", "ENDM"}, {"REPT", "REPT"}, {"IF", "IF"},
      {"ELSE", "ELSE"}, {"ENDIF", "ENDIF"}, {"END", "END"}, {"LOCAL", "LOCAL"}, {"PROC", "PROC"},
      {"ENDP", "ENDP"}, {"PUBLIC", "DROP"}, {"IRP", "REFUSE"}, {"EXITM", "REFUSE"}, {".SHIFT", "REFUSE"},
      {".ERROR", "REFUSE"}, {".WARNING", "REFUSE"}, {"IF1", "REFUSE"}, {"IF2", "REFUSE"},
      {"IFDEF", "REFUSE"}, {"IFNDEF", "REFUSE"}, {".PHASE", "REFUSE"}, {".DEPHASE", "REFUSE"},
      {".Z80", "DROP"}, {".8080", "REFUSE"}};
  static const std::map<std::string, std::string> kZ80asm = {
      {"ORG", "ORG"}, {"EQU", "EQU"}, {"DB", "DB"}, {"DEFB", "DB"}, {"DEFM", "DB"}, {"DM", "DB"},
      {"DW", "DW"}, {"DEFW", "DW"}, {"DS", "DS"}, {"DEFS", "DS"}, {"INCLUDE", "INCLUDE"},
      {"INCBIN", "INCBIN"}, {"MACRO", "MACRO"}, {"ENDM", "ENDM"}, {"IF", "IF"}, {"ELSE", "ELSE"},
      {"ENDIF", "ENDIF"}, {"END", "END"}, {"SEEK", "REFUSE"}};
  static const std::map<std::string, std::string> kGas = {
      {".ORG", "ORG"}, {".DB", "DB"}, {".BYTE", "DB"}, {".DEFB", "DB"}, {".ASCII", "DB"},
      {".ASCIZ", "ASCIZ"}, {".STRING", "ASCIZ"}, {".DW", "DW"}, {".WORD", "DW"}, {".DEFW", "DW"},
      {".SHORT", "DW"}, {".2BYTE", "DW"}, {".DS", "DS"}, {".SPACE", "DS"}, {".SKIP", "DS"},
      {".DEFS", "DS"}, {".EQU", "EQUDIR"}, {".EQUIV", "EQUDIR"}, {".SET", "SETDIR"},
      {".INCLUDE", "INCLUDE"}, {".INCBIN", "INCBIN"}, {".MACRO", "MACRO"}, {".ENDM", "ENDM"},
      {".REPT", "REPT"}, {".ENDR", "ENDM"}, {".IF", "IF"}, {".ELSE", "ELSE"}, {".ENDIF", "ENDIF"},
      {".END", "END"}, {".GLOBAL", "DROP"}, {".GLOBL", "DROP"}, {".TEXT", "DROP"}, {".FILE", "DROP"},
      {".IDENT", "DROP"}, {".Z80", "DROP"}};
  const auto& m = d == TDialect::Pasmo ? kPasmo : d == TDialect::Z80asm ? kZ80asm : kGas;
  const auto it = m.find(u);
  if (it != m.end()) return it->second;
  if (d == TDialect::Gas && !u.empty() && u[0] == '.') return "REFUSE";
  return "";
}

const char* DialectName(TDialect d) {
  return d == TDialect::Pasmo ? "pasmo" : d == TDialect::Z80asm ? "z80asm" : "GNU as";
}

// Names tevo gives a meaning of its own besides the keywords.
bool TevoReservedName(const std::string& n) {
  static const std::set<std::string> k = {"true", "TRUE", "false", "FALSE", "mexit", "pexit"};
  return k.count(n) || n.rfind("zo", 0) == 0 || n.rfind("Tevo", 0) == 0 || n.rfind("tevo", 0) == 0 ||
         n.rfind("TEVO", 0) == 0;
}

bool PlainName(const std::string& n) {
  if (n.empty() || !(std::isalpha(static_cast<unsigned char>(n[0])) || n[0] == '_')) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

struct TMacro {
  std::vector<std::string> Params;
  bool DifferingOps = false;  // its body uses an operator tevo ranks otherwise
};

struct TBlock {
  enum Kind { Macro, Rept, Proc, Refused } K;
  std::string Name;
};

class TConverter {
 public:
  explicit TConverter(const TConvertOptions& o) : o_(o) { keywords_.Build(); }

  int Run(std::ostream& out, std::ostream& err) {
    if (!Gather(err)) return 1;
    Collect();
    ChooseNames();
    for (size_t f = 0; f < files_.size(); ++f)
      if (!files_[f].Binary) Emit(f);
    if (!Write(err)) return 1;
    Report(out);
    return refusals_.empty() ? 0 : 1;
  }

 private:
  // ---- files -------------------------------------------------------------

  std::string MainFolder() const { return fs::path(files_[0].Path).parent_path().string(); }

  // Where the other assembler finds a file: relative to the folder it runs
  // in, then in the include folders; GNU as also looks next to the file that
  // names it.
  std::string Resolve(const std::string& name, const TFile& from) const {
    std::vector<std::string> places = {o_.WorkDir};
    for (const auto& dir : o_.IncludeDirs) places.push_back(platform::ResolveAgainst(o_.WorkDir, dir));
    if (o_.From == TDialect::Gas) places.push_back(fs::path(from.Path).parent_path().string());
    if (o_.From == TDialect::Z80asm) places.push_back("/usr/share/z80asm");
    for (const auto& p : places) {
      const std::string full = platform::ResolveAgainst(p, name);
      if (platform::FileReadable(full)) return fs::path(full).lexically_normal().string();
    }
    return "";
  }

  // The file's place in the output folder: its path from the main file's
  // folder, with every ".." step written as "_up".
  std::string OutNameOf(const std::string& path) const {
    fs::path rel = fs::path(path).lexically_relative(MainFolder());
    if (rel.empty()) rel = fs::path(path).relative_path();
    std::string out;
    for (const auto& part : rel) {
      if (!out.empty()) out += "/";
      out += part == ".." ? "_up" : part.string();
    }
    return out;
  }

  int AddFile(const std::string& path, bool binary) {
    for (size_t i = 0; i < files_.size(); ++i)
      if (files_[i].Path == path) return static_cast<int>(i);
    TFile f;
    f.Path = path;
    f.Binary = binary;
    f.OutName = files_.empty() ? fs::path(path).filename().string() : OutNameOf(path);
    files_.push_back(std::move(f));
    return static_cast<int>(files_.size() - 1);
  }

  static bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    std::string line;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\r' || s[i] == '\n') {
        lines.push_back(line);
        line.clear();
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      } else {
        line += s[i];
      }
    }
    if (!line.empty()) lines.push_back(line);
    return true;
  }

  // The file named by INCLUDE or INCBIN: true when the line is one.
  bool FileDirective(const std::string& line, bool& binary, std::string& name, size_t& opCol, size_t& opEnd) const {
    std::vector<TTok> t;
    std::string why;
    // Only the items up to the directive matter here; the name may be bare.
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::string head = line.substr(i);
    size_t cut = head.find_first_of(" \t");
    std::string w1 = Upper(head.substr(0, cut));
    std::string rest = cut == std::string::npos ? "" : head.substr(cut);
    size_t col = i;
    auto isFileOp = [this](const std::string& w, bool& bin) {
      const std::string dname = Directive(o_.From, w);
      bin = dname == "INCBIN";
      return dname == "INCLUDE" || dname == "INCBIN";
    };
    if (!isFileOp(w1, binary)) {
      // A label first.
      size_t j = 0;
      while (j < rest.size() && (rest[j] == ' ' || rest[j] == '\t')) ++j;
      col = i + cut + j;
      rest = rest.substr(j);
      cut = rest.find_first_of(" \t");
      w1 = Upper(rest.substr(0, cut));
      if (!isFileOp(w1, binary)) return false;
      rest = cut == std::string::npos ? "" : rest.substr(cut);
    }
    opCol = col;
    opEnd = col + w1.size();
    size_t j = 0;
    while (j < rest.size() && (rest[j] == ' ' || rest[j] == '\t')) ++j;
    rest = rest.substr(j);
    if (rest.empty()) return false;
    const char q = rest[0];
    const bool anyQuote = o_.From == TDialect::Z80asm;  // z80asm takes any character as the quote
    if (q == '"' || q == '\'' || (anyQuote && q != ';')) {
      const size_t close = rest.find(q, 1);
      if (close == std::string::npos) return false;
      name = rest.substr(1, close - 1);
    } else {
      name = rest.substr(0, rest.find_first_of(" \t;"));
    }
    return !name.empty();
  }

  bool Gather(std::ostream& err) {
    const std::string main = platform::ResolveAgainst(o_.WorkDir, o_.Main);
    if (!platform::FileReadable(main)) {
      err << "tevo-convert: cannot read \"" << o_.Main << "\"\n";
      return false;
    }
    AddFile(fs::path(main).lexically_normal().string(), false);
    for (size_t f = 0; f < files_.size(); ++f) {
      if (files_[f].Binary) continue;
      if (!ReadLines(files_[f].Path, files_[f].Lines)) {
        err << "tevo-convert: cannot read \"" << files_[f].Path << "\"\n";
        return false;
      }
      for (size_t n = 0; n < files_[f].Lines.size(); ++n) {
        const std::string& line = files_[f].Lines[n];
        bool binary;
        std::string name;
        size_t a, b;
        if (FileDirective(line, binary, name, a, b)) {
          const std::string path = Resolve(name, files_[f]);
          if (path.empty()) {
            Refuse(f, n, "the file \"" + name + "\" is not found");
            continue;
          }
          fileOf_[{f, n}] = AddFile(path, binary);
        }
      }
    }
    return true;
  }

  // ---- statements --------------------------------------------------------

  bool IsOpWord(const TTok& t) const {
    if (t.Kind != TTokKind::Ident) return false;
    const std::string u = Upper(t.Src);
    return Mnemonics().count(u) || !Directive(o_.From, u).empty();
  }
  bool IsMacroName(const TTok& t) const { return t.Kind == TTokKind::Ident && macros_.count(t.Bytes); }

  bool Split(const std::string& line, TStmt& s, std::string& why) const {
    std::vector<TTok> all;
    if (!Tokenize(o_.From, line, all, why)) return false;
    for (auto& t : all) {
      if (t.Kind == TTokKind::Comment) {
        size_t b = t.Col;
        while (b > 0 && (line[b - 1] == ' ' || line[b - 1] == '\t')) --b;
        s.Comment = line.substr(b);
        if (o_.From == TDialect::Gas && t.Src[0] != ';') s.Comment = line.substr(b, t.Col - b) + ";" + t.Src;
      } else {
        s.T.push_back(t);
      }
    }
    const auto& T = s.T;
    if (T.empty()) return true;
    size_t i = 0;
    if (T[0].Kind == TTokKind::Ident && T.size() > 1 && T[1].Src == ":" && !IsOpWord(T[0])) {
      s.Label = 0, s.Colon = true, i = 2;
    } else if (T[0].Kind == TTokKind::Ident && !IsOpWord(T[0]) && !IsMacroName(T[0])) {
      s.Label = 0, i = 1;
    } else if (T[0].Kind == TTokKind::Ident && IsMacroName(T[0]) && T.size() > 1 && Is(T[1], "MACRO")) {
      s.Label = 0, i = 1;  // a second definition of the same macro
    }
    if (i < T.size()) {
      if (T[i].Kind == TTokKind::Ident) {
        s.Op = static_cast<int>(i);
        s.OpU = Upper(T[i].Src);
      } else if (T[i].Src == "=") {
        s.Op = static_cast<int>(i);
        s.OpU = "=";
      } else {
        why = "cannot read \"" + T[i].Src + "\" where a statement starts";
        return false;
      }
    }
    return true;
  }

  // Operand ranges [begin, end) of the items after `from`, split at commas outside parentheses.
  static std::vector<std::pair<size_t, size_t>> Operands(const std::vector<TTok>& T, size_t from) {
    std::vector<std::pair<size_t, size_t>> out;
    if (from >= T.size()) return out;
    int depth = 0;
    size_t b = from;
    for (size_t i = from; i < T.size(); ++i) {
      if (T[i].Kind != TTokKind::Op) continue;
      if (T[i].Src == "(" || T[i].Src == "[") ++depth;
      if (T[i].Src == ")" || T[i].Src == "]") --depth;
      if (T[i].Src == "," && depth == 0) out.push_back({b, i}), b = i + 1;
    }
    out.push_back({b, T.size()});
    return out;
  }

  // ---- names -------------------------------------------------------------

  // z80asm's names that start with "." belong to their macro (and to their
  // file and the files it includes, which tevo gives one scope: two files
  // that both define such a name then meet tevo's "Label Redefined").
  std::string ScopeKey(const std::string& name) const {
    if (o_.From == TDialect::Z80asm && !name.empty() && name[0] == '.' && !inMacro_.empty())
      return "m" + inMacro_ + "|" + name;
    return name;
  }

  void Define(const std::string& name) {
    if (!inMacro_.empty()) {
      const auto& ps = macros_[inMacro_].Params;
      for (const auto& p : ps)
        if (p == name) return;
    }
    defined_.insert(ScopeKey(name));
  }

  // Every macro first (calls need their names), then every defined name.
  void Collect() {
    for (file_ = 0; file_ < files_.size(); ++file_) {
      for (const auto& line : files_[file_].Lines) {
        std::vector<TTok> t;
        std::string why;
        if (!Tokenize(o_.From, line, t, why)) continue;
        for (const auto& k : t)
          if (k.Kind == TTokKind::Ident) used_.insert(k.Bytes);
        size_t i = 0;
        if (t.size() > 1 && t[1].Src == ":") i = 2;
        std::string name;
        std::vector<std::string> params;
        size_t p = 0;
        if (i == 0 && t.size() > 1 && t[0].Kind == TTokKind::Ident && Is(t[1], "MACRO") &&
            o_.From != TDialect::Gas) {
          name = t[0].Bytes, p = 2;
        } else if (i < t.size() && Directive(o_.From, Upper(t[i].Src)) == "MACRO" && (i + 1 < t.size())) {
          if (i == 2) name = t[0].Bytes, p = 3;  // z80asm: name: macro a, b
          else name = t[i + 1].Bytes, p = i + 2;
          if (p < t.size() && t[p].Src == ",") ++p;
        }
        if (name.empty()) continue;
        for (; p < t.size(); ++p)
          if (t[p].Kind == TTokKind::Ident) params.push_back(t[p].Bytes);
        macros_[name].Params = params;
      }
    }
    for (file_ = 0; file_ < files_.size(); ++file_) {
      inMacro_.clear();
      std::vector<std::string> blocks;
      for (const auto& line : files_[file_].Lines) {
        TStmt s;
        std::string why;
        if (!Split(line, s, why)) continue;
        const std::string d = s.Op >= 0 ? Directive(o_.From, s.OpU) : "";
        if (d == "MACRO") {
          std::string name = s.Label >= 0 && (s.Op == 1 || s.Op == 2) ? s.T[0].Bytes
                                                                       : (static_cast<size_t>(s.Op) + 1 < s.T.size()
                                                                              ? s.T[s.Op + 1].Bytes
                                                                              : "");
          defined_.insert(name);
          blocks.push_back("M");
          inMacro_ = name;
          continue;
        }
        if (d == "REPT") blocks.push_back("R");
        if (d == "ENDM" && !blocks.empty()) {
          if (blocks.back() == "M") inMacro_.clear();
          blocks.pop_back();
        }
        if (!inMacro_.empty()) {
          // Operators tevo ranks otherwise than the other assembler.
          for (size_t k = 0; k < s.T.size(); ++k) {
            const std::string u = Upper(s.T[k].Src);
            static const std::set<std::string> kDiffer = {"&", "|", "^", "<<", ">>", "AND", "OR", "XOR", "SHL",
                                                          "SHR", "=", "==", "!=", "<>", "<", ">", "<=", ">=",
                                                          "EQ", "NE", "LT", "LE", "GT", "GE", "&&", "||"};
            if (s.T[k].Kind == TTokKind::Op || s.T[k].Kind == TTokKind::Ident)
              if (kDiffer.count(u) && k > static_cast<size_t>(s.Op)) macros_[inMacro_].DifferingOps = true;
          }
        }
        if (s.Label >= 0) {
          Define(s.T[s.Label].Bytes);
          if (d != "EQU" && d != "DEFL" && s.OpU != "=" && inMacro_.empty() && d != "REPT")
            addresses_.insert(ScopeKey(s.T[s.Label].Bytes));
        }
        if ((d == "EQUDIR" || d == "SETDIR") && static_cast<size_t>(s.Op) + 1 < s.T.size())
          Define(s.T[s.Op + 1].Bytes);
      }
    }
    for (const auto& [name, value] : o_.Defines) defined_.insert(name);
    for (const auto& [name, m] : macros_)
      for (const auto& p : m.Params) params_.insert(p);
  }

  bool IsKeyword(const std::string& n) const { return keywords_.Find(n, kMaskAssembler) != nullptr; }

  std::string FreshName(std::string base) {
    for (char& c : base)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) c = '_';
    if (base.empty() || std::isdigit(static_cast<unsigned char>(base[0]))) base = "_" + base;
    while (IsKeyword(base) || TevoReservedName(base) || used_.count(base) || taken_.count(base)) base += "_";
    taken_.insert(base);
    return base;
  }

  void ChooseNames() {
    for (const auto& key : defined_) {
      const size_t bar = key.find('|');
      const std::string name = bar == std::string::npos ? key : key.substr(bar + 1);
      const bool dotted = name.find_first_of(".?@") != std::string::npos;
      if (IsKeyword(name) || TevoReservedName(name)) {
        renames_[key] = FreshName(name);
        keywordRenames_.push_back(name + " -> " + renames_[key]);
      } else if (dotted || !PlainName(name)) {
        renames_[key] = FreshName(name[0] == '.' ? name.substr(1) : name);
        ++changes_["dotted and other names tevo reads otherwise, renamed"];
      }
    }
    for (const auto& p : params_) {
      if (IsKeyword(p) || TevoReservedName(p) || !PlainName(p)) {
        paramRenames_[p] = FreshName(p);
        keywordRenames_.push_back(p + " -> " + paramRenames_[p] + " (a macro parameter)");
      }
    }
  }

  std::string NameFor(const std::string& name) const {
    if (!inMacro_.empty()) {
      const auto m = macros_.find(inMacro_);
      if (m != macros_.end())
        for (const auto& p : m->second.Params)
          if (p == name) {
            const auto r = paramRenames_.find(p);
            return r == paramRenames_.end() ? p : r->second;
          }
    }
    const auto it = renames_.find(ScopeKey(name));
    return it == renames_.end() ? name : it->second;
  }

  // ---- writing -----------------------------------------------------------

  void Refuse(size_t f, size_t n, const std::string& what) {
    refusals_.push_back(files_[f].OutName + ":" + std::to_string(n + 1) + ": cannot convert: " + what);
  }

  TExprEnv Env(bool data = false, bool condition = false) const {
    TExprEnv e;
    e.Dialect = o_.From;
    e.Name = [this](const std::string& n) { return NameFor(n); };
    e.IsAddress = [this](const std::string& n) { return addresses_.count(ScopeKey(n)) > 0; };
    e.Note = [this](const char* kind) { Count(kind); };
    e.DataItem = data;
    e.Condition = condition;
    return e;
  }

  bool Expr(const TStmt& s, std::pair<size_t, size_t> r, const TExprEnv& env, std::string& out, std::string& why) {
    if (r.first >= r.second) {
      why = "an empty operand";
      return false;
    }
    return ConvertExpression(s.T, r.first, r.second, env, out, why);
  }

  // The operands as tevo items, joined by commas; data texts as texts.
  // `width`: the bytes of each item of a data list (0 elsewhere).
  bool ExprList(const TStmt& s, size_t from, bool data, std::string& out, std::string& why, int width = 0) {
    out.clear();
    int offset = 0;  // of the item in the statement's bytes
    for (const auto& r : Operands(s.T, from)) {
      std::string one;
      if (data && r.second == r.first + 1 && s.T[r.first].Kind == TTokKind::Text && s.T[r.first].Bytes.size() != 1) {
        const TTok& t = s.T[r.first];
        offset += static_cast<int>(t.Bytes.size());
        if (t.Bytes.empty()) continue;  // an empty text gives no bytes
        one = TevoTextItems(t.Bytes);
        if (t.Quote == '\'' && t.Bytes.size() > 1) Count("'..' texts in data written in double quotes");
      } else {
        TExprEnv env = Env(data);
        if (o_.From == TDialect::Gas) env.DollarOffset = offset;
        if (!Expr(s, r, env, one, why)) return false;
        offset += width;
      }
      if (!out.empty()) out += ", ";
      out += one;
    }
    return true;
  }

  // The blanks between two columns of the line, or one blank.
  static std::string Gap(const std::string& line, size_t from, size_t to) {
    if (from < to && to <= line.size()) {
      const std::string g = line.substr(from, to - from);
      if (g.find_first_not_of(" \t") == std::string::npos) return g;
    }
    return " ";
  }

  void Count(const std::string& kind, int n = 1) const { changes_[kind] += n; }

  // Renders the statement with the new operation and operand text.
  std::string Compose(const std::string& line, const TStmt& s, const std::string& label, const std::string& op,
                      const std::string& operands) const {
    std::string out;
    const size_t first = s.T.empty() ? 0 : s.T[0].Col;
    out += line.substr(0, first);
    size_t at = first;
    if (!label.empty()) {
      out += label;
      const TTok& lt = s.T[s.Label];
      at = lt.Col + lt.Src.size() + (s.Colon ? 1 : 0);
    }
    if (!op.empty()) {
      const size_t opCol = s.Op >= 0 ? s.T[s.Op].Col : at;
      if (!label.empty()) out += Gap(line, at, opCol);
      out += op;
      if (!operands.empty()) {
        const size_t next = static_cast<size_t>(s.Op) + 1;
        const size_t opEnd = s.T[s.Op].Col + s.T[s.Op].Src.size();
        out += next < s.T.size() ? Gap(line, opEnd, s.T[next].Col) : " ";
        out += operands;
      }
    }
    out += s.Comment;
    return out;
  }

  std::string ConvertLine(size_t f, size_t n, const std::string& line, std::vector<TBlock>& blocks) {
    // Inside a GNU as macro, "\name" is the parameter.
    std::string src = line;
    if (o_.From == TDialect::Gas && !inMacro_.empty()) {
      for (const auto& p : macros_[inMacro_].Params) {
        size_t k;
        while ((k = src.find("\\" + p)) != std::string::npos) src.erase(k, 1);
      }
      if (src.find('\\') != std::string::npos) {
        Refuse(f, n, "a \\ in a GNU as macro body other than before a parameter name");
        return line;
      }
    }
    TStmt s;
    std::string why;
    if (!Split(src, s, why)) {
      Refuse(f, n, why);
      return line;
    }
    if (s.T.empty()) return src.substr(0, src.size() - s.Comment.size()) + s.Comment;
    std::string label;
    if (s.Label >= 0) label = NameFor(s.T[s.Label].Bytes);
    const std::string d = s.Op >= 0 ? Directive(o_.From, s.OpU) : "";
    const TTok* op = s.Op >= 0 ? &s.T[s.Op] : nullptr;
    std::string operands;
    const size_t args = static_cast<size_t>(s.Op + 1);

    if (d == "MACRO") return MacroDefinition(f, n, src, s, blocks);
    if (s.Label >= 0 && !s.Colon && d != "EQU" && d != "DEFL" && s.OpU != "=") {
      if (o_.From != TDialect::Pasmo && s.Op >= 0 && !IsMacroName(*op) && d.empty() && !Mnemonics().count(s.OpU)) {
        Refuse(f, n, "\"" + s.T[s.Label].Src + "\" is neither a label nor a statement here");
        return line;
      }
      Count("labels without a colon (zoAllowFloatingLabels = 1 at the top)");
      floating_ = true;
    }
    if (s.Label >= 0 && s.Colon && (d == "EQU" || d == "DEFL")) label = label;  // written without the colon
    else if (s.Label >= 0 && s.Colon) label += ":";
    if (!op) return Compose(src, s, label, "", "");

    if (IsMacroName(*op) && d.empty()) return MacroCall(f, n, src, s, label);
    if (o_.From == TDialect::Gas && !d.empty() && d != "DROP" && d != "REFUSE")
      Count("GNU as directives written in tevo's spelling");
    if (d.empty() && Mnemonics().count(s.OpU)) {
      for (const auto& r : Operands(s.T, args)) {
        if (r.first == r.second && args >= s.T.size()) break;
        std::string one;
        if (!Expr(s, r, Env(), one, why)) return Refuse(f, n, why), line;
        operands += (operands.empty() ? "" : ",") + one;
      }
      return Compose(src, s, label, op->Src, operands);
    }
    if (s.OpU == "=") {
      if (s.Label < 0) return Refuse(f, n, "\"=\" without a name"), line;
      if (!Expr(s, {args, s.T.size()}, Env(), operands, why)) return Refuse(f, n, why), line;
      return Compose(src, s, label, "=", operands);
    }
    if (d == "DROP") {
      Count("directives without a meaning for tevo, kept as comments");
      return src.substr(0, s.T[0].Col) + "; " + src.substr(s.T[0].Col);
    }
    if (d == "REFUSE" && s.OpU == "IRP") blocks.push_back({TBlock::Refused, ""});  // its ENDM goes with it
    if (d == "REFUSE" || d.empty()) return Refuse(f, n, "the " + std::string(DialectName(o_.From)) + " directive " + op->Src), line;
    if (d == "DB" || d == "ASCIZ") {
      if (!ExprList(s, args, true, operands, why, 1)) return Refuse(f, n, why), line;
      if (d == "ASCIZ") operands += operands.empty() ? "0" : ", 0";
      if (operands.empty()) return src.substr(0, s.T[0].Col) + "; " + src.substr(s.T[0].Col);
      return Compose(src, s, label, o_.From == TDialect::Gas ? "DB" : op->Src, operands);
    }
    if (d == "END" && f != 0 && o_.From != TDialect::Z80asm)
      return Refuse(f, n, "END in an included file (" + std::string(DialectName(o_.From)) +
                              " ends the whole program there, tevo only that file)"),
             line;
    if (d == "DW" || d == "DS" || d == "ORG" || d == "END") {
      if (args < s.T.size() && !ExprList(s, args, false, operands, why, d == "DW" ? 2 : 0))
        return Refuse(f, n, why), line;
      if (d == "DS" && Operands(s.T, args).size() > 2) return Refuse(f, n, "DS with more than a count and a fill"), line;
      const std::string name = o_.From == TDialect::Gas ? d : op->Src;
      return Compose(src, s, label, name, operands);
    }
    if (d == "EQU" || d == "DEFL") {
      if (s.Label < 0) return Refuse(f, n, op->Src + " without a name"), line;
      if (!Expr(s, {args, s.T.size()}, Env(), operands, why)) return Refuse(f, n, why), line;
      return Compose(src, s, label, op->Src, operands);
    }
    if (d == "EQUDIR" || d == "SETDIR") {
      const auto ops = Operands(s.T, args);
      if (ops.size() != 2 || ops[0].second != ops[0].first + 1) return Refuse(f, n, op->Src + " without a name and a value"), line;
      if (!Expr(s, ops[1], Env(), operands, why)) return Refuse(f, n, why), line;
      return src.substr(0, s.T[0].Col) + NameFor(s.T[ops[0].first].Bytes) + (d == "EQUDIR" ? " EQU " : " = ") +
             operands + s.Comment;
    }
    if (d == "IF") {
      if (!Expr(s, {args, s.T.size()}, Env(false, true), operands, why)) return Refuse(f, n, why), line;
      return Compose(src, s, label, o_.From == TDialect::Gas ? "IF" : op->Src, operands);
    }
    if (d == "ELSE" || d == "ENDIF") return Compose(src, s, label, o_.From == TDialect::Gas ? d : op->Src, "");
    if (d == "INCLUDE" || d == "INCBIN") {
      const auto it = fileOf_.find({f, n});
      if (it == fileOf_.end()) return line;  // already reported
      if (d == "INCBIN") Count("INCBIN written as IMPORT_BIN");
      std::string out = src.substr(0, s.T[0].Col);
      if (s.Label >= 0) out += label + " ";
      out += std::string(d == "INCBIN" ? "IMPORT_BIN" : "INCLUDE") + " \"" + files_[it->second].OutName + "\"";
      return out + s.Comment;
    }
    if (d == "REPT") {
      const auto ops = Operands(s.T, args);
      blocks.push_back({TBlock::Refused, ""});
      if (ops.size() != 1) return Refuse(f, n, "REPT with a loop variable"), line;
      if (!Expr(s, ops[0], Env(), operands, why)) return Refuse(f, n, why), line;
      blocks.back().K = TBlock::Rept;
      Count("REPT blocks written as LOOP ... LEND");
      return Compose(src, s, label, "LOOP", operands);
    }
    if (d == "ENDM") {
      if (blocks.empty() || blocks.back().K == TBlock::Proc) return Refuse(f, n, "ENDM without its MACRO or REPT"), line;
      const TBlock b = blocks.back();
      blocks.pop_back();
      if (b.K == TBlock::Refused) return line;
      if (b.K == TBlock::Macro) {
        inMacro_.clear();
        return Compose(src, s, label, "ENDM", "");
      }
      return Compose(src, s, label, "LEND", "");
    }
    if (d == "LOCAL") {
      if (blocks.empty() || blocks.back().K != TBlock::Macro)
        return Refuse(f, n, "LOCAL outside a macro (tevo has no labels local to a block)"), line;
      Count("LOCAL in macros dropped (tevo's macro labels are local to each expansion)");
      return src.substr(0, s.T[0].Col) + "; " + src.substr(s.T[0].Col);
    }
    if (d == "PROC" || d == "ENDP") {
      if (d == "PROC") blocks.push_back({TBlock::Proc, ""});
      else if (!blocks.empty() && blocks.back().K == TBlock::Proc) blocks.pop_back();
      Count("PROC and ENDP kept as comments (they only scope LOCAL names)");
      return src.substr(0, s.T[0].Col) + "; " + src.substr(s.T[0].Col);
    }
    return Refuse(f, n, "the directive " + op->Src), line;
  }

  std::string MacroDefinition(size_t f, size_t n, const std::string& src, const TStmt& s, std::vector<TBlock>& blocks) {
    if (!inMacro_.empty()) {
      Refuse(f, n, "a macro defined inside a macro");
      return src;
    }
    size_t p;
    std::string name;
    if (s.Label >= 0) {
      name = s.T[s.Label].Bytes;
      p = static_cast<size_t>(s.Op) + 1;
    } else {
      if (static_cast<size_t>(s.Op) + 1 >= s.T.size()) {
        Refuse(f, n, "MACRO without a name");
        return src;
      }
      name = s.T[s.Op + 1].Bytes;
      p = static_cast<size_t>(s.Op) + 2;
      if (p < s.T.size() && s.T[p].Src == ",") ++p;
    }
    inMacro_ = name;
    blocks.push_back({TBlock::Macro, name});
    std::string params;
    for (; p < s.T.size(); ++p) {
      if (s.T[p].Src == ",") continue;
      if (s.T[p].Kind != TTokKind::Ident || s.T[p + 1 < s.T.size() ? p + 1 : p].Src == "=") {
        Refuse(f, n, "a macro parameter with a default value or of another form");
        return src;
      }
      if (!params.empty()) params += ", ";
      params += NameFor(s.T[p].Bytes);
    }
    Count("macro definitions written as name MACRO (parameters)");
    const std::string lead = src.substr(0, s.T[0].Col);
    const std::string mname = renames_.count(name) ? renames_.at(name) : name;
    return lead + mname + " MACRO (" + params + ")" + s.Comment;
  }

  std::string MacroCall(size_t f, size_t n, const std::string& src, const TStmt& s, const std::string& label) {
    const std::string name = s.T[s.Op].Bytes;
    const TMacro& m = macros_[name];
    std::string args, why;
    size_t count = 0;
    const size_t from = static_cast<size_t>(s.Op) + 1;
    if (from < s.T.size()) {
      for (const auto& r : Operands(s.T, from)) {
        if (r.first == r.second) return Refuse(f, n, "an empty argument of the macro " + name), src;
        if (m.DifferingOps && HasBinaryOperator(o_.From, s.T, r.first, r.second))
          return Refuse(f, n,
                        "an argument with operators, given to the macro " + name +
                            " whose body combines it with operators tevo ranks otherwise"),
                 src;
        std::string one;
        if (!Expr(s, r, Env(), one, why)) return Refuse(f, n, why), src;
        args += (args.empty() ? "" : ", ") + one;
        ++count;
      }
    }
    if (count != m.Params.size())
      return Refuse(f, n,
                    "the macro " + name + " given " + std::to_string(count) + " of its " +
                        std::to_string(m.Params.size()) + " arguments"),
             src;
    Count("macro invocations written as name(arguments)");
    std::string out = src.substr(0, s.T[0].Col);
    if (!label.empty()) out += label + Gap(src, s.T[s.Label].Col + s.T[s.Label].Src.size() + (s.Colon ? 1 : 0), s.T[s.Op].Col);
    const auto it = renames_.find(name);
    return out + (it == renames_.end() ? name : it->second) + "(" + args + ")" + s.Comment;
  }

  void Emit(size_t f) {
    file_ = f;
    inMacro_.clear();
    std::vector<TBlock> blocks;
    std::vector<std::string> out;
    for (size_t n = 0; n < files_[f].Lines.size(); ++n) out.push_back(ConvertLine(f, n, files_[f].Lines[n], blocks));
    converted_[f] = std::move(out);
  }

  // The lines put at the top of the main file.
  std::vector<std::string> Preamble() {
    std::vector<std::string> top;
    if (floating_) top.push_back("zoAllowFloatingLabels = 1      ; tevo-convert: labels without a colon");
    for (const auto& [name, value] : o_.Defines) {
      std::string v = value.empty() ? (o_.From == TDialect::Pasmo ? "$FFFF" : "1") : value;
      std::vector<TTok> t;
      std::string why, text;
      if (!value.empty() && Tokenize(o_.From, value, t, why) && !t.empty() &&
          ConvertExpression(t, 0, t.size(), Env(), text, why))
        v = text;
      top.push_back(NameFor(name) + " EQU " + v + "      ; tevo-convert: -D " + name + (value.empty() ? "" : "=" + value));
      Count("defines given with -D written as EQU");
    }
    return top;
  }

  bool Write(std::ostream& err) {
    const std::string outDir = platform::ResolveAgainst(o_.WorkDir, o_.OutDir);
    const std::vector<std::string> top = Preamble();
    for (size_t f = 0; f < files_.size(); ++f) {
      const std::string path = outDir + "/" + files_[f].OutName;
      if (fs::path(path).lexically_normal() == fs::path(files_[f].Path).lexically_normal()) {
        err << "tevo-convert: the output folder would overwrite \"" << files_[f].Path << "\"\n";
        return false;
      }
      platform::CreateFolders(fs::path(path).parent_path().string());
      std::ofstream o(path, std::ios::binary | std::ios::trunc);
      if (files_[f].Binary) {
        std::ifstream in(files_[f].Path, std::ios::binary);
        o << in.rdbuf();
      } else {
        if (f == 0)
          for (const auto& l : top) o << l << "\n";
        for (const auto& l : converted_[f]) o << l << "\n";
      }
      if (!o) {
        err << "tevo-convert: cannot write \"" << path << "\"\n";
        return false;
      }
    }
    return true;
  }

  void Report(std::ostream& out) {
    size_t text = 0;
    for (const auto& f : files_) text += f.Binary ? 0 : 1;
    const size_t binary = files_.size() - text;
    out << "tevo-convert: " << files_[0].OutName << " from " << DialectName(o_.From) << " to \"" << o_.OutDir
        << "\": " << text << " source file" << (text == 1 ? "" : "s") << ", " << binary << " binary file"
        << (binary == 1 ? "" : "s") << "\n";
    if (!keywordRenames_.empty()) {
      out << "  " << keywordRenames_.size() << " names that are tevo keywords renamed:";
      for (size_t i = 0; i < keywordRenames_.size(); ++i) out << (i ? ", " : " ") << keywordRenames_[i];
      out << "\n";
    }
    for (const auto& [kind, count] : changes_) out << "  " << count << " " << kind << "\n";
    for (const auto& r : refusals_) out << r << "\n";
    if (!refusals_.empty())
      out << "tevo-convert: " << refusals_.size() << " construct" << (refusals_.size() == 1 ? "" : "s")
          << " not converted; the lines are left as they were\n";
  }

  const TConvertOptions& o_;
  TKeywordTable keywords_;
  std::vector<TFile> files_;
  std::map<std::pair<size_t, size_t>, int> fileOf_;  // (file, line) -> the file it names
  std::map<std::string, TMacro> macros_;
  std::set<std::string> defined_, used_, taken_, params_;
  std::set<std::string> addresses_;  // names of labels (of code and data)
  std::map<std::string, std::string> renames_, paramRenames_;
  std::vector<std::string> keywordRenames_;
  std::map<size_t, std::vector<std::string>> converted_;
  mutable std::map<std::string, int> changes_;
  std::vector<std::string> refusals_;
  bool floating_ = false;
  size_t file_ = 0;
  std::string inMacro_;
};

}  // namespace

int ConvertProgram(const TConvertOptions& options, std::ostream& out, std::ostream& err) {
  TConverter c(options);
  return c.Run(out, err);
}

int ConvertEntry(const std::vector<std::string>& args, const std::string& workDir, std::ostream& out,
                 std::ostream& err) {
  const char* usage = "Usage: tevo-convert --from pasmo|z80asm|gas [-D NAME[=VALUE]]... [-I DIR]... -o OUTDIR MAIN";
  TConvertOptions o;
  o.WorkDir = workDir;
  bool from = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasNext = i + 1 < args.size();
    if (a == "--help" || a == "-h") {
      out << usage << "\n";
      return 0;
    }
    if ((a == "--from" || a == "-D" || a == "-I" || a == "-o") && !hasNext) {
      err << "tevo-convert: " << a << " needs a value\n" << usage << "\n";
      return 1;
    }
    if (a == "--from") {
      const std::string& v = args[++i];
      from = true;
      if (v == "pasmo") o.From = TDialect::Pasmo;
      else if (v == "z80asm") o.From = TDialect::Z80asm;
      else if (v == "gas") o.From = TDialect::Gas;
      else {
        err << "tevo-convert: unknown assembler \"" << v << "\" (pasmo, z80asm or gas)\n";
        return 1;
      }
    } else if (a == "-D" || (a.size() > 2 && a.rfind("-D", 0) == 0)) {
      const std::string v = a == "-D" ? args[++i] : a.substr(2);
      const size_t eq = v.find('=');
      o.Defines.push_back({v.substr(0, eq), eq == std::string::npos ? "" : v.substr(eq + 1)});
    } else if (a == "-I" || (a.size() > 2 && a.rfind("-I", 0) == 0)) {
      o.IncludeDirs.push_back(a == "-I" ? args[++i] : a.substr(2));
    } else if (a == "-o") {
      o.OutDir = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      err << "tevo-convert: unknown option \"" << a << "\"\n" << usage << "\n";
      return 1;
    } else if (o.Main.empty()) {
      o.Main = a;
    } else {
      err << "tevo-convert: one main file only (\"" << a << "\")\n" << usage << "\n";
      return 1;
    }
  }
  if (!from || o.OutDir.empty() || o.Main.empty()) {
    err << usage << "\n";
    return 1;
  }
  return ConvertProgram(o, out, err);
}

}  // namespace tevo::convert
