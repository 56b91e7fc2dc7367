#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/native-win32.h"
#include "platform/speaker.h"

namespace toval::platform {
namespace {

// Beep takes 37 to 32767 Hz; 0 is no tone.
int g_hertz = 0;
constexpr int kLowest = 37;
constexpr int kHighest = 32767;

// A relative wait: setting the wall clock neither stretches nor cuts it.
void WaitUntil(ULONGLONG end) {
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    Sleep(static_cast<DWORD>(end - now));
  }
}

}  // namespace

void SpeakerTone(int hertz) {
  g_hertz = hertz < kLowest ? 0 : (hertz > kHighest ? kHighest : hertz);
}

void SpeakerOff() { g_hertz = 0; }

namespace win32 {

void WaitSounding(int milliseconds) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  // Beep may return at once (no speaker, a remote session): what is left
  // of the wait is kept afterwards.
  if (g_hertz > 0) {
    Beep(static_cast<DWORD>(g_hertz), static_cast<DWORD>(milliseconds));
  }
  WaitUntil(end);
}

}  // namespace win32
}  // namespace toval::platform
