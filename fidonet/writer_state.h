// What the message writers keep from one announcement to the next: the
// output buffer, the serials of the message IDs, and the files that wait
// unseen for their names.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/run_state.h"
#include "fidonet/message_serial.h"
#include "fidonet/output_file.h"
#include "fidonet/unseen_file.h"

namespace toval::fidonet {

// A whole stored message waiting for the sync that lets it take its name.
struct PendingMessage {
  UnseenFile unseen;
  Text path;                 // the N.MSG it was announced as
  ShortText<12> entry_name;  // the .SDA file it announces
};

struct WriterState {
  // The output buffer; in packet mode it holds the run's open packet.
  OutputFile output;
  MessageSerials serials;
  // The number of the last stored message this run made; 0 before the
  // first, when the output directory is searched for the highest.
  std::int16_t last_message_number = 0;
  // The RunState's log_creations when last_message_number was last set
  // from the directory.
  int log_creations_counted = 0;
  std::vector<PendingMessage> pending_messages;
  // The packet's temporary name until it has its own (see UnseenFile).
  Text packet_temporary;
  // The run's read of the packet directory, when it chose the name, found
  // no entry of it in any spelling: the name is asked for again only when
  // it is given.
  bool packet_name_free = false;
  bool stale_temporaries_removed = false;
  // The temporary names that the read of the output directory for the
  // message numbers found, so that the directory is not read again for
  // them; unset until then.
  std::optional<std::vector<Text>> stale_temporaries;
};

// Creates an unseen file in the output directory (see UnseenFile). A run
// that holds the directory's lock and must write under a temporary name
// first removes the temporary names killed runs left. Gives 0 or the DOS
// error number.
int CreateUnseenOutput(RunState& state, WriterState& writer,
                       UnseenFile& unseen);

// Makes durable the data of the files that wait for their names (the
// stored messages, the packet): a name must never show data that a power
// loss could still take. Gives 0 or the DOS error number.
int SyncUnnamed(WriterState& writer);

}  // namespace toval::fidonet
