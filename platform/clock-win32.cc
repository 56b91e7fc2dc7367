#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/clock.h"
#include "platform/native-win32.h"

namespace toval::platform {

DosDate GetDate() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // The day of the week counts from 0 for Sunday, as DOS counts.
  return {now.wYear, now.wMonth, now.wDay, now.wDayOfWeek};
}

DosTime GetTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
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
