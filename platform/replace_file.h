// Putting a finished file in place of an older one in a single step, for
// small records that must never be seen half written.
#pragma once

#include <string_view>

namespace toval::platform {

// Gives the complete, closed file `from` the name `to` in the same
// directory, replacing the file of that name (any case) in one step: a
// reader finds either the old file or the new one, whole. 0 on success,
// with `from` gone; 5 when `to` names a directory or anything else that
// is no plain file, or another DOS error number; on failure both stay.
[[nodiscard]] int RenameReplacing(std::string_view from, std::string_view to);

}  // namespace toval::platform
