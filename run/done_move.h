// Moving what the run announced out of the inbound into the DONE
// directory, so that no later run announces it again.
#pragma once

#include "core/run_state.h"
#include "fidonet/writer_state.h"

namespace toval::done_move {

// Moves into DONE each announced file that is handled: its message was
// published, or it was not announced as a repeat; a .TIC file stays where
// it is under KEEPTIC. A name DONE holds already is never replaced: the
// file takes NAME.1, NAME.2 and so on. Then DONE and the inbound are made
// durable. Only files not moved before are moved; a file gone meanwhile
// counts as moved. Does nothing without DONE. IoFailure at "MoveToDone"
// on the first failure; the files after it stay.
void MoveHandled(RunState& state, const fidonet::WriterState& writer);

}  // namespace toval::done_move
