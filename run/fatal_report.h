// The fatal error report and the two-tone signal.
#pragma once

#include "run/run_state.h"

namespace toval::fatal_report {

// 800 Hz for 150 ms, then 600 Hz for 100 ms, then silence.
void Beep();

// Two beeps, the five report lines, the unverified mark (unless a report is
// already in progress or the run only checks), then ends the run: throws RunEnd{100}, or IoFailure
// when a line cannot be written.
[[noreturn]] void FatalError(RunState& state, const Text& message);

}  // namespace toval::fatal_report
