// The activity log: one stamped line per event, appended and closed at once.
#pragma once

#include <string>

#include "core/run_state.h"
#include "platform/clock.h"

namespace toval::activity_log {

// The line "* DD Mon HH:MM:SS  text" of the given moment, cut to 255
// characters.
Text StampedLine(const MonthNames& months, const platform::DosDate& date,
                 const platform::DosTime& time, const Text& text);

// Appends the stamped line and CR LF to log_file (creating it, removing a
// ^Z in its last 128 bytes); an empty log_file writes to standard output.
// Raises FatalEnd when the file can be neither created nor opened for
// appending.
void LogLine(RunState& state, const Text& text);

// Opens the log as LogLine does (creating it, removing a ^Z in its last
// 128 bytes) and closes it again, writing nothing; an empty log_file is
// the console, always ready. Raises FatalEnd as LogLine does.
void OpenLogForLines(RunState& state);
// Closes the log that LogLine keeps open; IoFailure at "LogLine" when that
// fails.
void CloseLog(RunState& state);

// The run's last step with its log: a log the run only appended to is
// synced through the file kept open, and taken off the paths still to
// sync; then the log is closed. IoFailure at "FinishRun" when the sync
// fails, at "LogLine" when the close does.
void FinishLog(RunState& state);

// After a fatal report or a run-time error: appends the stamped line
// "TOVAL - Run ended: " + `text` when the log exists, can be appended to and
// no other run holds it. Never fails and never ends the run.
void LogRunEnd(RunState& state, const std::string& text);

}  // namespace toval::activity_log
