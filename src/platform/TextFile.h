// Reading source text. A UTF-8 or UTF-16 byte-order mark selects that decoding,
// converted to Windows-1252 bytes (characters outside it become "?"); without
// a mark the bytes are taken as they are. Lines end at CR LF, LF or CR.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Memory.h"
#include "platform/Prefault.h"

namespace tevo::platform {

class TMappedFile;

// Splits decoded text into lines without their line ends. A final line end
// does not start another line; text without a final line end keeps its last line.
std::vector<std::string> SplitLines(const std::string& text);

// Decodes raw file bytes into 8-bit text (see above).
std::string DecodeText(const std::string& bytes);

// Reads a whole file; false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::string& bytes);

// The storage of a line table. A resize leaves the views it adds as the bytes
// they have (zeros in new storage) instead of writing them, so that a table
// split on several threads is first written by those threads, each its own
// part: only for a table written in full after a resize.
template <class T>
struct TTableAllocator : TLargeAllocator<T> {
  TTableAllocator() = default;
  template <class U>
  TTableAllocator(const TTableAllocator<U>&) {}
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

// The same split as views into the text (which must outlive them). A large
// table is on large pages (see Memory.h): the lines are read at scattered places.
using TLineViews = std::vector<std::string_view, TTableAllocator<std::string_view>>;
TLineViews SplitLineViews(const std::string& text);
// The same split of n bytes at d, on up to `threads` threads at once.
void SplitLineViews(const char* d, size_t n, TLineViews& lines, unsigned threads);

// The same split as the text comes in: each Feed is given the text so far
// (always at the same place) and takes the lines that have ended in it; the
// final one takes the rest.
class TLineSplitter {
 public:
  TLineSplitter(TLineViews& lines, size_t textSize);
  void Feed(const char* d, size_t n, bool final);

 private:
  TLineViews& lines_;
  TPrefaultCursor ahead_;
  size_t start_ = 0;  // of the line being read
  size_t next_ = 0;   // where the scan goes on
};

// Reads a source: its decoded text and its lines (as SplitLineViews gives
// them). A large file's lines are split on a helper thread while the rest of
// it is read. False when it cannot be opened or read.
// With mapped, a large file without a byte-order mark is mapped there instead
// (see MappedFile.h), text left empty and the lines pointing into the mapping.
bool ReadSourceText(const std::string& path, std::string& text, TLineViews& lines, TMappedFile* mapped = nullptr);

// Decodes in place (no copy when the text has no byte-order mark).
void DecodeTextInPlace(std::string& bytes);

}  // namespace tevo::platform
