// The fatal error report: what a run shows and leaves behind when a
// FatalEnd ends it.
#pragma once

#include <functional>
#include <string>

#include "core/run_state.h"

namespace toval::fatal_report {

// Two beeps, the five report lines, the message and `detail` (the value or
// path and why) in one line on standard error, then the unverified mark
// unless a report is already in progress or the run only checks; a mark
// that cannot be written makes a second report. Ends the run: throws
// RunEnd{100}, or IoFailure when a line cannot be written.
[[noreturn]] void FatalError(RunState& state, const Text& message,
                             const std::string& detail = {});

// Runs `step`; a FatalEnd it raises is reported by FatalError.
void ReportFatalEnd(RunState& state, const std::function<void()>& step);

}  // namespace toval::fatal_report
