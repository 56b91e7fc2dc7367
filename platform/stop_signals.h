// Holding off the requests to stop (SIGTERM, SIGHUP and SIGINT; on
// Windows the console's Ctrl-C and Ctrl-Break) while a run publishes its
// messages and moves what they announce: a stop in between would leave a
// release announced whose description file is still in the inbound.
#pragma once

namespace toval::platform {

// From now on until the process ends a request to stop is noted, not
// obeyed. Holding again changes nothing. Never fails.
void HoldStopSignals();

// The first request to stop noted since the hold began (its signal
// number), or 0.
int HeldStopSignal();

// Ends the process as the noted request `signal` would have ended it,
// for main alone, once the run has finished.
[[noreturn]] void EndByStopSignal(int signal);

}  // namespace toval::platform
