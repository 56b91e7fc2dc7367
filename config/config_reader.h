// Reading the keyword file into the settings.
#pragma once

#include "run/run_state.h"

namespace toval::config {

// Locates, reads and checks the configuration file; every problem ends the
// run inside it.
void ReadConfig(RunState& state);

}  // namespace toval::config
