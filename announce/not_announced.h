// The lines that say why a description file found in the inbound is not
// announced.
#pragma once

#include "core/run_state.h"

namespace toval::announce {

// Logs "Not announcing PATH  (REASON)" and shows "Not announced: NAME
// (REASON)" on the console. The reason must name no value read from the
// file: what comes from the network is never shown.
void ReportNotAnnounced(RunState& state, const ShortText<80>& path,
                        const Text& name, const Text& reason);

}  // namespace toval::announce
