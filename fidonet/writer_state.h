// What the message writers keep from one announcement to the next: the
// output buffer, the serials of the message IDs, and the files that wait
// unseen for their names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "fidonet/message_serial.h"
#include "fidonet/output.h"
#include "fidonet/output_file.h"
#include "fidonet/unseen_file.h"
#include "platform/dir_change.h"

namespace toval::fidonet {

// The highest message number: no number above it is listed free.
inline constexpr std::int16_t kNoNumberListedFree = 32767;

// A whole stored message waiting for the sync that lets it take its name.
struct PendingMessage {
  UnseenFile unseen;
  Text path;  // the N.MSG it was announced as
  // The read of the directory showed no entry of the name in any spelling.
  bool listed_free = false;
  // The inbound files it announces, and the message's own report line.
  std::vector<ShortText<12>> entry_names;
  std::string report;
  std::size_t message = 0;  // its index in WriterState::messages
};

// One message of the run, in the order written: which of the run's
// announced files it announces (a digest's part: several), and whether it has
// been published (its data durable, its name given; the name's directory entry
// is made durable with the run's other changes).
struct WrittenMessage {
  std::vector<std::size_t> announced;  // indices into RunState::announced
  bool published = false;
  // In packet mode, the packet's size once the message is in it.
  std::int64_t packet_end = 0;
};

// What the stored messages of one directory keep from one message to the
// next: its numbers, the messages waiting for their names, the temporary
// names of killed runs found there.
struct StoredDirectory {
  // The number of the last stored message this run made; 0 before the
  // first, when the directory is searched for the highest.
  std::int16_t last_message_number = 0;
  // No *.MSG name of a higher number, in any spelling, was in the directory
  // when it was last read for its numbers: while the directory shows the
  // stamp taken before that read (`read_change`), no entry was made there
  // since, and such a number is taken without asking for it. The highest
  // number until the first read, and again once the directory changed.
  std::int16_t listed_free_above = kNoNumberListedFree;
  platform::DirChange read_change;
  // Whether the stamp still held when the waiting messages began to take
  // their names: they are all given within moments of that question.
  bool names_still_listed = false;
  // The RunState's log_creations when last_message_number was last set
  // from the directory.
  int log_creations_counted = 0;
  std::vector<PendingMessage> pending_messages;
  bool stale_temporaries_removed = false;
  // The temporary names that the read of the directory for the message
  // numbers (or, in packet mode, for the packet's name) found, so that the
  // directory is not read again for them; unset until then.
  std::optional<std::vector<Text>> stale_temporaries;
};

// What the run's writers share, and (as its StoredDirectory) the state of
// the output directory. A ROUTE's directory has a StoredDirectory of its
// own (see RoutedStoredOutput).
struct WriterState : StoredDirectory {
  // The run's messages, of every directory; the writers add each once it
  // is whole, and mark it once it is published.
  std::vector<WrittenMessage> messages;
  // The output buffer; in packet mode it holds the run's open packet.
  OutputFile output;
  MessageSerials serials;
  // The packet's temporary name until it has its own (see UnseenFile).
  Text packet_temporary;
  // The run's read of the packet directory, when it chose the name, found
  // no entry of it in any spelling: the name is asked for again only when
  // it is given.
  bool packet_name_free = false;
  // The packet directory's stamp from before that read.
  platform::DirChange packet_read_change;
};

// A directory that stored messages go into: its path as written, and its
// state.
struct MessageDirectory {
  Text dir;
  StoredDirectory* state = nullptr;
};

// Creates an unseen file in the directory `dir`, whose state is
// `directory` (see UnseenFile). A run that holds the directory's lock and
// must write under a temporary name first removes the temporary names
// killed runs left. Gives 0 or the DOS error number.
int CreateUnseenIn(RunState& state, const Text& dir, StoredDirectory& directory,
                   UnseenFile& unseen);

// CreateUnseenIn for the output directory.
int CreateUnseenOutput(RunState& state, WriterState& writer,
                       UnseenFile& unseen);

// Makes durable the data of the files that wait for their names (the
// stored messages of `directories`, the packet): a name must never show
// data that a power loss could still take. Gives 0 or the DOS error
// number.
int SyncUnnamed(WriterState& writer,
                std::span<const MessageDirectory> directories);

// SyncUnnamed for the output directory.
int SyncUnnamed(WriterState& writer);

// Adds the message of the inbound files `sources` announce, whole now, to
// `writer.messages`; gives its index. `packet_end` as in WrittenMessage.
std::size_t NoteWrittenMessage(const RunState& state, WriterState& writer,
                               std::span<const MessageSource> sources,
                               std::int64_t packet_end = 0);

// Called right before messages take their names: from then on until the
// run ends, a run that records what it announced holds off the stop
// signals (see platform/stop_signals.h); then the state's
// before_publishing. May raise what that raises.
void BeginPublishing(RunState& state);

// Called right after: the state's after_publishing. Raises what that
// raises, unless `ended_early` (a failure is on its way already), when it
// never fails.
void EndPublishing(RunState& state, bool ended_early);

}  // namespace toval::fidonet
