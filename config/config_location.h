// Settling which configuration file the run reads.
#pragma once

#include "core/run_state.h"

namespace toval::config {

// Sets ConfigPath from the /C switch, the current directory or the PATH
// search. Ends the run: exit 10 when the default file is found nowhere, a
// fatal report when a /C file is not found.
void ResolveConfigPath(RunState& state);

// Examines the first command-line argument (/C name).
void ApplyConfigSwitch(RunState& state);

// Gives true and replaces `path` with the full path or PATH candidate that
// exists; gives false and leaves it unchanged otherwise.
bool LocateConfig(ShortText<80>& path);

}  // namespace toval::config
