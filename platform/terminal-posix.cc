#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_error.h"
#include "platform/terminal.h"

namespace toval::platform {
namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// Waits until standard output takes bytes again when it was handed over
// non-blocking; false when it never will.
bool WaitWritable() {
  struct pollfd wanted = {};
  wanted.fd = kStandardOutput;
  wanted.events = POLLOUT;
  while (true) {
    const int ready = poll(&wanted, 1, -1);
    if (ready > 0) return (wanted.revents & (POLLERR | POLLNVAL)) == 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

int OpenConsole() {
  // A reader that goes away turns the next write into an error (EPIPE)
  // rather than ending the process by signal.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  return kOk;
}

int WriteConsole(std::string_view bytes) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(kStandardOutput, next, left);
    if (n > 0) {
      next += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitWritable()) {
      continue;
    }
    return kDiskWriteError;
  }
  return kOk;
}

void WriteErrorLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  const char* next = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = write(kStandardError, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    next += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace toval::platform
