// Text-file reading with byte-order-mark detection and the three line ends.
#include "platform/TextFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/Prefault.h"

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

std::vector<std::string_view> SplitLineViews(const std::string& text) {
  std::vector<std::string_view> lines;
  const size_t n = text.size();
  const char* d = text.data();
  // Room for lines of 16 characters on average, so a source of ordinary
  // lines is split without copying the table as it grows (room not used is
  // never touched).
  lines.reserve(n / 16 + 16);
  TPrefaultCursor ahead;
  ahead.Reset(lines.data(), lines.capacity() * sizeof(std::string_view));
  // The next CR and the next LF at or after i (n when none), each found with
  // memchr and searched again only once passed: linear for any mix of breaks.
  auto find = [d, n](size_t from, char c) -> size_t {
    const void* p = from < n ? std::memchr(d + from, c, n - from) : nullptr;
    return p ? static_cast<size_t>(static_cast<const char*>(p) - d) : n;
  };
  size_t i = 0, nextLf = find(0, '\n'), nextCr = find(0, '\r');
  while (i < n) {
    if (nextLf < i) nextLf = find(i, '\n');
    if (nextCr < i) nextCr = find(i, '\r');
    const size_t k = nextLf < nextCr ? nextLf : nextCr;
    if (k >= n) break;
    lines.emplace_back(d + i, k - i);
    ahead.At(lines.size() * sizeof(std::string_view));
    i = (d[k] == '\r' && k + 1 < n && d[k + 1] == '\n') ? k + 2 : k + 1;
  }
  if (i < n) lines.emplace_back(d + i, n - i);
  return lines;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string_view v : SplitLineViews(text)) lines.emplace_back(v);
  return lines;
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  if (path.find('\0') != std::string::npos) return false;  // the host would see a shorter name
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bytes.clear();
  // The whole file in one allocation when its size is known (a large source
  // grown by appends would need half as much again for a moment).
  TPrefaultCursor ahead;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size > 0) bytes.reserve(static_cast<size_t>(size));
    ahead.Reset(bytes.data(), bytes.capacity());
    std::rewind(f);
  }
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    ahead.At(bytes.size());  // a file grown meanwhile moves the text: the old pages are only mapped
    bytes.append(buf, n);
  }
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace tevo::platform
