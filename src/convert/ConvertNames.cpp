// The names the program defines, and the new names of those tevo reads
// otherwise (keywords, dotted names), the same in every file.
#include "convert/Converter.h"

#include <cctype>

namespace tevo::convert {

// Finds the names a program defines, picks new spellings where tevo needs them and looks them up
// while lines are written. Collect must run first, then ChooseNames; NameFor answers from the
// tables both leave. Labels are keyed through ScopeKey, which depends on inMacro_, so that field
// must hold the macro whose line is being read: in z80asm, .loop inside macro WAIT is kept as
// mWAIT|.loop and outside a macro as .loop.
std::string TConverter::ScopeKey(const std::string& name) const {
  if (o_.From == TDialect::Z80asm && !name.empty() && name[0] == '.' && !inMacro_.empty())
    return "m" + inMacro_ + "|" + name;
  return name;
}

// A parameter of the current macro is left out, since Collect gathers parameters in params_ and
// ChooseNames renames them in a table of their own.
void TConverter::Define(const std::string& name) {
  if (!inMacro_.empty()) {
    const auto& ps = macros_[inMacro_].Params;
    for (const auto& p : ps)
      if (p == name) return;
  }
  defined_.insert(ScopeKey(name));
}

// Two passes over all files, because Split in the second asks IsMacroName, and a macro may be
// called above its definition or in an earlier file.
void TConverter::Collect() {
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
      // A later definition of the same name replaces the list, so calls are checked against the
      // last one read.
      macros_[name].Params = params;
    }
  }
  for (file_ = 0; file_ < files_.size(); ++file_) {
    inMacro_.clear();
    // ENDM closes both macros and REPT blocks; this stack tells which, so that the ENDM of a REPT
    // inside a macro does not end the macro's scope.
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
      if (d == "REPT") {
        blocks.push_back("R");
        const auto ops = Operands(s.T, static_cast<size_t>(s.Op) + 1);
        if (ops.size() == 2 && ops[1].second == ops[1].first + 1) Define(s.T[ops[1].first].Bytes);
      }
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
          // Only items after the operation count, so LD A,N AND 7 sets the flag while the
          // instruction AND 7 does not.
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

// Two names that clean up alike stay apart through taken_: a.b becomes a_b, and a?b after it a_b_.
// used_ keeps the result off the identifiers Collect read in the sources, 2x gets a leading "_",
// and an empty base becomes "_".
std::string TConverter::FreshName(std::string base) {
  for (char& c : base)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) c = '_';
  if (base.empty() || std::isdigit(static_cast<unsigned char>(base[0]))) base = "_" + base;
  // Every step makes the name longer, and a name that starts with "_" is none of tevo's own.
  if (TevoReservedName(base)) base = "_" + base;
  while (IsKeyword(base) || used_.count(base) || taken_.count(base)) base += "_";
  taken_.insert(base);
  return base;
}

void TConverter::ChooseNames() {
  for (const auto& key : defined_) {
    // Only the part after the scope is renamed, but the table keeps the whole key, so .loop in two
    // macros gets two new names.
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

// A parameter hides a defined name of the same spelling, so the current macro's parameters are
// searched before renames_.
std::string TConverter::NameFor(const std::string& name) const {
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
  if (it != renames_.end()) return it->second;
  // A register or condition written in mixed case (Hl, Nz): tevo knows it
  // in capitals only.
  if (!defined_.count(ScopeKey(name)) && IsKeyword(Upper(name))) return KeywordCase(name);
  return name;
}

}  // namespace tevo::convert
