// The conversion of a whole program: the files it reaches, the names it
// defines (renamed where tevo reserves them), and every statement written
// again in tevo's dialect. Three steps: gather the files and the macro
// names; collect every defined name and choose the new names; write.
#include "convert/Converter.h"

namespace tevo::convert {

// A construct that cannot be converted does not stop the run: the tree is still written and the
// report printed, and only the result becomes 1. A failed Gather ends the run before anything is
// written, and a failed Write ends it without a report.
int TConverter::Run(std::ostream& out, std::ostream& err) {
  if (!Gather(err)) return 1;
  Collect();
  ChooseNames();
  for (size_t f = 0; f < files_.size(); ++f)
    if (!files_[f].Binary) Emit(f);
  if (!Write(err)) return 1;
  Report(out);
  return refusals_.empty() ? 0 : 1;
}

// Gives the lines that Write puts ahead of the main file's own text. Write calls it once per run;
// a second call would count the defines again, and Report has to come later for that count to be
// shown.
std::vector<std::string> TConverter::Preamble() {
  std::vector<std::string> top;
  if (floating_) top.push_back("zoAllowFloatingLabels = 1      ; tevo-convert: labels without a colon");
  for (const auto& [name, value] : o_.Defines) {
    // A define without a value gets the one chosen for the source dialect: -D DEBUG gives DEBUG
    // EQU $FFFF from pasmo and DEBUG EQU 1 from the others. NAME= with nothing after it is treated
    // the same way.
    std::string v = value.empty() ? (o_.From == TDialect::Pasmo ? "$FFFF" : "1") : value;
    std::vector<TTok> t;
    // The value is an expression in the other assembler's syntax. The converted text replaces it
    // only when the whole of it tokenizes and converts; otherwise v keeps the text as given.
    std::string why, text;
    if (!value.empty() && Tokenize(o_.From, value, t, why) && !t.empty() &&
        ConvertExpression(t, 0, t.size(), Env(), text, why))
      v = text;
    top.push_back(NameFor(name) + " EQU " + v + "      ; tevo-convert: -D " + name + (value.empty() ? "" : "=" + value));
    Count("defines given with -D written as EQU");
  }
  return top;
}

// Needs at least one entry in files_, since entry 0 names the main file; Run gets here only after
// Gather has added it.
void TConverter::Report(std::ostream& out) {
  size_t text = 0;
  for (const auto& f : files_) text += f.Binary ? 0 : 1;
  const size_t binary = files_.size() - text;
  out << "tevo-convert: " << files_[0].OutName << " from " << DialectName(o_.From) << " to \"" << o_.OutDir
      << "\": " << text << " source file" << (text == 1 ? "" : "s") << ", " << binary << " binary file"
      << (binary == 1 ? "" : "s") << "\n";
  if (!keywordRenames_.empty()) {
    out << "  " << keywordRenames_.size() << " names that tevo reserves renamed:";
    for (size_t i = 0; i < keywordRenames_.size(); ++i) out << (i ? ", " : " ") << keywordRenames_[i];
    out << "\n";
  }
  for (const auto& [kind, count] : changes_) out << "  " << count << " " << kind << "\n";
  for (const auto& r : refusals_) out << r << "\n";
  if (!refusals_.empty())
    out << "tevo-convert: " << refusals_.size() << " construct" << (refusals_.size() == 1 ? "" : "s")
        << " not converted; the lines are left as they were\n";
}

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
    // Checked once here for the four options that take a separate value, so each ++i below stays
    // inside args. The next argument is taken whatever it looks like: -o -D makes "-D" the folder.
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
      // Only the first = splits: A=B=C gives the name A and the value B=C. Without one, eq is npos
      // and substr takes the whole text as the name.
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
  // o.From starts as pasmo, so it cannot show whether --from was given; the flag from can.
  if (!from || o.OutDir.empty() || o.Main.empty()) {
    err << usage << "\n";
    return 1;
  }
  return ConvertProgram(o, out, err);
}

}  // namespace tevo::convert
