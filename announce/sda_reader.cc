#include "announce/sda_reader.h"

#include "run/fatal_report.h"
#include "run/run_end.h"
#include "support/text.h"
#include "support/text_file.h"

namespace toval::announce {
namespace {

constexpr const char* kPlace = "ReadAnnouncement";
constexpr std::size_t kLineWidth = 80;
// A byte 1 starts a control line in a message; text from the network must
// never make one, so it is written as this.
constexpr char kControlByte = '\x01';
constexpr char kControlStandIn = '@';

// The last slot a file line may take, so that the empty line, the tear line
// and (when configured) the origin line still fit into the table.
int LastFileSlot(bool have_origin) {
  return kAnnouncementSlots - 1 - (have_origin ? 3 : 2);
}

// Closes the file and ends the run with the failure of a read.
[[noreturn]] void FailRead(TextReader& reader, int error) {
  CloseText(reader);
  throw IoFailure{error, kPlace};
}

// The line with every byte 1 made "@"; nothing else changes.
Text WithoutControlBytes(Text line) {
  for (std::size_t pos = 1; pos <= line.size(); ++pos) {
    if (line.At(pos) == kControlByte) line.Set(pos, kControlStandIn);
  }
  return line;
}

// Reads the file's lines into slots 1 to n; lines beyond the last slot
// available are not read at all.
void ReadLines(TextReader& reader, AnnouncementText& text, int last_slot) {
  int error = 0;
  while (text.LastLine < last_slot && !EndOfText(reader, error)) {
    Text line;
    error = ReadTextLine(reader, kLineWidth, line);
    if (error != 0) FailRead(reader, error);
    ++text.LastLine;
    text.Lines[text.LastLine] = WithoutControlBytes(line);
  }
  if (error != 0) FailRead(reader, error);
}

// The first line from slot 1 on that holds a character other than the
// blank, cut before "REGISTRAT" in any case, blanks trimmed at both ends.
// Empty when no line read holds text.
Text SubjectOf(const AnnouncementText& text) {
  for (int slot = 1; slot <= text.LastLine; ++slot) {
    const Text line = text.Lines[slot];
    if (text::Words(1, 1, line).empty()) continue;
    const std::uint8_t at =
        text::TextPosition("REGISTRAT", text::UpperText(line));
    const Text kept =
        at > 0 ? text::LeftChars(static_cast<std::uint8_t>(at - 1), line)
               : line;
    return text::TrimChar('B', ' ', kept);
  }
  return Text();
}

void AddLine(AnnouncementText& text, const Text& line) {
  ++text.LastLine;
  text.Lines[text.LastLine] = line;
}

}  // namespace

void ReadAnnouncement(RunState& state, const ShortText<80>& sda_path) {
  const Settings& settings = state.settings;
  const ShortText<35> address =
      "(" + text::IntText(static_cast<std::uint16_t>(settings.Net)) + "/" +
      text::IntText(static_cast<std::uint16_t>(settings.Node)) + ")";

  TextReader reader;
  if (OpenText(reader, sda_path.view()) != 0) {
    fatal_report::FatalError(state,
                             "Unable to read SDA files! Program halted.");
  }
  AnnouncementText& text = state.announcement;
  ReadLines(reader, text, LastFileSlot(settings.HaveOrigin));
  CheckIo(CloseText(reader), kPlace);

  text.Lines[0] = SubjectOf(text);
  AddLine(text, Text());
  AddLine(text, "--- TOVAL v" + settings.Version);
  if (settings.HaveOrigin) {
    AddLine(text, " * Origin: " + settings.Origin + " " + address);
  }
}

}  // namespace toval::announce
