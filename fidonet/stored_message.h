// Stored messages N.MSG in the output directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "fidonet/message.h"
#include "fidonet/writer_state.h"

namespace toval::fidonet {

// The 190 header bytes followed by the area line (AreaLineText).
std::string StoredHeaderText(const Message& message);

// Writes the message announcing the inbound file `name` as the next N.MSG of
// the directory `dir`, whose state is `directory`, and reports it. The
// message waits unseen for PublishStoredMessages, which this calls itself
// once many are waiting there.
void WriteStoredMessage(RunState& state, WriterState& writer, const Text& dir,
                        StoredDirectory& directory, const Message& message,
                        const Text& name);

// WriteStoredMessage into the output directory.
void WriteStoredMessage(RunState& state, WriterState& writer,
                        const Message& message, const Text& name);

// Makes the messages waiting in `dir` durable, then gives each its number
// and logs it. IoFailure at WriteStoredMessage on failure; the message that
// failed is dropped, the ones after it keep waiting.
void PublishStoredMessages(RunState& state, WriterState& writer,
                           const Text& dir, StoredDirectory& directory);

// PublishStoredMessages of the output directory.
void PublishStoredMessages(RunState& state, WriterState& writer);

// Drops the messages waiting in `directory` unnamed, for an end where they
// cannot be made durable.
void DiscardStoredMessages(StoredDirectory& directory);

}  // namespace toval::fidonet
