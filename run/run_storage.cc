/*
 * Sorts the changed paths into two kinds of sync, one for written files and a contents-only one
 * for appended files, and passes the first failure on.
 */
#include "run/run_storage.h"

#include <algorithm>

#include "core/run_end.h"
#include "platform/storage_sync.h"

namespace toval::run_storage {

int SyncChanged(const std::vector<std::string>& written_paths,
                const std::vector<std::string>& appended_paths) {
  std::vector<std::string> appended_only;
  for (const std::string& path : appended_paths) {
    // A file the run also named is synced with its directory already.
    if (std::find(written_paths.begin(), written_paths.end(), path) ==
        written_paths.end()) {
      appended_only.push_back(path);
    }
  }
  // With A written and both A and B appended, A is synced here and only B below. A failure here
  // returns at once, before the appended files are synced.
  if (!written_paths.empty()) {
    const int result = platform::SyncStorage(written_paths, {});
    if (result != 0) return result;
  }
  if (appended_only.empty()) return 0;
  return platform::SyncContents(appended_only);
}

void FinishRun(const std::vector<std::string>& written_paths,
               const std::vector<std::string>& appended_paths) {
  CheckIo(SyncChanged(written_paths, appended_paths), "FinishRun");
}

}  // namespace toval::run_storage
