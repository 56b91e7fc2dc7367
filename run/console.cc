/*
 * Completes each line with its ending before the write, so that WriteRaw checks both as one.
 */
#include "run/console.h"

#include <string>

#include "platform/console.h"
#include "run/run_end.h"

namespace toval::console {

void WriteRaw(std::string_view bytes) {
  CheckIo(platform::WriteConsole(bytes), "Console");
}

void WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  WriteRaw(line);
}

}  // namespace toval::console
