// Local time for TIMESTR and the run seed of the pseudo-random generator.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

namespace tevo::platform {

// "hh:mm am/pm ddd d/mmm/yyyy" with English names, e.g. "09:41 am Tue 3/Dec/2024".
std::string FormatTimeString(const std::tm& local);

// The current local time formatted as above.
std::string CurrentTimeString();

// A seed taken from the clock.
uint32_t ClockSeed();

void SleepMs(int ms);

}  // namespace tevo::platform
