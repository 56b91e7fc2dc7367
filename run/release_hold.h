// Whether a release whose files are not all there yet waits for them.
#pragma once

#include <cstdint>
#include <optional>

#include "support/short_text.h"

namespace toval::release_hold {

// True when the release is held back for this run: waiting is asked for
// (`hold_hours` above 0), a file it lists is missing, and its description
// file, stamped `description_stamp` (seconds, as `now`), is not older than
// `hold_hours`. A stamp later than `now` cannot be trusted to ever come of
// age, so such a release is not held.
bool HeldForLateFiles(int hold_hours, bool files_missing,
                      std::int64_t description_stamp, std::int64_t now);

// The modification time of the description file at `path` (DOS form), in
// seconds since 1970 UTC; opened as a file from outside is (no link
// followed, only a regular file). Nothing when it cannot be opened.
std::optional<std::int64_t> DescriptionStamp(const Text& path);

}  // namespace toval::release_hold
