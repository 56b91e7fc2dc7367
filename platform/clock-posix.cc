#include <time.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/time_zone-posix.h"

namespace toval::platform {
namespace {

// The wall clock now, in local time.
struct tm LocalNow(long& nanoseconds) {
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  nanoseconds = now.tv_nsec;
  posix::ReadTimeZone();
  struct tm local = {};
  localtime_r(&now.tv_sec, &local);
  return local;
}

}  // namespace

DosDate GetDate() {
  long nanoseconds = 0;
  const struct tm local = LocalNow(nanoseconds);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

DosTime GetTime() {
  long nanoseconds = 0;
  const struct tm local = LocalNow(nanoseconds);
  return {local.tm_hour, local.tm_min, local.tm_sec,
          static_cast<int>(nanoseconds / 10000000)};
}

std::int64_t MonotonicMilliseconds() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  struct timespec left = {};
  left.tv_sec = milliseconds / 1000;
  left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // A relative wait on the monotonic clock: setting the wall clock neither
  // stretches nor cuts it, and a signal only interrupts it.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
  }
}

}  // namespace toval::platform
