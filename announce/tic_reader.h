// The announcement of a release that arrived with a TIC file.
#pragma once

#include "core/run_state.h"

namespace toval::announce {

// Reads the TIC file `tic_name` at `tic_path` into the file listing (one
// row for its file, none when the file has not arrived) and the
// announcement text. Gives false, after one log line and one console line
// that say why, when it is not to be announced: it cannot be read; it
// names no area, no file or no plain file name; it is not from a TICLINK
// with that link's password, or not for an area of TICAREA (what the file
// processor would refuse); or its file does not match its CRC-32. The
// listing and the text are then left as they were.
bool ReadTicAnnouncement(RunState& state, const Text& tic_path,
                         const Text& tic_name);

}  // namespace toval::announce
