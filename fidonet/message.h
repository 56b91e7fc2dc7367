// An announcement as a message, before any byte of it is on disk: what
// every output writes, each in its own layout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/run_state.h"

namespace toval::fidonet {

// A control line "\1NAME: value" behind the area line.
struct ControlLine {
  std::string name;
  std::string value;
};

// What a digest and a subject template know of the release a message
// announces.
struct ReleaseFacts {
  std::string description;  // the subject as the description gives it
  std::string first_file;   // empty: no file has come
  std::string file_echo;    // kSdaFileEcho for an .SDA release
  std::int64_t bytes = 0;   // the sizes of its files that are there
  bool utf8 = false;        // its text is UTF-8
};

struct Message {
  ShortText<35> from;
  ShortText<35> to;
  ShortText<71> subject;
  ShortText<19> date_time;
  std::int16_t orig_net = 0;
  std::int16_t orig_node = 0;
  std::int16_t dest_net = 0;
  std::int16_t dest_node = 0;
  std::int16_t attribute = 0;  // kLocal without an origin line
  ShortText<20> area;          // the area line, cut; the layouts raise it
  // The ROUTE that takes the message to its area (and, stored, to its
  // directory); null for the area of AREANAME.
  const Route* route = nullptr;
  // "Zone:Net/Node" of the message ID; unset when the message has none.
  // The serial is set aside only when the message is written.
  std::optional<std::string> msgid_address;
  std::vector<ControlLine> control_lines;  // after the message ID
  // The body's lines up to the closing lines, then the closing lines (the
  // blank line, the tear line, the origin line); all joined by CR LF,
  // ending in blank, CR, NUL.
  std::vector<std::string> body_lines;
  std::vector<std::string> closing_lines;
  ReleaseFacts release;
  // The line of the message itself (the console shows it indented, the
  // log after "TOVAL - "), after the lines of the releases it holds; empty
  // (a single announcement): none.
  std::string report;
};

// The attribute of a message that no origin line sends on.
constexpr std::int16_t kLocal = 0x0100;

// The message announcing the release that `listing` and `text` describe,
// dated `date_time`; `utc_offset_minutes` goes into its time-zone line.
// Touches no file.
Message ComposeMessage(const Settings& settings, const FileListing& listing,
                       const AnnouncementText& text,
                       const ShortText<19>& date_time, int utc_offset_minutes);

// The message text after the header and its line end: the control lines
// (the message ID with `serial` first, when the message has one) and the
// body.
std::string MessageText(const Message& message,
                        std::optional<std::uint32_t> serial);

// The area line as both layouts write it: a routed message's "AREA: " and
// the route's tag as the sysop wrote it (whole, never raised); otherwise
// `area` raised, a NUL in it made a blank.
std::string AreaLineText(const Message& message);

}  // namespace toval::fidonet
