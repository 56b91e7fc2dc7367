// TOVAL: announces SDN releases found in the inbound as echomail.
#include "core/run_state.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  toval::RunState state;
  for (int i = 1; i < argc; ++i) state.arguments.emplace_back(argv[i]);
  return toval::driver::RunToExitCode(state);
}
