#include "run/fatal_report.h"

#include <string>

#include "config/verified_mark.h"
#include "core/console.h"
#include "core/run_end.h"

namespace toval::fatal_report {

void FatalError(RunState& state, const Text& message,
                const std::string& detail) {
  const bool second_report = state.report_in_progress;
  state.report_in_progress = true;
  if (!second_report) state.end_message = message.str();

  console::Beep();
  console::Beep();
  // The message line is never cut, so it is built outside a ShortText.
  std::string report = "\r\nTOVAL - General Failure Error:\r\n        ";
  report += message.view();
  report +=
      "\r\n        Please refer to the documentation about this item.\r\n\r\n";
  console::WriteRaw(report);
  // The cause, where a cron job's standard output goes nowhere.
  console::Complain(detail.empty() ? message.str()
                                   : message.str() + " (" + detail + ")");

  // The mark tells the next run to check the configuration again. A report
  // raised while the mark is being written must not try it a second time,
  // and --check and --preview leave the file as they found it.
  if (!second_report && !WritesNothing(state)) {
    try {
      config::SetVerifiedMark(state.settings.config_path, false);
    } catch (const FatalEnd& mark_failed) {
      FatalError(state, mark_failed.message, mark_failed.detail);
    }
  }
  throw RunEnd{100};
}

void ReportFatalEnd(RunState& state, const std::function<void()>& step) {
  try {
    step();
  } catch (const FatalEnd& end) {
    FatalError(state, end.message, end.detail);
  }
}

}  // namespace toval::fatal_report
