#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/speaker.h"

namespace toval::platform {
namespace {

enum class Output { kUnknown, kInputDevice, kConsoleTone, kBell, kSilent };

// The speaker is found once per run and stays open until the process ends.
Output g_output = Output::kUnknown;
int g_fd = -1;
bool g_sounding = false;

constexpr int kOpenFlags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
constexpr long kTimerRate = 1193180;  // the PC timer that drives the speaker
constexpr int kStandardError = 2;

// The input device of the PC-speaker driver, the first of its names.
int OpenInputDevice() {
  const std::string directory = "/dev/input/by-path/";
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return -1;
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.find("pcspkr") == std::string_view::npos) continue;
    if (best.empty() || name < best) best = name;
  }
  closedir(dir);
  if (best.empty()) return -1;
  return open((directory + best).c_str(), kOpenFlags);
}

// A console that accepts the tone control from this process.
int OpenConsoleTone() {
  for (const char* name : {"/dev/tty0", "/dev/console", "/dev/tty"}) {
    const int fd = open(name, kOpenFlags);
    if (fd < 0) continue;
    if (ioctl(fd, KIOCSOUND, 0) == 0) return fd;
    close(fd);
  }
  return -1;
}

// Opens `name` when it is the terminal of standard error.
int OpenSameTerminal(const char* name, const struct stat& terminal) {
  if (name == nullptr) return -1;
  const int fd = open(name, kOpenFlags);
  if (fd < 0) return -1;
  struct stat status;
  if (fstat(fd, &status) == 0 && status.st_rdev == terminal.st_rdev) {
    return fd;
  }
  close(fd);
  return -1;
}

// Standard error's terminal, opened on its own without waiting where the
// system lets this process open it, so that a bell never waits for a
// stopped terminal; else standard error itself.
int OpenBellTerminal() {
  struct stat terminal;
  if (isatty(kStandardError) != 1 || fstat(kStandardError, &terminal) != 0) {
    return -1;
  }
  const int fd = OpenSameTerminal(ttyname(kStandardError), terminal);
  if (fd >= 0) return fd;
  return fcntl(kStandardError, F_DUPFD_CLOEXEC, 3);
}

void FindOutput() {
  if ((g_fd = OpenInputDevice()) >= 0) {
    g_output = Output::kInputDevice;
  } else if ((g_fd = OpenConsoleTone()) >= 0) {
    g_output = Output::kConsoleTone;
  } else if ((g_fd = OpenBellTerminal()) >= 0) {
    g_output = Output::kBell;
  } else {
    g_output = Output::kSilent;
  }
}

void SendTone(int hertz) {
  if (g_output == Output::kUnknown) FindOutput();
  if (g_output == Output::kInputDevice) {
    struct input_event event = {};
    event.type = EV_SND;
    event.code = SND_TONE;
    event.value = hertz;
    [[maybe_unused]] ssize_t ignored = write(g_fd, &event, sizeof event);
  } else if (g_output == Output::kConsoleTone) {
    long divisor = hertz > 0 ? kTimerRate / hertz : 0;
    if (divisor > 0xFFFF) divisor = 0xFFFF;
    ioctl(g_fd, KIOCSOUND, divisor);
  } else if (g_output == Output::kBell && hertz > 0 && !g_sounding &&
             tcgetpgrp(g_fd) == getpgrp()) {
    // Only a process in the terminal's foreground may write without being
    // stopped for it.
    [[maybe_unused]] ssize_t ignored = write(g_fd, "\a", 1);
  }
  g_sounding = hertz > 0;
}

}  // namespace

void SpeakerTone(int hertz) { SendTone(hertz > 0 ? hertz : 0); }

void SpeakerOff() { SendTone(0); }

}  // namespace toval::platform
