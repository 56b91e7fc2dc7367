#include "run/run_storage.h"

#include <vector>

#include "platform/storage_sync.h"
#include "run/run_end.h"

namespace toval::run_storage {

int SyncWritten(RunState& state) {
  std::vector<platform::File*> open_files;
  for (PendingMessage& pending : state.pending_messages) {
    open_files.push_back(&pending.unseen.file);
  }
  if (state.output.file.is_open()) open_files.push_back(&state.output.file);
  if (state.written_paths.empty() && open_files.empty()) return 0;
  return platform::SyncStorage(state.written_paths, open_files);
}

void FinishRun(RunState& state) { CheckIo(SyncWritten(state), "FinishRun"); }

}  // namespace toval::run_storage
