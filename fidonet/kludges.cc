#include "fidonet/kludges.h"

#include <cstdlib>

#include "support/text.h"

namespace toval::fidonet {
namespace {

constexpr char kControl = '\x01';
constexpr std::string_view kLineEnd = "\r\n";

// The file the serial record is kept beside: the history when there is
// one (a state directory, out of the log's rotation), else the log as ever.
Text RecordBeside(const Settings& settings) {
  return settings.history_file.empty() ? settings.log_file
                                       : settings.history_file;
}

// The serial is set aside for a message only once it is written.
std::uint32_t NextSerialOf(RunState& state, MessageSerials& serials) {
  return NextSerial(serials, RecordBeside(state.settings), state.listings,
                    state.locks, state.written_paths);
}

}  // namespace

std::string TzutcText(int offset_minutes) {
  // Dropping the sign first keeps quotient and remainder positive: -210 gives 210, then 3 and 30,
  // so "-0330". The sign comes from the whole offset, so -45 still gives "-0045".
  const int minutes = std::abs(offset_minutes);
  std::string text = offset_minutes < 0 ? "-" : "";
  text += text::TwoDigits(minutes / 60).view();
  text += text::TwoDigits(minutes % 60).view();
  return text;
}

std::string MsgIdAddress(const Settings& settings) {
  // Net and node as the origin line writes them: unsigned.
  return text::IntText(settings.zone).str() + ":" +
         text::IntText(static_cast<std::uint16_t>(settings.net)).str() + "/" +
         text::IntText(static_cast<std::uint16_t>(settings.node)).str();
}

std::string CharsetValue(bool utf8) { return utf8 ? "UTF-8 4" : "CP437 2"; }

std::vector<ControlLine> ControlLinesOf(const Settings& settings,
                                        int offset_minutes, bool utf8) {
  return {{"PID", "TOVAL " + settings.version.str()},
          {"TZUTC", TzutcText(offset_minutes)},
          {std::string(kCharsetLine), CharsetValue(utf8)}};
}

void AddControlLine(std::string& lines, const ControlLine& line) {
  lines += kControl;
  lines += line.name;
  lines += ": ";
  lines += line.value;
  lines += kLineEnd;
}

std::string KludgeText(const Settings& settings, std::uint32_t serial,
                       int offset_minutes, bool utf8) {
  std::string lines;
  AddControlLine(lines,
                 {"MSGID", MsgIdAddress(settings) + " " + SerialText(serial)});
  for (const ControlLine& line :
       ControlLinesOf(settings, offset_minutes, utf8)) {
    AddControlLine(lines, line);
  }
  return lines;
}

std::optional<std::uint32_t> ReserveSerial(RunState& state,
                                           MessageSerials& serials,
                                           const Message& message) {
  if (!message.msgid_address) return std::nullopt;
  return NextSerialOf(state, serials);
}

std::optional<std::uint32_t> PreviewSerialOf(const RunState& state,
                                             MessageSerials& serials,
                                             const Message& message) {
  if (!message.msgid_address) return std::nullopt;
  return PreviewSerial(serials, RecordBeside(state.settings));
}

}  // namespace toval::fidonet
