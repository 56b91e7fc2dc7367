// The names the message and packet files get on the disk.
#pragma once

#include "core/run_state.h"

namespace toval::fidonet {

// The path to create for `path`: with LOWERCASE set its last component
// lowered ("A"-"Z" only), for tossers that look for lower-case names; the
// directories and every other case as given.
Text DiskPath(const Settings& settings, const Text& path);

}  // namespace toval::fidonet
