// The running process.
#pragma once

#include <cstdint>

namespace toval::platform {

// The system's number of this process, unique among the processes running.
std::uint32_t ProcessNumber();

}  // namespace toval::platform
