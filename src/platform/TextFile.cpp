// Text-file reading with byte-order-mark detection and the three line ends.
#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tevo::platform {

namespace {

// Unicode code points of Windows-1252 bytes 0x80..0x9F (0 where undefined).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0};

char ToCp1252(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] != 0 && kCp1252High[i] == cp) return static_cast<char>(0x80 + i);
  return '?';
}

std::string DecodeUtf8(const std::string& s, size_t start) {
  std::string out;
  out.reserve(s.size());
  size_t i = start;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {  // malformed: keep a marker, go on
      out += '?';
      ++i;
      continue;
    }
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    out += ToCp1252(cp);
    i += len;
  }
  return out;
}

std::string DecodeUtf16(const std::string& s, size_t start, bool bigEndian) {
  std::string out;
  out.reserve(s.size() / 2);
  auto unit = [&](size_t i) -> uint32_t {
    auto b0 = static_cast<unsigned char>(s[i]), b1 = static_cast<unsigned char>(s[i + 1]);
    return bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
  };
  size_t i = start;
  while (i + 1 < s.size()) {
    uint32_t u = unit(i);
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size()) {
      uint32_t lo = unit(i);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        i += 2;
        out += '?';  // outside the code page
        continue;
      }
    }
    out += ToCp1252(u);
  }
  return out;
}

}  // namespace

static bool HasByteOrderMark(const std::string& b) {
  return (b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0) ||
         (b.size() >= 2 && (b.compare(0, 2, "\xFF\xFE") == 0 || b.compare(0, 2, "\xFE\xFF") == 0));
}

std::string DecodeText(const std::string& b) {
  if (b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0) return DecodeUtf8(b, 3);
  if (b.size() >= 2 && b.compare(0, 2, "\xFF\xFE") == 0) return DecodeUtf16(b, 2, false);
  if (b.size() >= 2 && b.compare(0, 2, "\xFE\xFF") == 0) return DecodeUtf16(b, 2, true);
  return b;
}

void DecodeTextInPlace(std::string& b) {
  if (HasByteOrderMark(b)) b = DecodeText(b);
}

TLineViews SplitLineViews(const std::string& text) {
  TLineViews lines;
  const char* d = text.data();
  const size_t n = text.size();
  lines.base_ = d;
  // Room for lines of 16 characters on average: a source of ordinary lines
  // is split without copying the table as it grows. (Sources are far below
  // 4 GB: the memory ceiling stops them at 1 GB.)
  std::vector<TLineViews::TSpan>& spans = lines.spans_;
  spans.reserve(n / 16 + 16);
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = d[i];
    if (c > '\r' || (c != '\n' && c != '\r')) continue;
    spans.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(i - start)});
    if (c == '\r' && i + 1 < n && d[i + 1] == '\n') ++i;  // CR LF: one line end
    start = i + 1;
  }
  if (start < n) spans.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(n - start)});
  return lines;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string_view v : SplitLineViews(text)) lines.emplace_back(v);
  return lines;
}

namespace {

#ifdef _WIN32
// Bytes as they are (no text-mode translation), not inherited by commands.
constexpr int kReadFlags = O_RDONLY | O_BINARY | O_NOINHERIT;
#else
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC;
#endif

int OpenForReading(const std::string& path) {
  if (path.find('\0') != std::string::npos) return -1;  // the host would see a shorter name
  return ::open(path.c_str(), kReadFlags);
}

// Reads the open file into bytes: straight into one allocation when its size
// is known, and on until the end either way (a file under /proc reports no
// size, and a file may grow while it is read): what comes past the room is
// read through a buffer, so the text is not moved only to find the end.
bool ReadOpenFile(int fd, std::string& bytes) {
  bytes.clear();
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  auto readSome = [fd](char* p, size_t n) {
    ssize_t got;
    do {
      got = ::read(fd, p, n);
    } while (got < 0 && errno == EINTR);
    return got;
  };
  for (;;) {
    const size_t have = bytes.size(), room = bytes.capacity() - have;
    ssize_t got;
    if (room > 0) {
      bytes.resize(have + room);
      got = readSome(bytes.data() + have, room);
      bytes.resize(have + static_cast<size_t>(got > 0 ? got : 0));
    } else {
      char buf[1 << 16];
      got = readSome(buf, sizeof buf);
      if (got > 0) bytes.append(buf, static_cast<size_t>(got));
    }
    if (got <= 0) return got == 0;
  }
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  const int fd = OpenForReading(path);
  if (fd < 0) return false;
  const bool ok = ReadOpenFile(fd, bytes);
  ::close(fd);
  return ok;
}

bool ReadSourceText(const std::string& path, std::string& text, TLineViews& lines) {
  lines.clear();
  text.clear();
  if (!ReadFileBytes(path, text)) {
    text.clear();
    return false;
  }
  DecodeTextInPlace(text);
  if (text.size() > UINT32_MAX) {  // past what a line table holds: not read
    text.clear();
    return false;
  }
  lines = SplitLineViews(text);
  return true;
}

}  // namespace tevo::platform
