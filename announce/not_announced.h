// The lines that say why a description file found in the inbound is not
// announced.
#pragma once

#include <string>

#include "core/run_state.h"

namespace toval::announce {

// Tells of an inbound file the run does not announce, or not yet: the
// console line `console_line` and the log line `log_line`, or, when the
// state has a refusal sink (a preview), the console line into the sink
// alone.
void ReportRefusal(RunState& state, const std::string& console_line,
                   const Text& log_line);

// Logs "Not announcing PATH  (REASON)" and shows "Not announced: NAME
// (REASON)" on the console. The reason must name no value read from the
// file: what comes from the network is never shown.
void ReportNotAnnounced(RunState& state, const ShortText<80>& path,
                        const Text& name, const Text& reason);

}  // namespace toval::announce
