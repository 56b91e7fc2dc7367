// Lines on standard output, each written in one call and checked, and the
// signal that goes before every report.
#pragma once

#include <string_view>

namespace toval::console {

// Writes `text` and CR LF; a failed write ends the run with 101.
void WriteLine(std::string_view text);

// Writes the bytes as they are; a failed write ends the run with 101.
void WriteRaw(std::string_view bytes);

// Writes "toval: " and `text` as one line to standard error: the cause
// of a failure where the console's own lines may go nowhere (cron sends
// them to /dev/null). Never fails.
void Complain(std::string_view text);

// 800 Hz for 150 ms, then 600 Hz for 100 ms, then silence.
void Beep();

}  // namespace toval::console
