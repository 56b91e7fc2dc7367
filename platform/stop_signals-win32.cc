#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/stop_signals.h"

namespace toval::platform {
namespace {

std::atomic<int> g_held{0};
bool g_holding = false;

// Ctrl-C and Ctrl-Break are noted; closing the console, logging off and
// shutting down end the process whatever a handler answers.
BOOL WINAPI NoteStop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  int none = 0;
  g_held.compare_exchange_strong(none, SIGINT);
  return TRUE;
}

}  // namespace

void HoldStopSignals() {
  if (g_holding) return;
  g_holding = true;
  SetConsoleCtrlHandler(NoteStop, TRUE);
}

int HeldStopSignal() { return g_held.load(); }

void EndByStopSignal(int) {
  // What a process that Ctrl-C ends gives.
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace toval::platform
