/*
 * Creates the writers' output files unseen and syncs them before they take their names. The first
 * creation made while the directory's lock is held also clears leftover temporary names, once per
 * WriterState.
 */
#include "fidonet/writer_state.h"

#include <vector>

#include "platform/directory_lock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/storage_sync.h"

namespace toval::fidonet {

int CreateUnseenOutput(RunState& state, WriterState& writer,
                       UnseenFile& unseen) {
  const Text& dir = state.settings.output_dir;
  // Without the lock the flag stays false, so a later call that holds it still does the removal.
  if (!writer.stale_temporaries_removed &&
      platform::HoldsLock(state.locks, dir.str())) {
    writer.stale_temporaries_removed = true;
    // A set but empty list means nothing to remove, and the directory is not read again.
    if (writer.stale_temporaries) {
      for (const Text& path : *writer.stale_temporaries) {
        platform::RemoveFile(path.view());
      }
    } else {
      RemoveStaleTemporaries(dir);
    }
  }
  const int result = CreateUnseen(dir, unseen);
  if (result == platform::kOk) NoteWritten(state.written_paths, dir.str());
  return result;
}

int SyncUnnamed(WriterState& writer) {
  // The pointers reach into pending_messages, which must not grow until the sync returns.
  std::vector<platform::File*> open_files;
  for (PendingMessage& pending : writer.pending_messages) {
    open_files.push_back(&pending.unseen.file);
  }
  if (writer.output.file.is_open()) open_files.push_back(&writer.output.file);
  if (open_files.empty()) return 0;
  return platform::SyncStorage({}, open_files);
}

}  // namespace toval::fidonet
