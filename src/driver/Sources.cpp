// File table, source list and include stack. Names may use "\" or "/"; both
// separate folders. A bare include name is looked for next to the first
// source; a name with a folder part is relative to the working folder.
#include "driver/Sources.h"

#include "asm/replay/Recorder.h"
#include "driver/Messages.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace tevo {

namespace {

// Keeps each source text once per run and tracks which one is being read. A source number is an
// index shared by table_, which owns the text, and list_, which points at its lines. LoadSource
// fills a slot, PushInclude links and stacks it, PopInclude hands back the place to continue, and
// BeginPass rewinds to source 0 without reading anything again. After Clear the first source must
// be loaded before any other, because slot 0 is where BeginPass starts and what bare names are
// placed by.
constexpr const char* kNewFile = "NEWFILE.ASM";

// Bare: no separator before the last character.
bool IsBare(const std::string& name) {
  if (name.size() < 2) return true;
  // A name without a separator gives npos, which passes too. "a/" finds 1 >= 1 and counts as bare;
  // "a/b" finds 1 against 2 and does not.
  return name.find_first_of("/\\") >= name.size() - 1;
}

}  // namespace

void TSourceFiles::Clear() {
  // Line replay keeps views of the texts: it lets go of them first.
  replay_.BeginRun();
  // Lets a holder of views notice that they belong to texts now gone.
  ++generation_;
  for (auto& e : table_) {
    e.FileName.clear();
    e.ShortName.clear();
    // Lines are views into Text, so they go first.
    e.Lines.clear();
    e.Lines.shrink_to_fit();
    e.Text.clear();
    e.Text.shrink_to_fit();
    e.bHasText = false;
  }
  for (auto& l : list_) l = TSourceListEntry{};
  for (auto& s : stack_) s = TSourceRef{};
  depth_ = 0;
  cSourceListPos = 0;
}

int TSourceFiles::FindByFullName(const std::string& fullName) const {
  for (int i = 0; i < kFileTableSize; ++i)
    if (table_[i].FileName == fullName && table_[i].bHasText) return i;
  return -1;
}

int TSourceFiles::FindByShortName(const std::string& shortName) const {
  for (int i = 0; i < kFileTableSize; ++i)
    if (table_[i].ShortName == shortName && table_[i].bHasText) return i;
  return -1;
}

int TSourceFiles::FindFreeEntry() const {
  for (int i = 0; i < kFileTableSize; ++i)
    if (!table_[i].bHasText) return i;
  return -1;
}

// With "src/main.asm" as first source, "lib.asm" becomes "src/lib.asm". While slot 0 is empty, as
// when the first source itself is loaded, or when its folder cannot be split off, a bare name
// lands in workDir_. A name with a folder part may stay relative; OpenPath resolves it on reading.
std::string TSourceFiles::MakeAbsolute(const std::string& name) const {
  if (!IsBare(name)) return platform::NormalizeSeparators(name);
  const std::string& first = table_[0].FileName;
  if (!first.empty() && !IsBare(first)) {
    if (auto split = SplitPath(first)) return platform::JoinPath(split->Directory, name);
  }
  return platform::JoinPath(workDir_, name);
}

std::string TSourceFiles::OpenPath(const std::string& name) const {
  return platform::ResolveAgainst(workDir_, name);
}

std::optional<TSplitPath> TSourceFiles::SplitPath(const std::string& path) const {
  std::string p = platform::NormalizeSeparators(path);
  if (p.size() >= 2 && p.front() == '[' && p.back() == ']') p = p.substr(1, p.size() - 2);
  TSplitPath out;
  out.NamePart = platform::NamePart(p);
  std::string folder = platform::FolderPart(p);
  out.Directory = folder.empty() ? workDir_ : folder;
  if (!platform::DirectoryExists(OpenPath(out.Directory))) return std::nullopt;
  // A name with wildcards is passed on unchecked, since no single file has to exist for it.
  if (!out.NamePart.empty() && out.NamePart.find_first_of("*?") == std::string::npos) {
    std::string full = platform::JoinPath(out.Directory, out.NamePart);
    if (!platform::FileExists(OpenPath(full))) {
      if (!platform::DirectoryExists(OpenPath(full))) return std::nullopt;
      // The last part turned out to be a folder, so it moves into Directory and the name is left
      // empty.
      out.Directory = full;
      out.NamePart.clear();
    }
  }
  return out;
}

std::string TSourceFiles::FirstSourceFolder() const {
  const std::string& first = table_[0].FileName;
  if (first.empty() || !platform::FileExists(OpenPath(first))) return platform::ExecutableFolder();
  const std::string folder = platform::FolderPart(first);
  return folder.empty() ? workDir_ : folder;
}

// Unlike source names, a data name with a folder part hangs on the first source's folder:
// "data/x.bin" beside "src/main.asm" gives "src/data/x.bin". A name without separator or colon
// comes back unchanged.
std::string TSourceFiles::ResolveDataFileName(const std::string& name) const {
  if (name.find_first_of("/\\:") == std::string::npos) return name;
  std::string n = platform::NormalizeSeparators(name);
  if (platform::IsAbsolute(n)) return n;
  return platform::JoinPath(FirstSourceFolder(), n);
}

std::string TSourceFiles::LoadSource(const std::string& rawName) {
  std::string name = MakeAbsolute(rawName);
  int found = FindByFullName(name);
  if (found >= 0) return table_[found].ShortName;
  int free = FindFreeEntry();
  // A full table stores nothing; the caller gets only the placeholder name.
  if (free < 0) return kNewFile;
  TSource& e = table_[free];
  e.Lines.clear();
  e.Text.clear();
  // Set before reading, so an unreadable file keeps its slot and is not tried again in this run.
  e.bHasText = true;
  e.FileName = name;
  e.ShortName = name.empty() ? kNewFile : platform::NamePart(name);
  if (e.ShortName.empty()) e.ShortName = kNewFile;
  msg_.AssemblingLine(e.ShortName);
  // A missing or unreadable file (or a folder) loads as an empty source.
  std::string path = OpenPath(name);
  if (!platform::FileExists(path) || !platform::ReadSourceText(path, e.Text, e.Lines)) {
    e.Text.clear();
    e.Lines.clear();
  }
  return e.ShortName;
}

void TSourceFiles::BeginPass() {
  // A pass may have ended inside an include. Entry 0 has no position to return to, so the release
  // starts at 1.
  for (int i = 1; i <= depth_ && i < kIncludeStackSize; ++i) stack_[i].ReturnLexPos.Release();
  depth_ = 0;
  stack_[0].RefListIndex = 0;
  list_[0].SourceLines = table_[0].bHasText ? &table_[0].Lines : nullptr;
  list_[0].ShortName = table_[0].ShortName;
  cSourceListPos = 0;
}

int TSourceFiles::PushInclude(const std::string& name, const TLexPos& returnPos) {
  // A missing file would assemble as an empty text and the program would
  // lack it without a word: it is an error, naming where it was looked for.
  const std::string path = OpenPath(MakeAbsolute(name));
  if (!platform::FileExists(path)) {
    msg_.Error(ecFileNotFound);
    msg_.Note("no file " + QuotedName(name) + ": looked for " + QuotedName(path) +
                  (IsBare(name) ? std::string(" (a bare name is looked for next to the first source)")
                                : std::string(" (a name with a folder part is relative to the current folder)")));
    return -1;
  }
  std::string shortName = LoadSource(name);
  int n = FindByShortName(shortName);
  if (n < 0) {
    msg_.Error(ecInternal);
    return -1;
  }
  list_[n].SourceLines = &table_[n].Lines;
  list_[n].ShortName = table_[n].ShortName;
  // Looks through the active levels only: a file may be included twice in a row, but not from
  // within itself.
  for (int i = 0; i <= depth_; ++i) {
    if (stack_[i].RefListIndex == n) {
      msg_.Error(ecSyntax);
      return -1;
    }
  }
  // 255 is the last index of stack_; one level more would write past its end.
  if (depth_ >= kMaxIncludeDepth) {
    msg_.Error(ecOutOfResources);
    return -1;
  }
  ++depth_;
  stack_[depth_].RefListIndex = n;
  stack_[depth_].ReturnLexPos = returnPos;
  cSourceListPos = n;
  return n;
}

// Does not set cSourceListPos back; the caller continues from the position handed out.
bool TSourceFiles::PopInclude(TLexPos& returnPos) {
  if (depth_ <= 0) return false;
  returnPos = std::move(stack_[depth_].ReturnLexPos);
  stack_[depth_].ReturnLexPos.Release();
  stack_[depth_].RefListIndex = 0;
  --depth_;
  return true;
}

void TSourceFiles::EndOfRun() {
  for (int i = 1; i <= depth_ && i < kIncludeStackSize; ++i) stack_[i].ReturnLexPos.Release();
  depth_ = 0;
  // table_ keeps its names here, because the driver's redefinition report still reads them after
  // this call.
  for (auto& l : list_) l = TSourceListEntry{};
}

std::string TSourceFiles::CurrentShortName() const {
  int n = cSourceListPos;
  if (n < 0 || n >= kFileTableSize) return kNewFile;
  if (!list_[n].ShortName.empty()) return list_[n].ShortName;
  return table_[n].ShortName.empty() ? kNewFile : table_[n].ShortName;
}

}  // namespace tevo
