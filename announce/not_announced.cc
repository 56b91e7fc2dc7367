/*
 * Builds the two wordings of a refusal, a padded one for the console and one with the path for the
 * log, and sends them out through one routine.
 */
#include "announce/not_announced.h"

#include "core/console.h"
#include "support/text.h"

namespace toval::announce {

void ReportRefusal(RunState& state, const std::string& console_line,
                   const Text& log_line) {
  if (state.refusal_sink) {
    state.refusal_sink(console_line);
    // Returning from here leaves log and console untouched.
    return;
  }
  Log(state, log_line);
  console::WriteLine(console_line);
}

void ReportNotAnnounced(RunState& state, const ShortText<80>& path,
                        const Text& name, const Text& reason) {
  ReportRefusal(
      state,
      "        Not announced: " + text::JustifyLeft(name, 14, ' ').str() +
          " (" + reason.str() + ")",
      "TOVAL - Not announcing " + path + "  (" + reason + ")");
}

}  // namespace toval::announce
