// Making what was written survive a power loss.
#pragma once

#include <string>
#include <vector>

#include "platform/file.h"

namespace toval::platform {

// Makes every change made so far on the file systems that hold `paths`
// (files or directories, DOS form; an empty path is the current directory)
// durable: the data of their files, open or closed, and their directory
// entries. Where the system cannot sync a whole file system at once, each
// of `paths` (and the directory of each file among them) and each of
// `open_files` is synced by itself. Paths that do not exist are passed
// over. Gives 0 or the DOS error number of the first failure.
int SyncStorage(const std::vector<std::string>& paths,
                const std::vector<File*>& open_files);

}  // namespace toval::platform
