// Reading source text. A UTF-8 or UTF-16 byte-order mark selects that decoding,
// converted to Windows-1252 bytes (characters outside it become "?"); without
// a mark the bytes are taken as they are. Lines end at CR LF, LF or CR.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tevo::platform {

// Splits decoded text into lines without their line ends. A final line end
// does not start another line; text without a final line end keeps its last line.
std::vector<std::string> SplitLines(const std::string& text);

// Decodes raw file bytes into 8-bit text (see above).
std::string DecodeText(const std::string& bytes);

// Reads a whole file; false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::string& bytes);

// The same split as views into the text (which must outlive them and stay
// where it is). A line is kept as where it starts and how long it is: half
// the room of a view, for a table as long as the source.
class TLineViews {
 public:
  std::string_view operator[](size_t i) const { return {base_ + spans_[i].Start, spans_[i].Length}; }
  size_t size() const { return spans_.size(); }
  bool empty() const { return spans_.empty(); }
  std::string_view front() const { return (*this)[0]; }
  std::string_view back() const { return (*this)[size() - 1]; }
  void clear() { spans_.clear(); }
  void shrink_to_fit() { spans_.shrink_to_fit(); }

  class const_iterator {
   public:
    const_iterator(const TLineViews* t, size_t i) : t_(t), i_(i) {}
    std::string_view operator*() const { return (*t_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

   private:
    const TLineViews* t_;
    size_t i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  friend TLineViews SplitLineViews(const std::string& text);
  struct TSpan {
    uint32_t Start;
    uint32_t Length;
  };
  const char* base_ = nullptr;
  std::vector<TSpan> spans_;
};
TLineViews SplitLineViews(const std::string& text);

// Reads a source into memory: its decoded text and its lines (as
// SplitLineViews gives them). False when it cannot be opened or read.
bool ReadSourceText(const std::string& path, std::string& text, TLineViews& lines);

// Decodes in place (no copy when the text has no byte-order mark).
void DecodeTextInPlace(std::string& bytes);

}  // namespace tevo::platform
