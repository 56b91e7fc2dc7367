/*
 * Turns collected text lines into a finished announcement: lines go in from slot 1 on, the subject
 * is taken from them into slot 0, and the closing lines follow.
 */
#include "announce/announcement_text.h"

#include "support/text.h"

namespace toval::announce {
namespace {

constexpr char kControlByte = '\x01';
constexpr char kControlStandIn = '@';

}  // namespace

int LastTextSlot(bool have_origin) {
  // With a table of 251 slots the highest is 250, so text may reach 248, or 247 when there is an
  // origin line.
  return kAnnouncementSlots - 1 - (have_origin ? 3 : 2);
}

Text WithoutControlBytes(Text line) {
  for (std::size_t pos = 1; pos <= line.size(); ++pos) {
    if (line.At(pos) == kControlByte) line.Set(pos, kControlStandIn);
  }
  return line;
}

void AddLine(AnnouncementText& text, const Text& line) {
  ++text.last_line;
  text.lines[text.last_line] = line;
}

Text SubjectOf(const AnnouncementText& text) {
  for (int slot = 1; slot <= text.last_line; ++slot) {
    const Text line = text.lines[static_cast<std::size_t>(slot)];
    if (text::Words(1, 1, line).empty()) continue;
    const std::uint8_t at =
        text::TextPosition("REGISTRAT", text::UpperText(line));
    // A match at position 9 keeps 8 characters.
    const Text kept =
        at > 0 ? text::LeftChars(static_cast<std::uint8_t>(at - 1), line)
               : line;
    return text::TrimChar(' ', kept);
  }
  return Text();
}

void FinishAnnouncement(const Settings& settings, AnnouncementText& text) {
  const ShortText<35> address =
      "(" + text::IntText(static_cast<std::uint16_t>(settings.net)) + "/" +
      text::IntText(static_cast<std::uint16_t>(settings.node)) + ")";
  // Comes before the closing lines are added; in a text without words SubjectOf would otherwise
  // take the tear line.
  text.lines[0] = SubjectOf(text);
  AddLine(text, Text());
  AddLine(text, "--- TOVAL v" + settings.version);
  if (settings.have_origin) {
    AddLine(text, " * Origin: " + settings.origin + " " + address);
  }
}

}  // namespace toval::announce
