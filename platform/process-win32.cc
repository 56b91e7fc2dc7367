#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/process.h"

namespace toval::platform {

std::uint32_t ProcessNumber() {
  return static_cast<std::uint32_t>(GetCurrentProcessId());
}

// The system has no size limit that ends a process.
void FailWritesBeyondSizeLimit() {}

}  // namespace toval::platform
