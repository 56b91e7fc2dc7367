#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/clock.h"
#include "platform/native-win32.h"

namespace toval::platform {

DosDate GetDate() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  DosDate date;
  date.year = now.wYear;
  date.month = now.wMonth;
  date.day = now.wDay;
  date.weekday = now.wDayOfWeek;  // 0 Sunday, as DOS counts
  return date;
}

DosTime GetTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  DosTime time;
  time.hour = now.wHour;
  time.minute = now.wMinute;
  time.second = now.wSecond;
  time.hundredths = now.wMilliseconds / 10;
  return time;
}

std::int64_t MonotonicMilliseconds() {
  return static_cast<std::int64_t>(GetTickCount64());
}

void SleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  // Beep sounds a tone only for a length given in advance, so a tone that
  // is on sounds for the length of the wait.
  win32::WaitSounding(milliseconds);
}

}  // namespace toval::platform
