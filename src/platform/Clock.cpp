// Clock access for the time string, the run seed and sleeping.
#include "platform/Clock.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace tevo::platform {

std::string FormatTimeString(const std::tm& t) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int hour12 = t.tm_hour % 12;
  // Hours 0 and 12 both leave 0 and show as 12: 00:05 gives "12:05 am", 13:05 gives "01:05 pm".
  if (hour12 == 0) hour12 = 12;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d:%02d %s %s %d/%s/%04d", hour12, t.tm_min,
                t.tm_hour < 12 ? "am" : "pm", kDays[t.tm_wday % 7], t.tm_mday,
                kMonths[t.tm_mon % 12], t.tm_year + 1900);
  return buf;
}

std::string CurrentTimeString() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  // The Windows function takes the result first, the reverse of localtime_r.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return FormatTimeString(local);
}

uint32_t ClockSeed() {
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count() ^
               std::chrono::system_clock::now().time_since_epoch().count();
  // Folding the upper half into the lower lets the high bits still affect the seed after the cut
  // to 32 bits.
  return static_cast<uint32_t>(ticks ^ (ticks >> 32));
}

void SleepMs(int ms) {
  // Zero or a negative time returns at once.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace tevo::platform
