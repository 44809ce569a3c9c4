// Text-file reading with byte-order-mark detection and the three line ends.
#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/Memory.h"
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

TLineViews SplitLineViews(const std::string& text) {
  TLineViews lines;
  const size_t n = text.size();
  const char* d = text.data();
  // Room for lines of 16 characters on average, so a source of ordinary
  // lines is split without copying the table as it grows (room not used is
  // never touched).
  lines.reserve(n / 16 + 16);
  TPrefaultCursor ahead;
  ahead.Reset(lines.data(), lines.capacity() * sizeof(std::string_view));
  size_t start = 0;  // of the line being read
  // A CR or LF at k ends the line, unless it is the LF of a CR LF already taken.
  auto lineEnd = [&](size_t k) {
    if (k < start) return;
    lines.emplace_back(d + start, k - start);
    ahead.At(lines.size() * sizeof(std::string_view));
    start = (d[k] == '\r' && k + 1 < n && d[k + 1] == '\n') ? k + 2 : k + 1;
  };
  size_t i = 0;
#ifdef __SSE2__
  // Sixteen bytes at a time: a bit for each CR and LF among them.
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    auto m = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, cr))));
    for (; m != 0; m &= m - 1) lineEnd(i + static_cast<size_t>(std::countr_zero(m)));
  }
#endif
  for (; i < n; ++i)
    if (d[i] == '\n' || d[i] == '\r') lineEnd(i);
  if (start < n) lines.emplace_back(d + start, n - start);
  return lines;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string_view v : SplitLineViews(text)) lines.emplace_back(v);
  return lines;
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  if (path.find('\0') != std::string::npos) return false;  // the host would see a shorter name
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes.clear();
  // The whole file in one allocation when its size is known (a large source
  // grown by appends would need half as much again for a moment), on large
  // pages, read straight into it a piece at a time: each piece is made room
  // for just before it is read (the zeros go into pages mapped ahead, and
  // are still in the cache when the read overwrites them).
  TPrefaultCursor ahead;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    bytes.reserve(static_cast<size_t>(st.st_size));
    AdviseLargePages(bytes.data(), bytes.capacity());
    ahead.Reset(bytes.data(), bytes.capacity());
  }
  // Reads up to n bytes at p: the count, 0 at the end, -1 on an error.
  auto readSome = [fd](char* p, size_t n) {
    ssize_t got;
    do {
      got = ::read(fd, p, n);
    } while (got < 0 && errno == EINTR);
    return got;
  };
  constexpr size_t kPiece = size_t{1} << 17;
  bool ok = true;
  for (;;) {
    const size_t have = bytes.size(), room = bytes.capacity() - have;
    ssize_t got;
    if (room < kPiece / 4) {
      // Little or no room left (the file grew meanwhile, or has no size):
      // through a buffer, the text grown as needed.
      char buf[1 << 16];
      got = readSome(buf, sizeof buf);
      if (got > 0) bytes.append(buf, static_cast<size_t>(got));
    } else {
      const size_t piece = room < kPiece ? room : kPiece;
      ahead.At(have);
      bytes.resize(have + piece);
      got = readSome(bytes.data() + have, piece);
      bytes.resize(have + static_cast<size_t>(got > 0 ? got : 0));
    }
    if (got <= 0) {
      ok = got == 0;
      break;
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace tevo::platform
