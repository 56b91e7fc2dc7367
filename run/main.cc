// TOVAL: announces SDN releases found in the inbound as echomail.
#include "run/driver.h"
#include "run/run_state.h"

int main(int argc, char** argv) {
  toval::RunState state;
  for (int i = 1; i < argc; ++i) state.arguments.emplace_back(argv[i]);
  return toval::driver::RunToExitCode(state);
}
