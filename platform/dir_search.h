// DOS directory search (find-first / find-next) with wildcards and
// attribute masks, seen through the 8.3 view of the directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/dos_name.h"

namespace toval::platform {

// The entries, attribute bits and DOS-name test its searches take and
// give, the same on every system.
using dos_name::DirEntry;
using dos_name::DirSearch;
using dos_name::FindNext;
using dos_name::IsDosName;
using dos_name::kAttrArchive;
using dos_name::kAttrDirectory;
using dos_name::kAttrHidden;
using dos_name::kAttrReadOnly;
using dos_name::kAttrSystem;
using dos_name::kAttrVolume;
using dos_name::kMaxSearchPath;

// Starts a search for `path` (directory part, then a name that may hold "*"
// and "?") with the DOS attribute `mask`. Gives true and the first entry, or
// false when nothing matches or the search fails for any cause (then
// `search.error` tells a directory that cannot be read from one that
// holds no match or does not exist).
bool FindFirst(std::string_view path, std::uint8_t mask, DirSearch& search,
               DirEntry& entry);

}  // namespace toval::platform
