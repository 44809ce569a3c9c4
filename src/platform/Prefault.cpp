// The helper thread that maps pages ahead: see Prefault.h.
#include "platform/Prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/Memory.h"
#include "platform/Threads.h"

namespace tevo::platform {

namespace {

#ifdef MADV_POPULATE_WRITE
constexpr bool kSupported = true;
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr bool kSupported = false;
constexpr int kPopulateWrite = 0;
#endif

class TPrefaulter {
 public:
  ~TPrefaulter() {
    {
      std::lock_guard<std::mutex> g(mutex_);
      stop_ = true;
    }
    stopping_ = true;
    wake_.notify_one();
    idle_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Wait() {
    std::unique_lock<std::mutex> l(mutex_);
    idle_.wait(l, [this] { return stop_ || off_.load() || (queue_.empty() && !busy_); });
  }

  void Add(uintptr_t begin, uintptr_t end) {
    std::lock_guard<std::mutex> g(mutex_);
    if (off_.load(std::memory_order_relaxed) || stop_) return;
    if (queue_.size() >= kMaxQueued) return;  // far behind: the program faults the pages itself
    Enqueue(TRegion{begin, end, 0});
  }
  // False when the helper cannot take it (the caller frees the buffer itself).
  bool AddFree(void* p, size_t bytes) {
    std::lock_guard<std::mutex> g(mutex_);
    if (stop_ || !thread_.joinable()) return false;
    queue_.push_back(TRegion{reinterpret_cast<uintptr_t>(p), 0, bytes});
    pending_.fetch_add(1, std::memory_order_release);
    wake_.notify_one();
    return true;
  }

 private:
  struct TRegion {
    uintptr_t Begin, End;
    size_t FreeBytes;  // not 0: a buffer to free, at Begin
  };
  static constexpr size_t kMaxQueued = 64;
  // How long the helper watches for the next request before it sleeps: on a
  // virtual machine waking a sleeping thread costs the one that wakes it
  // some microseconds, and the requests of a large program come a
  // millisecond or so apart.
  static constexpr auto kWatchFor = std::chrono::milliseconds(3);

  void Enqueue(const TRegion& r) {
    queue_.push_back(r);
    if (!thread_.joinable()) {
      try {
        thread_ = StartHelperThread([this] { Run(); });
      } catch (...) {  // no thread: nothing is lost but the head start
        off_ = true;
        queue_.clear();
        return;
      }
    }
    pending_.fetch_add(1, std::memory_order_release);
    wake_.notify_one();  // no call into the kernel while the helper watches
  }

  void Watch() {
    const auto until = std::chrono::steady_clock::now() + kWatchFor;
    do {
      for (int k = 0; k < 256; ++k) {
        if (pending_.load(std::memory_order_acquire) != 0 || stopping_.load(std::memory_order_relaxed)) return;
        CpuRelax();
      }
      std::this_thread::yield();  // the program may share this core
    } while (std::chrono::steady_clock::now() < until);
  }

  void Run() {
    for (;;) {
      Watch();
      TRegion r;
      {
        std::unique_lock<std::mutex> l(mutex_);
        wake_.wait(l, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        r = queue_.front();
        queue_.pop_front();
        pending_.fetch_sub(1, std::memory_order_relaxed);
        busy_ = true;
      }
      if (r.FreeBytes != 0) {
        FreeLarge(reinterpret_cast<void*>(r.Begin), r.FreeBytes);
        std::lock_guard<std::mutex> g(mutex_);
        busy_ = false;
        idle_.notify_all();
        continue;
      }
      // A region freed meanwhile gives ENOMEM or EFAULT and is passed over;
      // a kernel without the call gives EINVAL, and none is asked again (the
      // helper then only frees).
      const bool unsupported = !off_.load(std::memory_order_relaxed) &&
                               madvise(reinterpret_cast<void*>(r.Begin), r.End - r.Begin, kPopulateWrite) != 0 &&
                               errno == EINVAL;
      {
        std::lock_guard<std::mutex> g(mutex_);
        busy_ = false;
        if (unsupported) {
          off_ = true;
          for (auto it = queue_.begin(); it != queue_.end();) {
            if (it->FreeBytes == 0) {
              it = queue_.erase(it);
              pending_.fetch_sub(1, std::memory_order_relaxed);
            } else {
              ++it;
            }
          }
        }
      }
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  bool busy_ = false;
  std::deque<TRegion> queue_;
  std::thread thread_;
  bool stop_ = false;
  std::atomic<bool> stopping_{false};  // stop_, for the watch
  std::atomic<size_t> pending_{0};     // requests queued (the watch reads it without the lock)
  std::atomic<bool> off_{false};
};

TPrefaulter& Prefaulter() {
  static TPrefaulter p;
  return p;
}

uintptr_t PageSize() {
  static const uintptr_t size = [] {
    const long s = sysconf(_SC_PAGESIZE);
    return s > 0 ? static_cast<uintptr_t>(s) : uintptr_t{4096};
  }();
  return size;
}

}  // namespace

void PrefaultAsync(const void* p, size_t n) {
  if (!kSupported || p == nullptr || n == 0) return;
  const uintptr_t page = PageSize();
  // Whole pages inside the range only: a partial page is left to the program.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(page - 1);
  if (end > begin) Prefaulter().Add(begin, end);
}

void FreeLargeAsync(void* p, size_t bytes) {
  if (!p) return;
  if (!Prefaulter().AddFree(p, bytes)) FreeLarge(p, bytes);
}

void WaitForPrefaults() {
  if (kSupported) Prefaulter().Wait();
}

void TPrefaultCursor::Request() {
  const size_t n = cap_ - next_ < kStep ? cap_ - next_ : kStep;
  PrefaultAsync(base_ + next_, n);
  next_ += n;
}

}  // namespace tevo::platform
