// One run from start-up to exit code.
#pragma once

#include <memory>

#include "core/run_state.h"
#include "fidonet/output.h"
#include "fidonet/writer_state.h"
#include "run/release_recorder.h"

namespace toval::driver {

// Sets the run-wide starting values and writes the empty line and banner.
void StartUp(RunState& state);

// The whole run, or only the answer to --help or --version, or only the
// check of the configuration for --check, its messages written through
// `writer` into the `output` it chooses, its releases recorded through
// `recorder` (all three outlive it). Gives 0; an early end (a check that
// fails among them) unwinds as FatalEnd, RunEnd or IoFailure.
int Run(RunState& state, fidonet::WriterState& writer,
        std::unique_ptr<fidonet::Output>& output,
        release_recorder::Recorder& recorder);

// Catches every early end of Run: reports a fatal end, keeps what must stay
// whole, prints the run-time error line where due, and gives the exit code.
int RunToExitCode(RunState& state);

}  // namespace toval::driver
