// Making what the run wrote survive a power loss.
#pragma once

#include "run/run_state.h"

namespace toval::run_storage {

// Makes durable everything the run has written so far: the data of its
// files, open ones without a name included, and the entries of the
// directories it changed. Gives 0 or the DOS error number.
int SyncWritten(RunState& state);

// The run's last step before it reports success: IoFailure at "FinishRun"
// when what it wrote cannot be made durable. A run that wrote nothing
// has nothing to sync.
void FinishRun(RunState& state);

}  // namespace toval::run_storage
