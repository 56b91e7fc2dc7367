// The table of a release's files with download estimates.
#pragma once

#include <vector>

#include "core/run_state.h"
#include "platform/dir_cache.h"

namespace toval::announce {

struct DownloadTimes {
  Text at1200, at2400, at9600;
};

// Estimated minutes for `size` bytes at 1200, 2400 and 9600 baud.
DownloadTimes DownloadMinutes(std::int32_t size);

// Columns of the name field of a row (and of the table's heading).
inline constexpr std::size_t kListingNameColumns = 13;

// The 67-character row of one file.
Text ListingRow(const Text& name, std::int32_t size);

// Fills the listing with the files of the settings' inbound and SDN
// directories that match the pattern made from `pattern_source` (NAME.SDN).
// At most ten rows. A directory that can be entered but not listed gives
// the file of that exact name alone; one that cannot be read for any cause
// but its absence raises IoFailure. The run's `listings` answer.
void BuildFileListing(const Settings& settings,
                      const platform::RunListings& listings,
                      const ShortText<65>& pattern_source,
                      FileListing& listing);

// The paths (DOS form) of the files BuildFileListing lists for the same
// pattern, in the same order.
std::vector<Text> ListedPaths(const Settings& settings,
                              const platform::RunListings& listings,
                              const ShortText<65>& pattern_source);

}  // namespace toval::announce
