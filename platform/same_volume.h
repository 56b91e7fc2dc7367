// Whether a file can be moved from one directory into another by a
// rename: both must lie on one file system.
#pragma once

#include <string_view>

namespace toval::platform {

// True when the existing directories `first` and `second` (DOS form) lie
// on one file system (on Windows, one volume); false when they do not or
// either cannot be looked at.
bool OnOneVolume(std::string_view first, std::string_view second);

}  // namespace toval::platform
