#include "platform/storage_sync.h"

#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/native.h"

namespace toval::platform {

int SyncStorage(const std::vector<std::string>& paths,
                const std::vector<File*>& open_files) {
  // The data of all is sent on its way first: each sync then waits for
  // what is left of its own, and the disk takes the writes together.
  if (open_files.size() > 1) {
    for (File* file : open_files) {
      if (file->is_open()) StartWriteback(*file);
    }
  }
  for (File* file : open_files) {
    if (!file->is_open()) continue;
    const int result = SyncFile(*file);
    if (result != kOk) return result;
  }
  return SyncPaths(paths);
}

int SyncContents(const std::vector<std::string>& paths) {
  return SyncFilesOnly(paths);
}

}  // namespace toval::platform
