// The verified mark: the time of day of the configuration file's stamp,
// 00:00:00 verified, anything else a check due.
#pragma once

#include "core/run_state.h"

namespace toval::config {

// Writes 00:00:00 (true) or 03:02:03 (false) as the file's time of day,
// keeping its date. A file that cannot be opened ends in a fatal report.
void SetVerifiedMark(RunState& state, bool verified);

// True when a check is due, the verified mark then already written; false
// when the mark was found.
bool CheckPending(RunState& state);

}  // namespace toval::config
