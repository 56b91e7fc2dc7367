/*
 * Asks the system for the process number, and ignores SIGXFSZ so that an oversized write returns
 * EFBIG instead.
 */
#include <signal.h>
#include <unistd.h>

#include "platform/process.h"

namespace toval::platform {

std::uint32_t ProcessNumber() { return static_cast<std::uint32_t>(getpid()); }

void FailWritesBeyondSizeLimit() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace toval::platform
