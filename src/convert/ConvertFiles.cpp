// The program's files: where the other assembler finds each one, its place
// in the output folder, reading the sources and writing the converted tree.
#include "convert/Converter.h"

#include <fstream>

#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace tevo::convert {

// The first readable match wins: the work folder, then the -I folders in the order given, then
// z80asm's own folder for that dialect. The folder of the including file plays no part. The path
// comes back normalized, so that lib/../a.asm and a.asm give the same text and AddFile sees one
// file. An empty result means not found.
std::string TConverter::Resolve(const std::string& name) const {
  std::vector<std::string> places = {o_.WorkDir};
  for (const auto& dir : o_.IncludeDirs) places.push_back(platform::ResolveAgainst(o_.WorkDir, dir));
  if (o_.From == TDialect::Z80asm) places.push_back("/usr/share/z80asm");
  for (const auto& p : places) {
    const std::string full = platform::ResolveAgainst(p, name);
    if (platform::FileReadable(full)) return fs::path(full).lexically_normal().string();
  }
  return "";
}

// Keeps the layout around the main file's folder but never climbs out of the output folder: with
// the main file in /p/src, /p/lib/a.asm is ../lib/a.asm from there and becomes _up/lib/a.asm.
std::string TConverter::OutNameOf(const std::string& path) const {
  fs::path rel = fs::path(path).lexically_relative(MainFolder());
  // No relative path exists between the two, as with different roots; the full path without its
  // root is used instead.
  if (rel.empty()) rel = fs::path(path).relative_path();
  std::string out;
  for (const auto& part : rel) {
    if (!out.empty()) out += "/";
    out += part == ".." ? "_up" : part.string();
  }
  return out;
}

// The index returned stays valid for the run, as entries are only appended here. A path already
// known gives its old index, which also lets Gather end when files include each other. The first
// file added is the main one and goes to the top of the output folder under its bare name.
int TConverter::AddFile(const std::string& path, bool binary) {
  for (size_t i = 0; i < files_.size(); ++i)
    if (files_[i].Path == path) return static_cast<int>(i);
  TFile f;
  f.Path = path;
  f.Binary = binary;
  f.OutName = files_.empty() ? fs::path(path).filename().string() : OutNameOf(path);
  files_.push_back(std::move(f));
  return static_cast<int>(files_.size() - 1);
}

// The bytes as they are (no decoding), split at CR LF, LF or CR.
bool TConverter::ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::string bytes;
  if (!platform::ReadFileBytes(path, bytes)) return false;
  lines = platform::SplitLines(bytes);
  return true;
}

// Finds an include or binary include, alone or after a label, and its file name. The outputs count
// only when it returns true. opCol and opEnd enclose the directive word, end excluded: in lbl:
// include "a.asm" they are 5 and 12.
bool TConverter::FileDirective(const std::string& line, bool& binary, std::string& name, size_t& opCol, size_t& opEnd) const {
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
  // The name runs to the next copy of its opening character, so z80asm's include /a.asm/ gives
  // a.asm. A semicolon is left out because it starts a comment.
  if (q == '"' || q == '\'' || (anyQuote && q != ';')) {
    const size_t close = rest.find(q, 1);
    if (close == std::string::npos) return false;
    name = rest.substr(1, close - 1);
  } else {
    name = rest.substr(0, rest.find_first_of(" \t;"));
  }
  return !name.empty();
}

bool TConverter::Gather(std::ostream& err) {
  const std::string main = platform::ResolveAgainst(o_.WorkDir, o_.Main);
  if (!platform::FileReadable(main)) {
    err << "tevo-convert: cannot read \"" << o_.Main << "\"\n";
    return false;
  }
  AddFile(fs::path(main).lexically_normal().string(), false);
  // AddFile appends to files_ while this loop runs, so the size is read again each turn and files
  // found on the way are scanned in their turn. Appending can move the entries, hence the access
  // by index.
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
        const std::string path = Resolve(name);
        if (path.empty()) {
          // A file not found is a refusal tied to its line, and the search goes on; that line gets
          // no entry in fileOf_.
          Refuse(f, n, "the file \"" + name + "\" is not found");
          continue;
        }
        fileOf_[{f, n}] = AddFile(path, binary);
      }
    }
  }
  return true;
}

bool TConverter::Write(std::ostream& err) {
  const std::string outDir = platform::ResolveAgainst(o_.WorkDir, o_.OutDir);
  const std::vector<std::string> top = Preamble();
  for (size_t f = 0; f < files_.size(); ++f) {
    const std::string path = outDir + "/" + files_[f].OutName;
    // Compared before the stream is opened, because trunc would empty the source at once. Files
    // written earlier in the loop stay when a later one fails.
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
      // Lines were split at any of the three line ends and all go out with LF; the binary mode
      // keeps it a single byte on every platform.
      for (const auto& l : converted_[f]) o << l << "\n";
    }
    if (!o) {
      err << "tevo-convert: cannot write \"" << path << "\"\n";
      return false;
    }
  }
  return true;
}

}  // namespace tevo::convert
