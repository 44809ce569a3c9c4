// Reading source text. A UTF-8 or UTF-16 byte-order mark selects that decoding,
// converted to Windows-1252 bytes (characters outside it become "?"); without
// a mark the bytes are taken as they are. Lines end at CR LF, LF or CR.
#pragma once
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

// The same split as views into the text (which must outlive them).
using TLineViews = std::vector<std::string_view>;
TLineViews SplitLineViews(const std::string& text);

// Reads a source into memory: its decoded text and its lines (as
// SplitLineViews gives them). False when it cannot be opened or read.
bool ReadSourceText(const std::string& path, std::string& text, TLineViews& lines);

// Decodes in place (no copy when the text has no byte-order mark).
void DecodeTextInPlace(std::string& bytes);

}  // namespace tevo::platform
