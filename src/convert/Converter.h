// The converter's working parts, shared by its files: the program's files,
// a line taken apart, and the converter with its tables. Convert.cpp runs
// the steps; ConvertFiles.cpp finds, reads and writes the files;
// ConvertNames.cpp collects the defined names and chooses new ones;
// ConvertStatements.cpp writes each statement in tevo's dialect;
// Dialects.cpp holds what each other assembler calls its statements.
#pragma once
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "convert/Convert.h"
#include "convert/Syntax.h"
#include "lexer/Tokens.h"

namespace tevo::convert {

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

struct TMacro {
  std::vector<std::string> Params;
  bool DifferingOps = false;  // its body uses an operator tevo ranks otherwise
};

struct TBlock {
  enum Kind { Macro, Rept, Proc, Refused } K;
  std::string Name;
};

// The Z80 mnemonics, in capitals.
const std::set<std::string>& Mnemonics();
// A directive of the dialect (in capitals) by the name the converter handles
// it under; "REFUSE" for one it does not convert, "" for none.
std::string Directive(TDialect d, const std::string& upper);
const char* DialectName(TDialect d);
// Names tevo gives a meaning of its own besides the keywords.
bool TevoReservedName(const std::string& n);
// A keyword as tevo knows it: a mixed-case spelling (Ld, Nop) in capitals;
// tevo reads mixed case as a name.
std::string KeywordCase(const std::string& word);
// A name tevo reads as one identifier: a letter or "_", then letters, digits and "_".
bool PlainName(const std::string& n);

class TConverter {
 public:
  explicit TConverter(const TConvertOptions& o) : o_(o) { keywords_.Build(); }

  int Run(std::ostream& out, std::ostream& err);

 private:
  // ---- files -------------------------------------------------------------

  std::string MainFolder() const { return fs::path(files_[0].Path).parent_path().string(); }

  // Where the other assembler finds a file: relative to the folder it runs
  // in (never next to the file that names it), then in the include folders.
  std::string Resolve(const std::string& name) const;

  // The file's place in the output folder: its path from the main file's
  // folder, with every ".." step written as "_up".
  std::string OutNameOf(const std::string& path) const;

  int AddFile(const std::string& path, bool binary);

  static bool ReadLines(const std::string& path, std::vector<std::string>& lines);

  // The file named by INCLUDE or INCBIN: true when the line is one.
  bool FileDirective(const std::string& line, bool& binary, std::string& name, size_t& opCol, size_t& opEnd) const;

  bool Gather(std::ostream& err);

  // ---- statements --------------------------------------------------------

  bool IsOpWord(const TTok& t) const;
  bool IsMacroName(const TTok& t) const { return t.Kind == TTokKind::Ident && macros_.count(t.Bytes); }

  bool Split(const std::string& line, TStmt& s, std::string& why) const;

  // Operand ranges [begin, end) of the items after `from`, split at commas outside parentheses.
  static std::vector<std::pair<size_t, size_t>> Operands(const std::vector<TTok>& T, size_t from);

  // ---- names -------------------------------------------------------------

  // z80asm's names that start with "." belong to their macro (and to their
  // file and the files it includes, which tevo gives one scope: two files
  // that both define such a name then meet tevo's "Label Redefined").
  std::string ScopeKey(const std::string& name) const;

  void Define(const std::string& name);

  // Every macro first (calls need their names), then every defined name.
  void Collect();

  bool IsKeyword(const std::string& n) const { return keywords_.Find(n, kMaskAssembler) != nullptr; }

  std::string FreshName(std::string base);

  void ChooseNames();

  std::string NameFor(const std::string& name) const;

  // ---- writing -----------------------------------------------------------

  void Refuse(size_t f, size_t n, const std::string& what);

  TExprEnv Env(bool data = false, bool condition = false) const;

  bool Expr(const TStmt& s, std::pair<size_t, size_t> r, const TExprEnv& env, std::string& out, std::string& why);

  // The operands as tevo items, joined by commas; data texts as texts.
  // `width`: the bytes of each item of a data list (0 elsewhere).
  bool ExprList(const TStmt& s, size_t from, bool data, std::string& out, std::string& why, int width = 0);

  // The blanks between two columns of the line, or one blank.
  static std::string Gap(const std::string& line, size_t from, size_t to);

  void Count(const std::string& kind, int n = 1) const { changes_[kind] += n; }

  // Renders the statement with the new operation and operand text.
  std::string Compose(const std::string& line, const TStmt& s, const std::string& label, const std::string& op,
                      const std::string& operands) const;

  std::string ConvertLine(size_t f, size_t n, const std::string& line, std::vector<TBlock>& blocks);

  std::string MacroDefinition(size_t f, size_t n, const std::string& src, const TStmt& s, std::vector<TBlock>& blocks);

  std::string MacroCall(size_t f, size_t n, const std::string& src, const TStmt& s, const std::string& label);

  void Emit(size_t f);

  // The lines put at the top of the main file.
  std::vector<std::string> Preamble();

  bool Write(std::ostream& err);

  void Report(std::ostream& out);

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

}  // namespace tevo::convert
