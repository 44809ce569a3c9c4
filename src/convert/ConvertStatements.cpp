// Each statement written again in tevo's dialect: labels, instructions,
// data, directives, macro definitions and calls; what cannot be written with
// the same meaning is refused and the line left as it was.
#include "convert/Converter.h"

namespace tevo::convert {

// Rewrites the lines of a file in tevo's dialect. Emit hands each line to ConvertLine, which lets
// Split take it apart, converts names and expressions through NameFor and Expr, and has Compose
// put the pieces back with the old spacing; macro headers and calls go to methods of their own.
// The block stack and inMacro_ carry over from line to line, so lines must be converted in source
// order, and only after the names have been collected and chosen. A refusal is noted with its
// place and work goes on with the next line.
bool TConverter::IsOpWord(const TTok& t) const {
  if (t.Kind != TTokKind::Ident) return false;
  const std::string u = Upper(t.Src);
  return Mnemonics().count(u) || !Directive(o_.From, u).empty();
}

// A blank or comment line gives true with no items. A first identifier without a colon is a label
// unless it is an operation or macro name, so "loop DJNZ loop" has label 0 and operation 1.
bool TConverter::Split(const std::string& line, TStmt& s, std::string& why) const {
  std::vector<TTok> all;
  if (!Tokenize(o_.From, line, all, why)) return false;
  for (auto& t : all) {
    if (t.Kind == TTokKind::Comment) {
      // The blanks before a comment are kept with it, so it stays apart from the statement when
      // Compose appends it.
      size_t b = t.Col;
      while (b > 0 && (line[b - 1] == ' ' || line[b - 1] == '\t')) --b;
      s.Comment = line.substr(b);
      // tevo gets a ";" before the old mark, so "# wait" becomes ";# wait".
      if (o_.From == TDialect::Gas && t.Src[0] != ';') s.Comment = line.substr(b, t.Col - b) + ";" + t.Src;
    } else {
      s.T.push_back(t);
    }
  }
  const auto& T = s.T;
  if (T.empty()) return true;
  if (o_.From == TDialect::Gas && T[0].Kind == TTokKind::Number && T.size() > 1 && T[1].Src == ":") {
    why = "GNU as's numbered local label " + T[0].Src + ": (and its references " + T[0].Src + "b, " + T[0].Src + "f)";
    return false;
  }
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
      // Any identifier is accepted here, known or not; ConvertLine refuses the ones that are no
      // instruction, directive or macro.
      s.Op = static_cast<int>(i);
      s.OpU = Upper(T[i].Src);
    } else if (T[i].Src == "=") {
      s.Op = static_cast<int>(i);
      s.OpU = "=";
    } else {
      why = T[i].Kind == TTokKind::Text ? "a text where a statement starts: " + T[i].Src
                                        : "cannot read \"" + T[i].Src + "\" where a statement starts";
      return false;
    }
  }
  return true;
}

// For LD A,(IX+5) and from = 1 the ranges are {1,2} and {3,8}; the comma belongs to neither. Two
// commas in a row give a range with equal ends, which callers must handle, while nothing after
// from gives no range at all.
std::vector<std::pair<size_t, size_t>> TConverter::Operands(const std::vector<TTok>& T, size_t from) {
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

void TConverter::Refuse(size_t f, size_t n, const std::string& what) {
  refusals_.push_back(files_[f].OutName + ":" + std::to_string(n + 1) + ": cannot convert: " + what);
}

// The functions hold this and read inMacro_ when they are called, so the environment must not
// outlive the converter and answers for the macro current at that moment.
TExprEnv TConverter::Env(bool data, bool condition) const {
  TExprEnv e;
  e.Dialect = o_.From;
  e.Name = [this](const std::string& n) { return NameFor(n); };
  e.IsAddress = [this](const std::string& n) { return addresses_.count(ScopeKey(n)) > 0; };
  e.Note = [this](const char* kind) { Count(kind); };
  e.DataItem = data;
  e.Condition = condition;
  return e;
}

bool TConverter::Expr(const TStmt& s, std::pair<size_t, size_t> r, const TExprEnv& env, std::string& out, std::string& why) {
  if (r.first >= r.second) {
    why = "an empty operand";
    return false;
  }
  return ConvertExpression(s.T, r.first, r.second, env, out, why);
}

// For GNU as an expression is told how many bytes of the statement precede it: with width 1, the
// list "abc", 5, X passes offset 3 for 5 and 4 for X.
bool TConverter::ExprList(const TStmt& s, size_t from, bool data, std::string& out, std::string& why, int width) {
  out.clear();
  int offset = 0;  // of the item in the statement's bytes
  for (const auto& r : Operands(s.T, from)) {
    std::string one;
    // A text alone, unless it is one byte long, is written as text; a single character goes to
    // Expr as a value.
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
    // Testing out rather than the item's number avoids a stray comma when leading texts were
    // empty: "", 5 gives just 5.
    if (!out.empty()) out += ", ";
    out += one;
  }
  return true;
}

// Anything but blanks in between gives one blank: for "name : ld" the range starts at the colon,
// and copying it would repeat the colon.
std::string TConverter::Gap(const std::string& line, size_t from, size_t to) {
  if (from < to && to <= line.size()) {
    const std::string g = line.substr(from, to - from);
    if (g.find_first_not_of(" \t") == std::string::npos) return g;
  }
  return " ";
}

// The columns in s must come from this same line text, and operands may be given only when s.Op is
// an index, because its column is read to find the gap.
std::string TConverter::Compose(const std::string& line, const TStmt& s, const std::string& label, const std::string& op,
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

// The order of the tests matters: macro headers go first because their label is the macro's name,
// and macro calls go before instructions, so a macro named like a mnemonic is taken as a call.
// Each line gives exactly one result, either new text or the line kept.
std::string TConverter::ConvertLine(size_t f, size_t n, const std::string& line, std::vector<TBlock>& blocks) {
  // Inside a GNU as macro, "\name" is the parameter.
  std::string src = line;
  if (o_.From == TDialect::Gas && !inMacro_.empty()) {
    // Only the backslash goes, so "ld a,\reg" becomes "ld a,reg"; each match loses its backslash,
    // which ends the loop. From here on src, not line, matches the columns in the statement.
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
    // Split takes an unknown first word for a label, so "foo bar" comes here as label foo and
    // operation BAR, and is refused rather than read as a label.
    if (o_.From != TDialect::Pasmo && s.Op >= 0 && !IsMacroName(*op) && d.empty() && !Mnemonics().count(s.OpU)) {
      Refuse(f, n, "\"" + s.T[s.Label].Src + "\" is neither a label nor a statement here");
      return line;
    }
    Count("labels without a colon (zoAllowFloatingLabels = 1 at the top)");
    floating_ = true;
  }
  // The name of an EQU or DEFL is written without its colon.
  if (s.Label >= 0 && s.Colon && d != "EQU" && d != "DEFL") label += ":";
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
    return Compose(src, s, label, KeywordCase(op->Src), operands);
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
    return Compose(src, s, label, o_.From == TDialect::Gas ? "DB" : KeywordCase(op->Src), operands);
  }
  if (d == "END" && f != 0 && o_.From != TDialect::Z80asm)
    return Refuse(f, n, "END in an included file (" + std::string(DialectName(o_.From)) +
                            " ends the whole program there, tevo only that file)"),
           line;
  if (d == "DW" || d == "DS" || d == "ORG" || d == "END") {
    // DW passes 2 as the width, so that the third word of a GNU as list gets offset 4; a statement
    // without operands skips the conversion.
    if (args < s.T.size() && !ExprList(s, args, false, operands, why, d == "DW" ? 2 : 0))
      return Refuse(f, n, why), line;
    if (d == "DS" && Operands(s.T, args).size() > 2) return Refuse(f, n, "DS with more than a count and a fill"), line;
    const std::string name = o_.From == TDialect::Gas ? d : KeywordCase(op->Src);
    return Compose(src, s, label, name, operands);
  }
  if (d == "EQU" || d == "DEFL") {
    if (s.Label < 0) return Refuse(f, n, op->Src + " without a name"), line;
    if (!Expr(s, {args, s.T.size()}, Env(), operands, why)) return Refuse(f, n, why), line;
    return Compose(src, s, label, KeywordCase(op->Src), operands);
  }
  if (d == "EQUDIR" || d == "SETDIR") {
    const auto ops = Operands(s.T, args);
    if (ops.size() != 2 || ops[0].second != ops[0].first + 1) return Refuse(f, n, op->Src + " without a name and a value"), line;
    if (!Expr(s, ops[1], Env(), operands, why)) return Refuse(f, n, why), line;
    // The name comes from the operands, so the line is built here: with N, 5 EQUDIR gives "N EQU
    // 5" and SETDIR "N = 5".
    return src.substr(0, s.T[0].Col) + NameFor(s.T[ops[0].first].Bytes) + (d == "EQUDIR" ? " EQU " : " = ") +
           operands + s.Comment;
  }
  if (d == "IF") {
    if (!Expr(s, {args, s.T.size()}, Env(false, true), operands, why)) return Refuse(f, n, why), line;
    return Compose(src, s, label, o_.From == TDialect::Gas ? "IF" : KeywordCase(op->Src), operands);
  }
  if (d == "ELSE" || d == "ENDIF") return Compose(src, s, label, o_.From == TDialect::Gas ? d : KeywordCase(op->Src), "");
  if (d == "INCLUDE" || d == "INCBIN") {
    const auto it = fileOf_.find({f, n});
    if (it == fileOf_.end()) return line;  // already reported
    for (size_t k = args; k < s.T.size(); ++k)
      if (s.T[k].Src == ",") return Refuse(f, n, op->Src + " with more than the file's name"), line;
    if (d == "INCBIN") Count("INCBIN written as IMPORT_BIN");
    std::string out = src.substr(0, s.T[0].Col);
    if (s.Label >= 0) out += label + " ";
    out += std::string(d == "INCBIN" ? "IMPORT_BIN" : "INCLUDE") + " \"" + files_[it->second].OutName + "\"";
    return out + s.Comment;
  }
  if (d == "REPT") {
    const auto ops = Operands(s.T, args);
    // Pushed as refused before the checks: if one fails, the matching ENDM still finds its block
    // and stays as it was, like this line.
    blocks.push_back({TBlock::Refused, ""});
    // pasmo's loop variable counts from 0 by 1 as tevo's does; another start or step does not.
    if (ops.size() > 2) return Refuse(f, n, "REPT with a start or a step for its variable"), line;
    if (ops.size() == 2 && (ops[1].second != ops[1].first + 1 || s.T[ops[1].first].Kind != TTokKind::Ident))
      return Refuse(f, n, "REPT with a loop variable that is no name"), line;
    if (!Expr(s, ops[0], Env(), operands, why)) return Refuse(f, n, why), line;
    if (ops.size() == 2) operands += ", " + NameFor(s.T[ops[1].first].Bytes);
    blocks.back().K = TBlock::Rept;
    Count("REPT blocks written as LOOP ... LEND");
    return Compose(src, s, label, "LOOP", operands);
  }
  if (d == "ENDM") {
    if (blocks.empty() || blocks.back().K == TBlock::Proc) return Refuse(f, n, "ENDM without its MACRO or REPT"), line;
    // The kind on top decides the spelling: LEND for a REPT, ENDM for a macro, and the old line
    // for a refused block.
    const TBlock b = blocks.back();
    blocks.pop_back();
    if (b.K == TBlock::Refused) return line;
    if (b.K == TBlock::Macro) {
      // Ends the macro's scope, so its parameters and the names bound to it are no longer looked
      // up; a label on this line was converted above, still inside it.
      inMacro_.clear();
      return Compose(src, s, label, "ENDM", "");
    }
    return Compose(src, s, label, "LEND", "");
  }
  if (d == "LOCAL") {
    // Only the innermost block counts, so a LOCAL within a PROC is refused even when that PROC
    // stands in a macro.
    if (blocks.empty() || blocks.back().K != TBlock::Macro)
      return Refuse(f, n, "LOCAL outside a macro (tevo has no labels local to a block)"), line;
    Count("LOCAL in macros dropped (tevo's macro labels are local to each expansion)");
    return src.substr(0, s.T[0].Col) + "; " + src.substr(s.T[0].Col);
  }
  if (d == "PROC" || d == "ENDP") {
    // PROC goes on the stack although it is only kept as a comment, so that the LOCAL test above
    // can see it.
    if (d == "PROC") blocks.push_back({TBlock::Proc, ""});
    else if (!blocks.empty() && blocks.back().K == TBlock::Proc) blocks.pop_back();
    Count("PROC and ENDP kept as comments (they only scope LOCAL names)");
    return src.substr(0, s.T[0].Col) + "; " + src.substr(s.T[0].Col);
  }
  return Refuse(f, n, "the directive " + op->Src), line;
}

std::string TConverter::MacroDefinition(size_t f, size_t n, const std::string& src, const TStmt& s, std::vector<TBlock>& blocks) {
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
  // Both are set before the parameters are read: NameFor knows them as parameters only inside
  // their macro, and a refused header still needs its block for ENDM.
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
  // Looked up without NameFor, since inMacro_ is already set and a parameter of the same name
  // would win.
  const std::string mname = renames_.count(name) ? renames_.at(name) : name;
  return lead + mname + " MACRO (" + params + ")" + s.Comment;
}

std::string TConverter::MacroCall(size_t f, size_t n, const std::string& src, const TStmt& s, const std::string& label) {
  const std::string name = s.T[s.Op].Bytes;
  const TMacro& m = macros_[name];
  std::string args, why;
  size_t count = 0;
  const size_t from = static_cast<size_t>(s.Op) + 1;
  if (from < s.T.size()) {
    for (const auto& r : Operands(s.T, from)) {
      if (r.first == r.second) return Refuse(f, n, "an empty argument of the macro " + name), src;
      // An argument without operators, such as N, passes even then, since it brings nothing to be
      // ranked against those of the body.
      if (m.DifferingOps && HasBinaryOperator(o_.From, s.T, r.first, r.second))
        return Refuse(f, n,
                      "an argument with operators, given to the macro " + name +
                          " whose body combines it with operators tevo ranks otherwise"),
               src;
      std::string one;
      const TTok& t0 = s.T[r.first];
      if (r.second == r.first + 1 && t0.Kind == TTokKind::Text && t0.Bytes.size() != 1) {
        // A text as it stands: tevo takes it whole, commas and all.
        for (unsigned char c : t0.Bytes)
          if (c < 0x20 || c == 0x7F)
            return Refuse(f, n, "a text with control characters given to the macro " + name), src;
        // Unlike in ExprList an empty text is kept, because dropping it would leave the call one
        // argument short.
        one = t0.Bytes.empty() ? "\"\"" : TevoTextItems(t0.Bytes);
      } else if (!Expr(s, r, Env(), one, why)) {
        return Refuse(f, n, why), src;
      }
      args += (args.empty() ? "" : ", ") + one;
      ++count;
    }
  }
  // A call must give exactly as many arguments as the macro has parameters; for a macro without
  // any it is written as name().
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

// inMacro_ and the block stack start empty for each file, so a macro left open in one does not
// reach into the next. Lines keep their number, one result for each source line.
void TConverter::Emit(size_t f) {
  file_ = f;
  inMacro_.clear();
  std::vector<TBlock> blocks;
  std::vector<std::string> out;
  for (size_t n = 0; n < files_[f].Lines.size(); ++n) out.push_back(ConvertLine(f, n, files_[f].Lines[n], blocks));
  converted_[f] = std::move(out);
}

}  // namespace tevo::convert
