// Runs GNU as, objcopy, nm and objdump for Z80 on text written into a
// temporary folder, and maps the results back to the caller's entries.
#include "harness/GnuAs.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "harness/Oracle.h"
#include "harness/Runner.h"

namespace tevo::test {

namespace {

// AssembleLinesWithGnuAs strips this prefix by its length of four characters, so the two must
// change together.
constexpr const char* kLabelPrefix = "tvoE";

// Result of one as and objcopy run. Bytes is filled only when both tools succeeded; otherwise As
// or Tail holds the complaint.
struct TAssembled {
  TToolRun As;
  bool Ok = false;
  std::string Bytes;
  std::string Tail;  // objcopy, nm and objdump complaints
};

// as + objcopy in `dir`; the object file stays there for nm and objdump.
TAssembled AssembleFile(const TTempDir& dir, const std::string& source) {
  TAssembled r;
  dir.Write("in.s", source);
  // The tools run inside the folder with relative names, so messages begin with the plain "in.s:"
  // that ParseMessages looks for.
  r.As = RunTool({kGnuAs, kGnuAsMarch, "-o", "in.o", "in.s"}, dir.Path());
  if (r.As.ExitCode != 0) return r;
  TToolRun copy = RunTool({kGnuObjcopy, "-O", "binary", "-j", ".text", "in.o", "out.bin"}, dir.Path());
  if (copy.ExitCode != 0) {
    r.Tail = copy.Output;
    return r;
  }
  r.Bytes = ReadFile(dir.Path() + "/out.bin");
  r.Ok = true;
  return r;
}

// "in.s:12: Error: text" -> (12, "Error: text"); other lines are skipped.
std::vector<std::pair<int, std::string>> ParseMessages(const std::string& output) {
  std::vector<std::pair<int, std::string>> out;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("in.s:", 0) != 0) continue;
    size_t colon = line.find(':', 5);
    if (colon == std::string::npos) continue;
    // A heading such as "in.s: Assembler messages:" has no number there; atoi gives 0 and the line
    // is skipped.
    int number = std::atoi(line.substr(5, colon - 5).c_str());
    if (number <= 0) continue;
    std::string text = line.substr(colon + 1);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    out.emplace_back(number, text);
  }
  return out;
}

// Offsets of relocations against symbols that are not sections: uses of a
// name the source never defined (GNU as takes those as external symbols).
std::vector<uint32_t> UndefinedReferences(const TTempDir& dir, std::string& problem) {
  std::vector<uint32_t> offsets;
  TToolRun dump = RunTool({kGnuObjdump, "-r", "in.o"}, dir.Path());
  if (dump.ExitCode != 0) {
    problem = dump.Output;
    return offsets;
  }
  std::istringstream in(dump.Output);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string offset, type, value;
    if (!(fields >> offset >> type >> value)) continue;
    // Drops the headings of the dump: "OFFSET TYPE VALUE" has three fields too, but its first is
    // not hexadecimal.
    if (offset.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) continue;
    if (value[0] == '.') continue;  // .text+n and the like: resolved in place
    offsets.push_back(static_cast<uint32_t>(std::strtoul(offset.c_str(), nullptr, 16)));
  }
  return offsets;
}

// Joins the names with a space after each one; an empty result means nothing is undefined.
std::string UndefinedSymbols(const TTempDir& dir) {
  TToolRun nm = RunTool({kGnuNm, "-u", "in.o"}, dir.Path());
  std::string names;
  std::istringstream in(nm.Output);
  std::string line;
  while (std::getline(in, line))
    if (line.find(" U ") != std::string::npos) names += line.substr(line.find(" U ") + 3) + " ";
  return names;
}

// "0000800e t name" lines of nm; undefined symbols (no value) are skipped.
std::vector<std::pair<std::string, uint32_t>> DefinedSymbols(const TTempDir& dir) {
  std::vector<std::pair<std::string, uint32_t>> out;
  TToolRun nm = RunTool({kGnuNm, "in.o"}, dir.Path());
  std::istringstream in(nm.Output);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string value, kind, name;
    if (!(fields >> value >> kind >> name)) continue;
    out.emplace_back(name, static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 16)));
  }
  return out;
}

}  // namespace

::testing::AssertionResult RequireGnuAs() {
  for (const char* tool : {kGnuAs, kGnuObjcopy, kGnuNm, kGnuObjdump}) {
    ::testing::AssertionResult r = RequireTool(tool, kGnuAsPackage);
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

// Assembles a whole program and returns its bytes from origin on with its symbols. Each failing
// step returns early with Ok unset and the reason in Messages.
TGnuAsProgram AssembleWithGnuAs(const std::string& source, uint16_t origin) {
  TGnuAsProgram result;
  TTempDir dir;
  TAssembled a = AssembleFile(dir, source + "\n");
  result.Messages = a.As.Output + a.Tail;
  if (!a.Ok) return result;
  // GNU as accepts undefined names as external, so a successful run alone does not show that the
  // program is complete.
  std::string undefined = UndefinedSymbols(dir);
  if (!undefined.empty()) {
    result.Messages += "undefined symbols: " + undefined;
    return result;
  }
  // Also keeps the substr below from throwing, as it would with a start beyond the end.
  if (a.Bytes.size() < origin) {
    result.Messages += "the program has no bytes at or above its origin";
    return result;
  }
  for (const auto& [name, value] : DefinedSymbols(dir))
    if (name[0] != '.') result.Symbols[name] = value;
  // Offsets in the image count from address 0: with origin 0x8000 and an image of 0x8003 bytes,
  // the last three are kept.
  result.Bytes = a.Bytes.substr(origin);
  result.Ok = true;
  return result;
}

// Assembles all entries in one file with a label before each, and takes an entry's bytes from
// between its label and the next. Entries that draw a message are blanked and, if the run failed,
// the rest is tried again, for at most eight rounds.
std::vector<TGnuAsLine> AssembleLinesWithGnuAs(const std::vector<std::string>& entries) {
  std::vector<TGnuAsLine> results(entries.size());
  std::vector<bool> dropped(entries.size(), false);
  TTempDir dir;

  for (int round = 0; round < 8; ++round) {
    // One label per entry; fileLine[k] is the entry on line k + 1.
    std::string source;
    // The entries "nop\nnop" and "ret" give {0, 0, 1, 2}: two lines for the first, one for the
    // second, and the closing End label.
    std::vector<size_t> fileLine;
    for (size_t i = 0; i < entries.size(); ++i) {
      // A dropped entry still gets its label line, so the numbering holds and the entry before it
      // keeps its end address.
      std::string text = dropped[i] ? "" : entries[i];
      source += kLabelPrefix + std::to_string(i) + ":";
      size_t start = 0;
      for (;;) {
        size_t nl = text.find('\n', start);
        std::string stmt = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        source += " " + stmt + "\n";
        fileLine.push_back(i);
        if (nl == std::string::npos) break;
        start = nl + 1;
      }
    }
    source += std::string(kLabelPrefix) + "End:\n";
    fileLine.push_back(entries.size());

    TAssembled a = AssembleFile(dir, source);
    bool newlyDropped = false;
    for (const auto& [number, text] : ParseMessages(a.As.Output)) {
      size_t k = static_cast<size_t>(number - 1);
      // Messages on the End line or beyond belong to no entry.
      if (k >= fileLine.size() || fileLine[k] >= entries.size()) continue;
      size_t i = fileLine[k];
      // Any message counts, a warning too; several for one entry are joined with "; ".
      results[i].Error += (results[i].Error.empty() ? "" : "; ") + text;
      if (!dropped[i]) newlyDropped = true;
      dropped[i] = true;
    }
    if (!a.Ok) {
      // Repeating makes sense only if the source will differ. Without a newly dropped entry the
      // same failure would return, so the remaining entries get the full output as their error.
      if (newlyDropped) continue;  // try again without the entries that failed
      for (size_t i = 0; i < entries.size(); ++i)
        if (results[i].Error.empty()) results[i].Error = "GNU as failed: " + a.As.Output + a.Tail;
      return results;
    }

    // Entry addresses from the symbol table.
    std::vector<int64_t> address(entries.size() + 1, -1);
    // Labels not found keep -1, which the range check below turns into an error for the entries on
    // both sides.
    for (const auto& [name, value] : DefinedSymbols(dir)) {
      if (name.rfind(kLabelPrefix, 0) != 0) continue;
      std::string tag = name.substr(4);
      size_t i = tag == "End" ? entries.size() : std::strtoul(tag.c_str(), nullptr, 10);
      if (i <= entries.size()) address[i] = value;
    }
    std::string problem;
    std::vector<uint32_t> undefined = UndefinedReferences(dir, problem);

    for (size_t i = 0; i < entries.size(); ++i) {
      TGnuAsLine& r = results[i];
      if (dropped[i]) continue;
      // Catches a missing label, an entry that moves the address backwards, and an end beyond the
      // extracted bytes, so the substr below stays in range.
      if (address[i] < 0 || address[i + 1] < address[i] ||
          static_cast<size_t>(address[i + 1]) > a.Bytes.size()) {
        r.Error = "no address for this entry in GNU as's symbol table" + problem;
        continue;
      }
      // A relocation belongs to the entry whose half-open range holds it: with labels at 3 and 6,
      // offset 4 marks that entry and offset 6 the next.
      for (uint32_t off : undefined)
        if (off >= address[i] && off < address[i + 1]) r.Error = "uses a symbol it does not define";
      if (!r.Error.empty()) continue;
      r.Bytes = a.Bytes.substr(static_cast<size_t>(address[i]),
                               static_cast<size_t>(address[i + 1] - address[i]));
      r.Ok = true;
    }
    return results;
  }
  // Reached when all eight rounds failed while still finding new entries to drop; those with a
  // message of their own keep it.
  for (size_t i = 0; i < entries.size(); ++i)
    if (!results[i].Ok && results[i].Error.empty()) results[i].Error = "GNU as kept failing";
  return results;
}

}  // namespace tevo::test
