#include <signal.h>
#include <unistd.h>

#include "platform/stop_signals.h"

namespace toval::platform {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

volatile sig_atomic_t g_held = 0;
bool g_holding = false;

void NoteStop(int signal) {
  if (g_held == 0) g_held = signal;
}

}  // namespace

void HoldStopSignals() {
  if (g_holding) return;
  g_holding = true;
  struct sigaction action = {};
  action.sa_handler = NoteStop;
  // A system call under way is taken up again, not failed with EINTR.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

int HeldStopSignal() { return g_held; }

void EndByStopSignal(int signal) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
  _exit(128 + signal);  // only if the signal's default were to go on
}

}  // namespace toval::platform
