// Lines of the same text: see TextTwins.h.
#include "asm/TextTwins.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "platform/Threads.h"

namespace tevo {

namespace {
constexpr uint32_t kPublishEvery = 256;  // lines between two reports of the helper's progress
constexpr size_t kFirstTable = size_t{1} << 12;  // entries; kept at most three quarters full
constexpr auto kWatchFor = std::chrono::milliseconds(20);
}  // namespace

TTextTwins::~TTextTwins() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    quit_ = true;
  }
  stop_ = true;
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void TTextTwins::Clear() {
  stop_ = true;
  {
    std::unique_lock<std::mutex> l(mutex_);
    idle_.wait(l, [this] { return !busy_; });
    queued_ = taken_ = 0;
    drop_ = false;
    for (int k = 0; k < count_; ++k) jobs_[k].reset();
    count_ = 0;
    DropTable();
  }
  stop_ = false;
}

void TTextTwins::DropTexts() {
  if (bNoThread_ || !thread_.joinable()) {
    DropTable();
    return;
  }
  // The helper lets go of its table once the jobs handed over so far are
  // done (freeing it takes the thread that does it a while).
  {
    std::lock_guard<std::mutex> g(mutex_);
    drop_ = true;
    dropAt_ = queued_;
  }
  wake_.notify_one();
}

void TTextTwins::DropTable() {
  std::vector<TEntry>().swap(table_);
  entries_ = 0;
}

int TTextTwins::Add(const TSourceLines* lines, void* out, size_t stride) {
  if (count_ >= kMaxSources || lines->size() > kMaxLine) return -1;
  auto j = std::make_unique<TJob>();
  j->Lines = lines;
  j->Count = static_cast<uint32_t>(lines->size());
  j->Out = static_cast<uint8_t*>(out);
  j->Stride = stride;
  const int source = count_;
  jobs_[source] = std::move(j);
  ++count_;
  if (!bNoThread_ && !thread_.joinable()) {
    try {
      thread_ = platform::StartHelperThread([this] { Run(); });
    } catch (...) {  // no thread: the lines are worked out here, at once
      bNoThread_ = true;
    }
  }
  if (bNoThread_) {
    Work(*jobs_[source], source);
    return source;
  }
  {
    std::lock_guard<std::mutex> g(mutex_);
    ++queued_;
  }
  wake_.notify_one();
  return source;
}

void TTextTwins::WaitFor(TJob& j, uint32_t line) {
  uint32_t done = j.Done.load(std::memory_order_acquire);
  // The helper is rarely far behind, and a thread put to sleep may take
  // milliseconds to be woken on a virtual machine: the count is watched for
  // a while before sleeping on it.
  if (done < line) {
    const auto until = std::chrono::steady_clock::now() + kWatchFor;
    do {
      for (int k = 0; k < 256 && done < line; ++k) {
        platform::CpuRelax();
        done = j.Done.load(std::memory_order_acquire);
      }
      if (done < line) std::this_thread::yield();  // the helper may share this core
    } while (done < line && std::chrono::steady_clock::now() < until);
  }
  while (done < line) {
    j.Done.wait(done, std::memory_order_acquire);
    done = j.Done.load(std::memory_order_acquire);
  }
  j.Known = done;
}

void TTextTwins::Run() {
  std::unique_lock<std::mutex> l(mutex_);
  for (;;) {
    wake_.wait(l, [this] { return quit_ || taken_ < queued_ || drop_; });
    if (quit_) return;
    if (drop_ && taken_ == dropAt_) {
      drop_ = false;
      busy_ = true;
      l.unlock();
      DropTable();
      l.lock();
      busy_ = false;
      idle_.notify_all();
      continue;
    }
    const int source = static_cast<int>(taken_++);
    TJob& j = *jobs_[source];
    busy_ = true;
    l.unlock();
    Work(j, source);
    l.lock();
    busy_ = false;
    idle_.notify_all();
  }
}

void TTextTwins::Work(TJob& j, int source) {
  const TSourceLines& lines = *j.Lines;
  uint32_t line = 1;
  try {
    for (; line <= j.Count; ++line) {
      if (line % kPublishEvery == 0) {
        if (stop_.load(std::memory_order_relaxed)) return;
        j.Done.store(line - 1, std::memory_order_release);
        j.Done.notify_all();
      }
      const std::string_view text = lines[line - 1];
      if (!MayShare(text)) continue;
      if (4 * (entries_ + 1) > 3 * table_.size()) Grow();
      const uint32_t h = TextHash(text);
      const size_t mask = table_.size() - 1;
      for (size_t at = h & mask;; at = (at + 1) & mask) {
        TEntry& e = table_[at];
        if (e.Code == 0) {
          e = TEntry{h, Code(source, line)};
          ++entries_;
          break;
        }
        if (e.Hash == h && (*jobs_[SourceOf(e.Code)]->Lines)[LineOf(e.Code) - 1] == text) {
          std::memcpy(j.Out + line * j.Stride, &e.Code, sizeof e.Code);
          e.Code = Code(source, line);
          break;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    // No room for the table: the lines left have no twins (they are assembled).
  }
  j.Done.store(j.Count, std::memory_order_release);
  j.Done.notify_all();
}

void TTextTwins::Grow() {
  std::vector<TEntry> bigger(table_.empty() ? kFirstTable : 2 * table_.size(), TEntry{0, 0});
  const size_t mask = bigger.size() - 1;
  for (const TEntry& e : table_) {
    if (e.Code == 0) continue;
    size_t at = e.Hash & mask;
    while (bigger[at].Code != 0) at = (at + 1) & mask;
    bigger[at] = e;
  }
  table_ = std::move(bigger);
}

uint32_t TTextTwins::TextHash(std::string_view text) {
  // Eight bytes at a time, multiplied in; the last few bytes on their own.
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = text.size() * kMul;
  const char* p = text.data();
  size_t n = text.size();
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  if (n > 0) {
    // The last eight bytes of the text (the tail and some bytes before it),
    // or the few bytes of a short one.
    uint64_t w = 0;
    if (text.size() >= 8)
      std::memcpy(&w, text.data() + text.size() - 8, 8);
    else
      for (size_t i = 0; i < n; ++i) w = w << 8 | static_cast<uint8_t>(p[i]);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace tevo
