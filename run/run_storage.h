// Making what the run wrote survive a power loss.
#pragma once

#include "core/run_state.h"

namespace toval::run_storage {

// Makes durable the data of the files that wait for their names (the
// stored messages, the packet): a name must never show data that a power
// loss could still take. Gives 0 or the DOS error number.
int SyncUnnamed(RunState& state);

// Makes durable the files and directory entries the run changed: the
// names it gave, the log, the serial record. Gives 0 or the DOS error
// number; a run that changed nothing has nothing to sync.
int SyncChanged(RunState& state);

// The run's last step before it reports success: IoFailure at "FinishRun"
// when what it changed cannot be made durable.
void FinishRun(RunState& state);

}  // namespace toval::run_storage
