/*
 * Syncs the paths a run wrote and raises a failed sync as an IoFailure; an empty list counts as
 * success without a sync.
 */
#include "run/run_storage.h"

#include "core/run_end.h"
#include "platform/storage_sync.h"

namespace toval::run_storage {

int SyncChanged(const std::vector<std::string>& written_paths) {
  if (written_paths.empty()) return 0;
  return platform::SyncStorage(written_paths, {});
}

void FinishRun(const std::vector<std::string>& written_paths) {
  CheckIo(SyncChanged(written_paths), "FinishRun");
}

}  // namespace toval::run_storage
