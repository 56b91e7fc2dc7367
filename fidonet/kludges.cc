#include "fidonet/kludges.h"

#include <cstdlib>

#include "platform/utc_clock.h"
#include "support/text.h"

namespace toval::fidonet {
namespace {

constexpr char kControl = '\x01';
constexpr std::string_view kLineEnd = "\r\n";

void AddControlLine(std::string& lines, const std::string& line) {
  lines += kControl;
  lines += line;
  lines += kLineEnd;
}

}  // namespace

std::string TzutcText(int offset_minutes) {
  const int minutes = std::abs(offset_minutes);
  std::string text = offset_minutes < 0 ? "-" : "";
  text += text::TwoDigits(minutes / 60).view();
  text += text::TwoDigits(minutes % 60).view();
  return text;
}

std::string KludgeText(const Settings& settings, std::uint32_t serial,
                       int offset_minutes, bool utf8) {
  // Net and node as the origin line writes them: unsigned.
  const std::string address =
      text::IntText(settings.zone).str() + ":" +
      text::IntText(static_cast<std::uint16_t>(settings.net)).str() + "/" +
      text::IntText(static_cast<std::uint16_t>(settings.node)).str();
  std::string lines;
  AddControlLine(lines, "MSGID: " + address + " " + SerialText(serial));
  AddControlLine(lines, "PID: TOVAL " + settings.version.str());
  AddControlLine(lines, "TZUTC: " + TzutcText(offset_minutes));
  AddControlLine(lines, utf8 ? "CHRS: UTF-8 4" : "CHRS: CP437 2");
  return lines;
}

std::string KludgeLines(RunState& state, MessageSerials& serials) {
  if (!state.settings.kludges) return std::string();
  // The record is state: beside the history when there is one (a state
  // directory, out of the log's rotation), else beside the log as ever.
  const Settings& settings = state.settings;
  const Text& beside =
      settings.history_file.empty() ? settings.log_file : settings.history_file;
  const std::uint32_t serial = NextSerial(serials, beside, state.listings,
                                          state.locks, state.written_paths);
  return KludgeText(state.settings, serial, platform::UtcOffsetMinutes(),
                    state.announcement.utf8);
}

}  // namespace toval::fidonet
