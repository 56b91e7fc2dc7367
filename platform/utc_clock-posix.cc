/*
 * Reads the real-time clock afresh for the seconds and for the local offset.
 */
#include <time.h>

#include "platform/time_zone-posix.h"
#include "platform/utc_clock.h"

namespace toval::platform {

std::int64_t UnixSeconds() {
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec);
}

int UtcOffsetMinutes() {
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  // POSIX does not require localtime_r to set the zone itself.
  posix::ReadTimeZone();
  struct tm local = {};
  if (localtime_r(&now.tv_sec, &local) == nullptr) return 0;
  // Seconds to minutes: 19800 gives 330.
  return static_cast<int>(local.tm_gmtoff / 60);
}

}  // namespace toval::platform
