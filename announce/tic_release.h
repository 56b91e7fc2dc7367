// The release file a TIC file names: where it lies and what its CRC-32 is.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/run_state.h"
#include "platform/dir_search.h"

namespace toval::announce {

// True when `name` may stand for a release file: a DOS 8.3 name without
// wildcards, never a path, "." or "..".
bool IsReleaseName(const Text& name);

// Looks for the ordinary, read-only or hidden file of exactly `name` (any
// case) in the inbound directory, then in the SDN directory. Gives true,
// the entry as found and its path, or false when neither holds it.
bool FindReleaseFile(const Settings& settings, const Text& name,
                     platform::DirEntry& entry, Text& path);

// The CRC-32 of the file's bytes; gives 0 or the DOS error number of the
// open, a read or the close.
int FileCrc32(std::string_view path, std::uint32_t& crc);

}  // namespace toval::announce
