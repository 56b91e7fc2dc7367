// The fatal error report.
#pragma once

#include "core/run_state.h"

namespace toval::fatal_report {

// Two beeps, the five report lines, the unverified mark (unless a report is
// already in progress or the run only checks), then ends the run: throws RunEnd{100}, or IoFailure
// when a line cannot be written.
[[noreturn]] void FatalError(RunState& state, const Text& message);

}  // namespace toval::fatal_report
