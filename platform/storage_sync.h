// Making what was written survive a power loss.
#pragma once

#include <string>
#include <vector>

#include "platform/file.h"

namespace toval::platform {

// Makes durable the data of each of `open_files` and, for each of `paths`
// (files or directories, DOS form; an empty path is the current
// directory), its data and the entries of the directory that holds it (of
// a directory, its own entries). Paths that do not exist are passed over.
// Gives 0 or the DOS error number of the first failure.
[[nodiscard]] int SyncStorage(const std::vector<std::string>& paths,
                              const std::vector<File*>& open_files);

// Makes durable the data of each file of `paths` (DOS form) but not the
// entry of its directory: for a file whose name stood before the run, such
// as a log the run appended to. Files that do not exist are passed over.
// Gives 0 or the DOS error number of the first failure.
[[nodiscard]] int SyncContents(const std::vector<std::string>& paths);

}  // namespace toval::platform
