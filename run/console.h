// Lines on standard output, each written in one call and checked.
#pragma once

#include <string_view>

namespace toval::console {

// Writes `text` and CR LF; a failed write ends the run with 101.
void WriteLine(std::string_view text);

// Writes the bytes as they are; a failed write ends the run with 101.
void WriteRaw(std::string_view bytes);

}  // namespace toval::console
