// The release file a TIC file names: where it lies and what its CRC-32 is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/run_state.h"
#include "platform/dir_cache.h"
#include "platform/dir_search.h"

namespace toval::announce {

// Longest name a TIC may give its file.
inline constexpr std::size_t kMaxReleaseName = 255;

// True when `name` may stand for a release file: a plain file name of 1 to
// kMaxReleaseName bytes, long names too, never a path ("/", "\\", ":"), a
// pattern ("*", "?"), "." or "..", with no control byte and no leading
// blank.
bool IsReleaseName(std::string_view name);

// Looks for the ordinary, read-only or hidden file of exactly `name`, then
// of `long_name` (unless empty), in any case, in the inbound directory,
// then the same in the SDN directory. Gives true, the entry as found and
// its path, or false when neither holds it. The run's `listings` answer.
bool FindReleaseFile(const Settings& settings,
                     const platform::RunListings& listings,
                     std::string_view name, std::string_view long_name,
                     platform::DirEntry& entry, std::string& path);

// The CRC-32 of the file's bytes; gives 0 or the DOS error number of the
// open, a read or the close.
int FileCrc32(std::string_view path, std::uint32_t& crc);

}  // namespace toval::announce
