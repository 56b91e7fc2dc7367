#include "fidonet/preview_output.h"

#include <string_view>

#include "core/console.h"
#include "fidonet/kludges.h"
#include "fidonet/message_body.h"
#include "support/text.h"

namespace toval::fidonet {
namespace {

constexpr char kControl = '\x01';
constexpr std::string_view kAreaPrefix = "AREA:";

// The text as a terminal may show it: a byte below blank other than tab,
// and DEL, as "?", so that no byte of a description steers the terminal.
std::string Shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) c = '?';
  }
  return shown;
}

void AddLine(std::string& out, std::string_view line) {
  out += Shown(line);
  out += '\n';
}

// "Label:" and the value, in one column; no blank behind an empty value.
void AddField(std::string& out, std::string_view label,
              std::string_view value) {
  std::string line(label);
  if (!value.empty()) {
    line.append(9 - label.size(), ' ');
    line += value;
  }
  AddLine(out, line);
}

// The text lines of the message as written: lines end in CR LF, the last
// in blank, CR and NUL.
std::vector<std::string_view> TextLines(std::string_view text) {
  if (text.ends_with(std::string_view(" \r\0", 3))) {
    text.remove_suffix(3);
  }
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t end = text.find("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
  return lines;
}

// "1 message", "2 messages".
std::string Count(std::size_t count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace

std::string AreaTagOf(const Message& message) {
  if (message.route != nullptr) return message.route->tag.str();
  std::string_view area = message.area.view();
  if (area.starts_with(kAreaPrefix)) area.remove_prefix(kAreaPrefix.size());
  return text::UpperText(text::TrimChar(' ', Text(area))).str();
}

std::string PreviewOfMessage(const Message& message, std::size_t number,
                             std::optional<std::uint32_t> serial) {
  std::string out = "=== Message " + std::to_string(number) + " ===\n";
  AddField(out, "From:", NulToBlank(message.from).view());
  AddField(out, "To:", NulToBlank(message.to).view());
  AddField(out, "Subject:", NulToBlank(message.subject).view());
  AddField(out, "Area:", AreaTagOf(message));
  AddField(out, "Date:", NulToBlank(message.date_time).view());
  out += '\n';
  const std::string text = MessageText(message, serial);
  for (std::string_view line : TextLines(text)) {
    if (line.starts_with(kControl)) {
      line.remove_prefix(1);
      // Appended, not "@" + line: GCC 12 warns falsely on that form.
      std::string shown = "@";
      shown.append(line);
      AddLine(out, shown);
    } else {
      AddLine(out, line);
    }
  }
  out += '\n';
  return out;
}

PreviewOutput::PreviewOutput(RunState& state, WriterState& writer)
    : state_(state), writer_(writer) {
  state_.refusal_sink = [this](const std::string& line) {
    refusals_.push_back(line);
  };
}

PreviewOutput::~PreviewOutput() { state_.refusal_sink = nullptr; }

void PreviewOutput::Add(const Message& message,
                        std::span<const MessageSource> /*sources*/) {
  ++messages_;
  console::WriteRaw(PreviewOfMessage(
      message, messages_, PreviewSerialOf(state_, writer_.serials, message)));
}

void PreviewOutput::Finish() {
  std::string out;
  if (!refusals_.empty()) {
    out += "=== Not announced by this run ===\n";
    for (const std::string& line : refusals_) AddLine(out, line);
    out += '\n';
  }
  out += "=== Preview: " + Count(messages_, "message") + ", " +
         Count(refusals_.size(), "release") +
         " not announced; nothing written ===\n";
  console::WriteRaw(out);
}

}  // namespace toval::fidonet
