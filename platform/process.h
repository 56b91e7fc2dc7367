// The running process.
#pragma once

#include <cstdint>

namespace toval::platform {

// The system's number of this process, unique among the processes running.
std::uint32_t ProcessNumber();

// Makes a write beyond the process's file size limit fail as a full disk
// does, instead of ending the process by signal halfway through a line or
// a message: what it wrote is then cut back.
void FailWritesBeyondSizeLimit();

}  // namespace toval::platform
