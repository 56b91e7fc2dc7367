/*
 * Answers with getpid, which cannot fail, cast from signed to unsigned.
 */
#include <unistd.h>

#include "platform/process.h"

namespace toval::platform {

std::uint32_t ProcessNumber() { return static_cast<std::uint32_t>(getpid()); }

}  // namespace toval::platform
