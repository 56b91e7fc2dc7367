// The local clock, read afresh at every call.
#pragma once

#include <cstdint>

namespace toval::platform {

struct DosDate {
  int year = 0, month = 0, day = 0;  // month 1 to 12
  int weekday = 0;                   // 0 Sunday
};

struct DosTime {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

DosDate GetDate();
DosTime GetTime();

// Milliseconds on a clock that only moves forward, whatever the wall clock
// does; only differences between two readings mean anything.
std::int64_t MonotonicMilliseconds();

// Sleeps for `milliseconds` as a relative wait, whatever the wall clock does.
void SleepMilliseconds(int milliseconds);

}  // namespace toval::platform
