// Standard output, byte for byte.
#pragma once

#include <string_view>

namespace toval::platform {

// Prepares the standard streams: no translation, a closed pipe is a write
// error rather than a signal. Gives 0 or a DOS error number.
[[nodiscard]] int OpenConsole();

// Writes all bytes to standard output; gives 0 or 101.
[[nodiscard]] int WriteConsole(std::string_view bytes);

// Writes `text` and this system's line end to standard error. A diagnostic
// that cannot be written is lost without a word: it never ends the run.
void WriteErrorLine(std::string_view text);

}  // namespace toval::platform
