// The local time zone of the POSIX implementation files. Used only by them.
#pragma once

#include <time.h>

namespace toval::platform::posix {

// Takes the system's time zone once for the process: each call of tzset()
// asks the system for its zone file again, and a run converts times often.
inline void ReadTimeZone() {
  static const bool read = (tzset(), true);
  static_cast<void>(read);
}

}  // namespace toval::platform::posix
