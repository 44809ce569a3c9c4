// Lines of the same text, found ahead of the assembly on a helper thread.
//
// Line replay lets a line without a record of its own take the record of an
// earlier line of the same text (asm/Replay.h). Which earlier line that is
// depends on the text alone, so it is worked out away from the assembly: each
// source's lines are handed over when the replay first meets the source, and
// a helper thread hashes them in order and notes for each line the last
// earlier line (of this source or one handed over before) with the same text.
// It writes that into the caller's table of lines, in a field of its own that
// the caller reads only once Wait says the line is done; so the answer never
// depends on timing. The texts and the table must stay in place until Clear
// (the texts do for a run: the file table keeps them).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/Sources.h"

namespace tevo {

class TTextTwins {
 public:
  // A line is named by its source's index (below kMaxSources) and its number.
  static constexpr int kMaxSources = 255;
  static constexpr uint32_t kMaxLine = (uint32_t{1} << 24) - 1;
  static uint32_t Code(int source, uint32_t line) { return static_cast<uint32_t>(source) << 24 | line; }
  static int SourceOf(uint32_t code) { return static_cast<int>(code >> 24); }
  static uint32_t LineOf(uint32_t code) { return code & kMaxLine; }

  TTextTwins() = default;
  ~TTextTwins();
  TTextTwins(const TTextTwins&) = delete;
  TTextTwins& operator=(const TTextTwins&) = delete;

  // Forgets every source, once the helper has let go of their texts.
  void Clear();
  // Lets the table of texts go once every source handed over so far is
  // worked out (on the helper, without waiting for it): sources handed over
  // after it find twins only among themselves (a run's later passes seldom
  // meet a new source).
  void DropTexts();
  // Hands over the next source's lines; gives its index, or -1 when no more
  // sources are taken (its lines then have no twins and are no one's twin).
  // The twin of line n (from 1) is written as a uint32 Code at out + n *
  // stride, left alone when there is none or the line may not be shared (the
  // caller zeroes the field first). Nothing else there is read or written.
  int Add(const TSourceLines* lines, void* out, size_t stride);
  // Returns once the twin of line `line` of source `source` is written.
  void Wait(int source, uint32_t line) {
    TJob& j = *jobs_[static_cast<size_t>(source)];
    if (line > j.Known) WaitFor(j, line);
  }

  // Lines that start with a name or a comment are never shared.
  static bool MayShare(std::string_view text) { return !text.empty() && (text[0] == ' ' || text[0] == '\t'); }
  static uint32_t TextHash(std::string_view text);

 private:
  struct TJob {
    const TSourceLines* Lines = nullptr;
    uint8_t* Out = nullptr;             // where line n's twin goes: Out + n * Stride
    size_t Stride = 0;
    uint32_t Count = 0;                 // lines
    std::atomic<uint32_t> Done{0};      // lines worked out so far (the helper's)
    uint32_t Known = 0;                 // Done as last read (the asking thread's)
  };
  struct TEntry {
    uint32_t Hash;
    uint32_t Code;  // the last line of this text so far; 0: free
  };

  void WaitFor(TJob& j, uint32_t line);
  void Run();
  // Works out the job's lines (all of them, unless asked to stop first).
  void Work(TJob& j, int source);
  void Grow();
  void DropTable();

  // By source index. The asking thread fills a slot before it hands the job
  // over; the helper reads only slots handed over.
  std::unique_ptr<TJob> jobs_[kMaxSources];
  int count_ = 0;  // slots filled
  std::vector<TEntry> table_;  // the helper's: open addressing, at most half full
  size_t entries_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::thread thread_;
  size_t queued_ = 0;    // jobs handed to the helper (under mutex_)
  size_t taken_ = 0;     // jobs the helper has begun (under mutex_)
  bool busy_ = false;    // the helper is inside a job (under mutex_)
  bool quit_ = false;    // under mutex_
  bool drop_ = false;    // the table is to be let go once dropAt_ jobs are begun and done (under mutex_)
  size_t dropAt_ = 0;
  bool bNoThread_ = false;
  std::atomic<bool> stop_{false};
};

}  // namespace tevo
