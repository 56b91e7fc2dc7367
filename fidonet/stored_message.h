// Stored messages N.MSG in the output directory.
#pragma once

#include <string>

#include "run/run_state.h"

namespace toval::fidonet {

// The 190 header bytes followed by the upper-cased area text.
std::string StoredHeaderText(const StoredMessageHeader& header);

// The highest number among the directory's ordinary *.MSG files, or 1.
std::int16_t NextMessageNumber(const Text& dir);

// Writes the announcement as the next N.MSG, logs it and reports it.
void WriteStoredMessage(RunState& state, const Text& name);

}  // namespace toval::fidonet
