/*
 * Counts time in 100-nanosecond steps, which the seconds and the local offset are both derived
 * from.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/utc_clock.h"

namespace toval::platform {
namespace {

// 100-nanosecond steps from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochSteps = 116444736000000000LL;
constexpr std::int64_t kStepsPerSecond = 10000000LL;

std::int64_t Steps(const FILETIME& time) {
  ULARGE_INTEGER value;
  // The two 32-bit halves are joined through the union, as a FILETIME need not be aligned for a
  // 64-bit read.
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<std::int64_t>(value.QuadPart);
}

}  // namespace

std::int64_t UnixSeconds() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (Steps(now) - kEpochSteps) / kStepsPerSecond;
}

int UtcOffsetMinutes() {
  SYSTEMTIME universal;
  SYSTEMTIME local;
  GetSystemTime(&universal);
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) return 0;
  FILETIME universal_time;
  FILETIME local_time;
  if (!SystemTimeToFileTime(&universal, &universal_time) ||
      !SystemTimeToFileTime(&local, &local_time)) {
    return 0;
  }
  // Both values come from the one reading in `universal`, so no elapsed time enters the
  // difference: two hours east is 72000000000 steps, which gives 120.
  const std::int64_t steps = Steps(local_time) - Steps(universal_time);
  return static_cast<int>(steps / (60 * kStepsPerSecond));
}

}  // namespace toval::platform
