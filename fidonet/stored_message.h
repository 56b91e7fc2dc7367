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

// The 190 header bytes followed by the upper-cased area text.
std::string StoredHeaderText(const Message& message);

// Writes the message announcing the inbound file `name` as the next N.MSG, logs
// it and reports it. The message waits unseen for PublishStoredMessages, which
// this calls itself once many are waiting.
void WriteStoredMessage(RunState& state, WriterState& writer,
                        const Message& message, const Text& name);

// The same for a message announcing several inbound files (a digest's
// part): a console line for each, then the message's report; a log line
// for each once it has its name, then the report.
void WriteStoredMessage(RunState& state, WriterState& writer,
                        const Message& message,
                        std::span<const MessageSource> sources);

// Makes the waiting messages durable, then gives each its number.
// IoFailure at WriteStoredMessage on failure; the message that failed is
// dropped, the ones after it keep waiting.
void PublishStoredMessages(RunState& state, WriterState& writer);

// Drops the waiting messages unnamed, for an end where they cannot be made
// durable.
void DiscardStoredMessages(WriterState& writer);

}  // namespace toval::fidonet
