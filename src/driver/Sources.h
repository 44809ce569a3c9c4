// Source files: the 256-entry file table that loads each file once per run,
// the source list (the lexer's view of the same texts by source number), the
// 255-deep include stack, and the rules that place source and data-file names.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/LexPos.h"
#include "platform/TextFile.h"

namespace tevo {

class IStatementRecorder;
class TMessages;

constexpr int kFileTableSize = 256;
constexpr int kIncludeStackSize = 256;  // entries 0..255; entry 0 is the first source
constexpr int kMaxIncludeDepth = 255;

// A source's lines: views into its text, without their line ends.
using TSourceLines = platform::TLineViews;

// One entry of the file table.
struct TSource {
  std::string FileName;   // full name as used to load; empty when free
  std::string ShortName;  // name part of FileName, or "NEWFILE.ASM"
  std::string Text;       // the decoded file, which Lines point into
  TSourceLines Lines;
  bool bHasText = false;  // the entry holds a (possibly empty) text
};

// One entry of the source list.
struct TSourceListEntry {
  const TSourceLines* SourceLines = nullptr;
  std::string ShortName;
};

// One entry of the include stack.
struct TSourceRef {
  int32_t RefListIndex = 0;
  TLexPos ReturnLexPos;
};

// Result of a split path: the folder (absolute or relative as given, "/" for
// the root) and the name part ("" when the path names a folder).
struct TSplitPath {
  std::string Directory;
  std::string NamePart;
};

class TSourceFiles {
 public:
  // Errors go to msg; relative names are resolved against workDir; the
  // replay lets go of its views of the texts before they are freed.
  TSourceFiles(TMessages& msg, const std::string& workDir, IStatementRecorder& replay)
      : msg_(msg), workDir_(workDir), replay_(replay) {}

  // Run set-up and tear-down: every entry empty.
  void Clear();
  // Advances with every Clear: texts read before may be gone.
  uint32_t Generation() const { return generation_; }

  std::string LoadSource(const std::string& name);
  int FindByFullName(const std::string& fullName) const;
  int FindByShortName(const std::string& shortName) const;
  int FindFreeEntry() const;
  std::string MakeAbsolute(const std::string& name) const;
  std::optional<TSplitPath> SplitPath(const std::string& path) const;
  std::string ResolveDataFileName(const std::string& name) const;
  // The folder of the first source, or the executable's folder when the first
  // source does not exist: where names with a folder part are placed.
  std::string FirstSourceFolder() const;

  // Pass start: include depth 0 and the first source in source-list entry 0.
  void BeginPass();

  // The INCLUDE statement once its file name has been evaluated: loads and
  // pushes the file. Returns the new source number, or reports its error
  // (245 File Not Found, 217 Internal Error, 201 recursive include, 212 too
  // deep) and returns -1.
  // The caller has saved the lexer position to continue at afterwards.
  int PushInclude(const std::string& name, const TLexPos& returnPos);

  // End of the current source: pops one include level. Returns false when
  // no include is active; otherwise fills the position to continue at.
  bool PopInclude(TLexPos& returnPos);

  // End of a run: the source list forgets its texts, saved positions are released.
  void EndOfRun();

  const TSource& Entry(int n) const { return table_[n]; }
  const TSourceListEntry& ListEntry(int n) const { return list_[n]; }

  // The source the lexer is reading (the lexer's cSourceListPos).
  int32_t cSourceListPos = 0;
  std::string CurrentShortName() const;

 private:
  uint32_t generation_ = 0;
  std::string OpenPath(const std::string& name) const;  // where to read a name from
  TMessages& msg_;
  const std::string& workDir_;
  IStatementRecorder& replay_;
  TSource table_[kFileTableSize];
  TSourceListEntry list_[kFileTableSize];
  TSourceRef stack_[kIncludeStackSize];
  int depth_ = 0;
};

}  // namespace tevo
