// Stored messages N.MSG in the output directory.
#pragma once

#include <string>

#include "core/run_state.h"

namespace toval::fidonet {

// The 190 header bytes followed by the upper-cased area text.
std::string StoredHeaderText(const StoredMessageHeader& header);

// The highest number among the directory's ordinary *.MSG files, or 1.
std::int16_t NextMessageNumber(const Text& dir);

// Writes the announcement as the next N.MSG, logs it and reports it. The
// message waits unseen for PublishStoredMessages, which this calls itself
// once many are waiting.
void WriteStoredMessage(RunState& state, const Text& name);

// Makes the waiting messages durable, then gives each its number.
// IoFailure at WriteStoredMessage on failure; the message that failed is
// dropped, the ones after it keep waiting.
void PublishStoredMessages(RunState& state);

// Drops the waiting messages unnamed, for an end where they cannot be made
// durable.
void DiscardStoredMessages(RunState& state);

}  // namespace toval::fidonet
