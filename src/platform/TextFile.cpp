// Text-file reading with byte-order-mark detection and the three line ends.
#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/MappedFile.h"
#include "platform/Memory.h"
#include "platform/Prefault.h"
#include "platform/Threads.h"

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

TLineSplitter::TLineSplitter(TLineViews& lines, size_t textSize) : lines_(lines) {
  // Room for lines of 16 characters on average, so a source of ordinary
  // lines is split without copying the table as it grows (room not used is
  // never touched).
  lines_.reserve(textSize / 16 + 16);
  ahead_.Reset(lines_.data(), lines_.capacity() * sizeof(std::string_view));
}

#ifdef __SSE2__
namespace {
// A bit for each CR and LF among the sixteen bytes at p.
inline unsigned LineEndBits(const char* p) {
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(b, _mm_set1_epi8('\r')))));
}
}  // namespace
#endif

void TLineSplitter::Feed(const char* d, size_t n, bool final) {
  // A CR or LF at k ends the line, unless it is the LF of a CR LF already
  // taken. A CR that is the last byte so far waits for the next one.
  auto lineEnd = [&](size_t k) {
    if (k < start_) return true;
    if (!final && d[k] == '\r' && k + 1 == n) return false;
    lines_.emplace_back(d + start_, k - start_);
    ahead_.At(lines_.size() * sizeof(std::string_view));
    start_ = (d[k] == '\r' && k + 1 < n && d[k + 1] == '\n') ? k + 2 : k + 1;
    return true;
  };
  size_t i = next_;
#ifdef __SSE2__
  // Sixteen bytes at a time.
  for (; i + 16 <= n; i += 16) {
    for (unsigned m = LineEndBits(d + i); m != 0; m &= m - 1) {
      const size_t k = i + static_cast<size_t>(std::countr_zero(m));
      if (!lineEnd(k)) {
        next_ = k;
        return;
      }
    }
  }
#endif
  if (!final) {  // the rest with the next bytes
    next_ = i;
    return;
  }
  for (; i < n; ++i)
    if (d[i] == '\n' || d[i] == '\r') lineEnd(i);
  next_ = n;
  if (start_ < n) lines_.emplace_back(d + start_, n - start_);
  start_ = n;
}

namespace {

// The lines of d[begin, end), a line starting at begin: as TLineSplitter
// takes them, the text ending at end when last, and otherwise end coming
// just after a LF (so a CR LF is never cut in two). Written to out when it
// is given; gives their count.
size_t SplitPiece(const char* d, size_t begin, size_t end, bool last, std::string_view* out) {
  size_t count = 0, start = begin;
  auto lineEnd = [&](size_t k) {
    if (d[k] == '\n' && k > begin && d[k - 1] == '\r') {  // the LF of a CR LF
      start = k + 1;
      return;
    }
    if (out) out[count] = std::string_view(d + start, k - start);
    ++count;
    start = k + 1;
  };
  size_t i = begin;
#ifdef __SSE2__
  for (; i + 16 <= end; i += 16)
    for (unsigned m = LineEndBits(d + i); m != 0; m &= m - 1) lineEnd(i + static_cast<size_t>(std::countr_zero(m)));
#endif
  for (; i < end; ++i)
    if (d[i] == '\n' || d[i] == '\r') lineEnd(i);
  if (last && start < end) {
    if (out) out[count] = std::string_view(d + start, end - start);
    ++count;
  }
  return count;
}

}  // namespace

void SplitLineViews(const char* d, size_t n, TLineViews& lines, unsigned threads) {
  lines.clear();
  constexpr unsigned kMaxParts = 8;
  // Parts of about equal size, each but the last ending just after a LF.
  const unsigned parts = std::max(1u, std::min(threads, kMaxParts));
  size_t bound[kMaxParts + 1] = {};
  for (unsigned k = 1; k < parts; ++k) {
    size_t at = std::max(bound[k - 1], static_cast<size_t>(static_cast<unsigned __int128>(n) * k / parts));
    const void* lf = at < n ? std::memchr(d + at, '\n', n - at) : nullptr;
    bound[k] = lf ? static_cast<size_t>(static_cast<const char*>(lf) - d) + 1 : n;
  }
  bound[parts] = n;
  // Each part is counted, then written where the parts before it end, by
  // the same thread; the table is sized in between (its pages left to the
  // threads that write them).
  size_t count[kMaxParts] = {};
  std::atomic<unsigned> counted{0};
  std::atomic<int> go{0};  // 1: write, -1: stop
  std::string_view* table = nullptr;
  size_t base[kMaxParts] = {};
  // The part that reaches the end is the last (any after it are empty).
  auto work = [&](unsigned k) {
    const bool last = bound[k + 1] == n;
    count[k] = SplitPiece(d, bound[k], bound[k + 1], last, nullptr);
    counted.fetch_add(1, std::memory_order_release);
    int g;
    for (int spin = 0; (g = go.load(std::memory_order_acquire)) == 0; ++spin) {
      if (spin % 256 == 255) std::this_thread::yield();
      CpuRelax();
    }
    if (g > 0) SplitPiece(d, bound[k], bound[k + 1], last, table + base[k]);
  };
  std::thread helpers[kMaxParts];
  unsigned started = 1;
  for (; started < parts; ++started) {
    try {
      helpers[started] = StartHelperThread([&work, started] { work(started); });
    } catch (const std::system_error&) {  // fewer threads: the rest here
      break;
    }
  }
  auto join = [&] {
    for (unsigned k = 1; k < started; ++k) helpers[k].join();
  };
  try {
    for (unsigned k = started; k < parts; ++k) count[k] = SplitPiece(d, bound[k], bound[k + 1], bound[k + 1] == n, nullptr);
    count[0] = SplitPiece(d, bound[0], bound[1], bound[1] == n, nullptr);
    for (int spin = 0; counted.load(std::memory_order_acquire) + 1 < started; ++spin) {
      if (spin % 256 == 255) std::this_thread::yield();
      CpuRelax();
    }
    size_t total = 0;
    for (unsigned k = 0; k < parts; ++k) {
      base[k] = total;
      total += count[k];
    }
    // Room as the other split reserves it (lines of 16 characters on
    // average), so the large buffers lie as they do for a source read in.
    lines.reserve(std::max(total, n / 16 + 16));
    lines.resize(total);
    table = lines.data();
  } catch (...) {
    go.store(-1, std::memory_order_release);
    join();
    lines.clear();
    throw;
  }
  go.store(1, std::memory_order_release);
  SplitPiece(d, bound[0], bound[1], bound[1] == n, table + base[0]);
  for (unsigned k = started; k < parts; ++k) SplitPiece(d, bound[k], bound[k + 1], bound[k + 1] == n, table + base[k]);
  join();
}

TLineViews SplitLineViews(const std::string& text) {
  TLineViews lines;
  TLineSplitter split(lines, text.size());
  split.Feed(text.data(), text.size(), true);
  return lines;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string_view v : SplitLineViews(text)) lines.emplace_back(v);
  return lines;
}

namespace {

// Reads the open file into bytes (see ReadFileBytes). After each piece read
// into the room reserved at the start, progress(base, size) is called; before
// the text could move (the file grew, or its size was not known), moving() is.
template <class P, class M>
bool ReadOpenFile(int fd, std::string& bytes, P&& progress, M&& moving) {
  bytes.clear();
  // The whole file in one allocation when its size is known (a large source
  // grown by appends would need half as much again for a moment), read
  // straight into it a piece at a time: each piece is made room for just
  // before it is read (the zeros go into pages mapped ahead, and are still in
  // the cache when the read overwrites them). Plain pages: the read outruns
  // the helper, and a large page cleared here can stall it for milliseconds.
  TPrefaultCursor ahead;
  struct stat st {};
  bool sized = false;  // room was made for the whole file
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    bytes.reserve(static_cast<size_t>(st.st_size));
    ahead.Reset(bytes.data(), bytes.capacity());
    sized = true;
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
  for (;;) {
    const size_t have = bytes.size(), room = bytes.capacity() - have;
    ssize_t got;
    if (sized ? room == 0 : room < kPiece / 4) {
      // No room left (the file grew meanwhile), or little and the size is
      // not known: through a buffer, the text grown as needed.
      char buf[1 << 16];
      got = readSome(buf, sizeof buf);
      if (got > 0) {
        if (bytes.size() + static_cast<size_t>(got) > bytes.capacity()) moving();
        bytes.append(buf, static_cast<size_t>(got));
      }
    } else {
      const size_t piece = room < kPiece ? room : kPiece;
      ahead.At(have);
      bytes.resize(have + piece);
      got = readSome(bytes.data() + have, piece);
      bytes.resize(have + static_cast<size_t>(got > 0 ? got : 0));
      if (got > 0) progress(static_cast<const char*>(bytes.data()), bytes.size());
    }
    if (got <= 0) return got == 0;
  }
}

int OpenForReading(const std::string& path) {
  if (path.find('\0') != std::string::npos) return -1;  // the host would see a shorter name
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// From this size a source's lines are split on a helper thread while the rest
// is read; a mapped one is split on this many threads at once.
constexpr off_t kSplitWhileReadingFrom = off_t{1} << 20;
constexpr unsigned kSplitThreads = 4;

// The helper that splits a source's lines behind the read. Its state: the
// bytes read so far (published after the bytes), and whether the read is
// done or the lines are given up (the text is about to move, or needs decoding).
class TSplitFollower {
 public:
  TSplitFollower(TLineViews& lines, size_t size) : split_(lines, size) {
    thread_ = StartHelperThread([this] { Run(); });
  }
  ~TSplitFollower() { GiveUp(); }
  TSplitFollower(const TSplitFollower&) = delete;
  TSplitFollower& operator=(const TSplitFollower&) = delete;

  void Progress(const char* base, size_t size) {
    base_.store(base, std::memory_order_relaxed);  // never changes while the helper runs
    size_.store(size, std::memory_order_release);
  }
  // Stops the helper; its lines are then incomplete.
  void GiveUp() { Stop(kGiveUp); }
  // The text is whole (size bytes at base): true when the lines are all there.
  bool Finish(const char* base, size_t size) {
    Progress(base, size);
    Stop(kDone);
    return !failed_;
  }

 private:
  enum { kReading, kDone, kGiveUp };
  void Stop(int state) {
    if (!thread_.joinable()) return;
    state_.store(state, std::memory_order_release);
    thread_.join();
  }
  void Run() {
    size_t fed = 0;
    try {
      for (int idle = 0;;) {
        const int state = state_.load(std::memory_order_acquire);
        if (state == kGiveUp) return;
        const size_t size = size_.load(std::memory_order_acquire);
        const char* base = base_.load(std::memory_order_relaxed);
        if (state == kDone) {
          split_.Feed(base, size, true);
          return;
        }
        if (size > fed) {
          split_.Feed(base, size, false);
          fed = size;
          idle = 0;
        } else if (++idle % 64 == 0) {
          std::this_thread::yield();
        } else {
          CpuRelax();
        }
      }
    } catch (...) {  // no room for the lines: split again where the error can be reported
      failed_ = true;
    }
  }

  TLineSplitter split_;
  std::atomic<const char*> base_{nullptr};
  std::atomic<size_t> size_{0};
  std::atomic<int> state_{kReading};
  bool failed_ = false;  // read after the join
  std::thread thread_;
};

}  // namespace

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  const int fd = OpenForReading(path);
  if (fd < 0) return false;
  const bool ok = ReadOpenFile(fd, bytes, [](const char*, size_t) {}, [] {});
  ::close(fd);
  return ok;
}

bool ReadSourceText(const std::string& path, std::string& text, TLineViews& lines, TMappedFile* mapped) {
  lines.clear();
  text.clear();
  if (mapped) mapped->Reset();
  const int fd = OpenForReading(path);
  if (fd < 0) return false;
  struct stat st {};
  const bool large = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= kSplitWhileReadingFrom;
  // A large file without a byte-order mark is read where the system keeps it.
  if (large && mapped && mapped->Map(fd, st)) {
    const std::string_view start(mapped->Data(), 3);
    if (!HasByteOrderMark(std::string(start))) {
      SplitLineViews(mapped->Data(), mapped->Size(), lines,
                     std::clamp(std::thread::hardware_concurrency(), 1u, kSplitThreads));
      return true;
    }
    mapped->Reset();  // closes fd too
    return ReadSourceText(path, text, lines, nullptr);
  }
  std::optional<TSplitFollower> follower;
  if (large) {
    try {
      follower.emplace(lines, static_cast<size_t>(st.st_size));
    } catch (const std::system_error&) {  // no thread: the lines are split after the read
    }
  }
  bool moved = false;
  const bool ok = ReadOpenFile(
      fd, text,
      [&](const char* base, size_t size) {
        if (follower) follower->Progress(base, size);
      },
      [&] {
        if (follower) follower->GiveUp();
        moved = true;
      });
  ::close(fd);
  bool split = false;
  if (follower && ok && !moved && !HasByteOrderMark(text))
    split = follower->Finish(text.data(), text.size());
  else if (follower)
    follower->GiveUp();
  follower.reset();
  if (!ok) {
    lines.clear();
    return false;
  }
  if (!split) {
    DecodeTextInPlace(text);
    lines = SplitLineViews(text);
  }
  return true;
}

}  // namespace tevo::platform
