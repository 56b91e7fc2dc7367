// Keeping runs that share an output directory, a log or a serial record
// apart: the mailer starts one run per session, and sessions overlap.
#pragma once

#include "core/run_state.h"
#include "platform/dir_lock.h"

namespace toval::run_lock {

// How long a run waits for the one before it, in seconds, unless the
// environment's TOVAL_LOCK_WAIT gives another number (0 to 3600).
inline constexpr int kDefaultWaitSeconds = 60;

// Takes the exclusive locks of the output directory (and, in stored mode,
// of each ROUTE's directory), of the log's directory (which holds the serial
// record) and of the history's into `locks` for the rest of the run, waiting
// for a run that holds one. Raises FatalEnd naming the directory when the wait
// runs out.
void LockRun(const Settings& settings, platform::DirectoryLocks& locks);

}  // namespace toval::run_lock
