// TOVAL: announces SDN releases found in the inbound as echomail.
#include "core/run_state.h"
#include "platform/stop_signals.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  toval::RunState state;
  for (int i = 1; i < argc; ++i) state.arguments.emplace_back(argv[i]);
  const int code = toval::driver::RunToExitCode(state);
  // A request to stop held off while the run published and moved ends it
  // now that it is done.
  if (const int signal = toval::platform::HeldStopSignal(); signal != 0) {
    toval::platform::EndByStopSignal(signal);
  }
  return code;
}
