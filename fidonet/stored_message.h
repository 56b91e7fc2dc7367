// Stored messages N.MSG in the output directory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "fidonet/message.h"
#include "fidonet/output.h"
#include "fidonet/writer_state.h"

namespace toval::fidonet {

// The 190 header bytes followed by the area line (AreaLineText).
std::string StoredHeaderText(const Message& message);

// Writes the message announcing the inbound files `sources` (a digest's
// part: several) as the next N.MSG of `target` and reports it: a console
// line for each file, then the message's report; their log lines wait
// until it has its name. The message waits unseen for
// PublishStoredMessages; the caller publishes once ManyWaiting.
void WriteStoredMessage(RunState& state, WriterState& writer,
                        const MessageDirectory& target, const Message& message,
                        std::span<const MessageSource> sources);

// WriteStoredMessage into the output directory, publishing its waiting
// messages once ManyWaiting.
void WriteStoredMessage(RunState& state, WriterState& writer,
                        const Message& message,
                        std::span<const MessageSource> sources);

// The same for a message announcing the one inbound file `name`.
void WriteStoredMessage(RunState& state, WriterState& writer,
                        const Message& message, const Text& name);

// True when so many messages wait in `directories` that they must take
// their names now: each holds an open file meanwhile.
bool ManyWaiting(std::span<const MessageDirectory> directories);

// Makes the messages waiting in `directories` durable, then gives each its
// number and logs it, in the order they were written. IoFailure at
// WriteStoredMessage on failure; the message that failed is dropped, the
// ones after it keep waiting.
void PublishStoredMessages(RunState& state, WriterState& writer,
                           std::span<const MessageDirectory> directories);

// PublishStoredMessages of the output directory.
void PublishStoredMessages(RunState& state, WriterState& writer);

// Drops the messages waiting in `directory` unnamed, for an end where they
// cannot be made durable.
void DiscardStoredMessages(StoredDirectory& directory);

}  // namespace toval::fidonet
