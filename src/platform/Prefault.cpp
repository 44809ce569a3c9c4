// The helper thread that maps pages ahead: see Prefault.h.
#include "platform/Prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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
    queue_.push_back(TRegion{begin, end});
    if (!thread_.joinable()) {
      try {
        thread_ = StartHelperThread([this] { Run(); });
      } catch (...) {  // no thread: nothing is lost but the head start
        off_ = true;
        queue_.clear();
        return;
      }
    }
    wake_.notify_one();
  }

 private:
  struct TRegion {
    uintptr_t Begin, End;
  };
  static constexpr size_t kMaxQueued = 64;

  void Run() {
    for (;;) {
      TRegion r;
      {
        std::unique_lock<std::mutex> l(mutex_);
        wake_.wait(l, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        r = queue_.front();
        queue_.pop_front();
        busy_ = true;
      }
      // A region freed meanwhile gives ENOMEM or EFAULT and is passed over;
      // a kernel without the call gives EINVAL, and none is asked again.
      const bool unsupported =
          madvise(reinterpret_cast<void*>(r.Begin), r.End - r.Begin, kPopulateWrite) != 0 && errno == EINVAL;
      {
        std::lock_guard<std::mutex> g(mutex_);
        busy_ = false;
        if (unsupported) off_ = true;
      }
      idle_.notify_all();
      if (unsupported) return;
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  bool busy_ = false;
  std::deque<TRegion> queue_;
  std::thread thread_;
  bool stop_ = false;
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

void WaitForPrefaults() {
  if (kSupported) Prefaulter().Wait();
}

void TPrefaultCursor::Request() {
  const size_t n = cap_ - next_ < kStep ? cap_ - next_ : kStep;
  PrefaultAsync(base_ + next_, n);
  next_ += n;
}

}  // namespace tevo::platform
