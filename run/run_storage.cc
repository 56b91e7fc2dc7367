#include "run/run_storage.h"

#include <vector>

#include "core/run_end.h"
#include "platform/storage_sync.h"

namespace toval::run_storage {

int SyncUnnamed(RunState& state) {
  std::vector<platform::File*> open_files;
  for (PendingMessage& pending : state.pending_messages) {
    open_files.push_back(&pending.unseen.file);
  }
  if (state.output.file.is_open()) open_files.push_back(&state.output.file);
  if (open_files.empty()) return 0;
  return platform::SyncStorage({}, open_files);
}

int SyncChanged(RunState& state) {
  if (state.written_paths.empty()) return 0;
  return platform::SyncStorage(state.written_paths, {});
}

void FinishRun(RunState& state) { CheckIo(SyncChanged(state), "FinishRun"); }

}  // namespace toval::run_storage
