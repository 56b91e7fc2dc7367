// The clock as networks beyond the local system see it: the moment in
// seconds since 1970 and the local offset from UTC.
#pragma once

#include <cstdint>

namespace toval::platform {

// Seconds since 1970-01-01 00:00:00 UTC, now.
std::int64_t UnixSeconds();

// The offset of local time from UTC now, in minutes: positive east of UTC,
// negative west of it, 0 when the offset cannot be found.
int UtcOffsetMinutes();

}  // namespace toval::platform
