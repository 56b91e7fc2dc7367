/*
 * Takes output files from creation to the moment they are named. CreateUnseenIn opens one and
 * notes its directory as written; the writers then fill it, and SyncUnnamed puts the data of the
 * waiting files on storage. BeginPublishing and EndPublishing stand on either side of the naming,
 * so the sync has to come before them. The files wait in each directory's pending messages or, for
 * a packet, in the shared WriterState.
 */
#include "fidonet/writer_state.h"

#include <tuple>
#include <vector>

#include "platform/dir_lock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/stop_signals.h"
#include "platform/storage_sync.h"

namespace toval::fidonet {

int CreateUnseenIn(RunState& state, const Text& dir, StoredDirectory& directory,
                   UnseenFile& unseen) {
  // Without the lock the flag stays false, so a later call that holds it still cleans up; once
  // set, the cleanup is not tried again.
  if (!directory.stale_temporaries_removed &&
      platform::HoldsLock(state.locks, dir.str())) {
    directory.stale_temporaries_removed = true;
    // A list that is set but empty is an answer too: nothing is removed and RemoveStaleTemporaries
    // is not called.
    if (directory.stale_temporaries) {
      for (const Text& path : *directory.stale_temporaries) {
        // Best effort: a leftover that stays goes at a later run.
        std::ignore = platform::RemoveFile(path.view());
      }
    } else {
      RemoveStaleTemporaries(state.listings, dir);
    }
  }
  const int result = CreateUnseen(dir, unseen);
  if (result == platform::kOk) NoteWritten(state.written_paths, dir.str());
  return result;
}

int CreateUnseenOutput(RunState& state, WriterState& writer,
                       UnseenFile& unseen) {
  return CreateUnseenIn(state, state.settings.output_dir, writer, unseen);
}

int SyncUnnamed(WriterState& writer,
                std::span<const MessageDirectory> directories) {
  std::vector<platform::File*> open_files;
  for (const MessageDirectory& directory : directories) {
    for (PendingMessage& pending : directory.state->pending_messages) {
      open_files.push_back(&pending.unseen.file);
    }
  }
  if (writer.output.file.is_open()) open_files.push_back(&writer.output.file);
  if (open_files.empty()) return 0;
  return platform::SyncStorage({}, open_files);
}

int SyncUnnamed(WriterState& writer) {
  // The path can stay empty because the sync reads only `state`.
  const MessageDirectory output{Text(), &writer};
  return SyncUnnamed(writer, {&output, 1});
}

std::size_t NoteWrittenMessage(const RunState& state, WriterState& writer,
                               std::span<const MessageSource> sources,
                               std::int64_t packet_end) {
  WrittenMessage message;
  for (const MessageSource& source : sources) {
    // A writer called without an announced file (as in a unit test) counts
    // its messages against the first.
    std::size_t index = source.announced;
    if (index == kLastAnnounced) {
      // With three announced files this gives index 2; the test for empty keeps size() - 1 from
      // wrapping around.
      index = state.announced.empty() ? 0 : state.announced.size() - 1;
    }
    message.announced.push_back(index);
  }
  message.packet_end = packet_end;
  writer.messages.push_back(message);
  return writer.messages.size() - 1;
}

void BeginPublishing(RunState& state) {
  if (RecordsAnnounced(state.settings)) platform::HoldStopSignals();
  if (state.before_publishing) state.before_publishing();
}

void EndPublishing(RunState& state, bool ended_early) {
  if (!state.after_publishing) return;
  if (!ended_early) {
    state.after_publishing(false);
    return;
  }
  try {
    state.after_publishing(true);
  } catch (...) {  // the failure on its way is the one reported
  }
}

}  // namespace toval::fidonet
