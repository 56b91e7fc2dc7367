// The rule by which a directory's change stamp vouches for a read on this
// system, apart from the clock and the file system it is asked of.
#pragma once

#include <ctime>

namespace toval::platform::posix {

// Whether every change made after the coarse clock read `now` gets a stamp
// other than `stamp`. A stamp of whole seconds is from a file system that
// keeps no finer ones: only one from an earlier second than the clock's is
// older than every change still to come. A finer stamp other than the
// clock's present tick is: before the tick, it is older than any change to
// come; past it, it is a stamp given finer than the tick, which only a
// system that stamps finer after asking gives. A stamp of the present tick
// itself could be given again, unless the file system stamps a change
// after a stamp was asked for finer and later (`finer_after_asking`).
bool LaterChangesShow(const struct timespec& stamp, const struct timespec& now,
                      bool finer_after_asking);

}  // namespace toval::platform::posix
