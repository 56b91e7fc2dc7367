/*
 * Turns the settings and one release's listing and text into a Message, and a Message into the
 * text that follows its header. ComposeMessage reserves no serial; the caller hands one to
 * MessageText, so a message can be composed without using a number up. Body and closing lines are
 * kept in separate lists until AppendBody joins them.
 */
#include "fidonet/message.h"

#include <iterator>

#include "fidonet/header_fields.h"
#include "fidonet/kludges.h"
#include "fidonet/message_body.h"
#include "fidonet/message_serial.h"
#include "support/text.h"

namespace toval::fidonet {
namespace {

// Moves the closing lines (the blank line, the tear line and, with an
// origin, the origin line) from the end of the body into their own list;
// a body that does not end in them (a text not finished) keeps its lines.
void SplitClosingLines(Message& message, bool have_origin) {
  std::vector<std::string>& body = message.body_lines;
  const std::size_t count = have_origin ? 3 : 2;
  if (body.size() < count) return;
  const auto first = body.end() - static_cast<std::ptrdiff_t>(count);
  // The size check above makes `first + 1` valid, as `count` is at least 2. With an origin the
  // third line is taken along without a test of its own.
  if (!first->empty() || !(first + 1)->starts_with("--- ")) return;
  message.closing_lines.assign(std::make_move_iterator(first),
                               std::make_move_iterator(body.end()));
  // The moved-from strings are still elements of the body and would be written as lines if they
  // stayed.
  body.erase(first, body.end());
}

ReleaseFacts FactsOf(const FileListing& listing, const AnnouncementText& text) {
  // `first_file` stays empty when no file has come, unlike in SubjectFactsOf, which puts the
  // description file's name there.
  return {text.lines[0].str(), listing.first_file, listing.file_echo,
          listing.bytes, text.utf8};
}

}  // namespace

Message ComposeMessage(const Settings& settings, const FileListing& listing,
                       const AnnouncementText& text,
                       const ShortText<19>& date_time, int utc_offset_minutes) {
  Message message;
  message.from = ShapedFrom(settings, text.utf8);
  message.to = ShapedTo(settings, text.utf8);
  message.subject =
      ShapedSubject(settings, SubjectFactsOf(listing, text), text.utf8);
  message.date_time = date_time;
  message.orig_net = settings.next_net;
  message.orig_node = settings.next_node;
  message.dest_net = settings.net;
  message.dest_node = settings.node;
  message.attribute = settings.have_origin ? 0 : kLocal;
  message.area = settings.area_line;
  // Without KLUDGES `msgid_address` stays unset, which also keeps ReserveSerial from setting a
  // serial aside.
  if (settings.kludges) {
    message.msgid_address = MsgIdAddress(settings);
    message.control_lines =
        ControlLinesOf(settings, utc_offset_minutes, text.utf8);
  }
  message.body_lines = BodyLines(listing, text);
  SplitClosingLines(message, settings.have_origin);
  message.release = FactsOf(listing, text);
  return message;
}

std::string MessageText(const Message& message,
                        std::optional<std::uint32_t> serial) {
  std::string text;
  // Both are needed: an ID without a serial gives no MSGID line, while the other control lines are
  // still written.
  if (message.msgid_address && serial) {
    AddControlLine(
        text, {"MSGID", *message.msgid_address + " " + SerialText(*serial)});
  }
  for (const ControlLine& line : message.control_lines) {
    AddControlLine(text, line);
  }
  AppendBody(text, message.body_lines, message.closing_lines);
  return text;
}

std::string AreaLineText(const Message& message) {
  if (message.route != nullptr) return "AREA: " + message.route->tag.str();
  return text::UpperText(NulToBlank(message.area)).str();
}

}  // namespace toval::fidonet
