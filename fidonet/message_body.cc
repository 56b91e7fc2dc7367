#include "fidonet/message_body.h"

#include <algorithm>

namespace toval::fidonet {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
// The last line ends the message text: a blank, CR and the closing NUL.
constexpr std::string_view kMessageEnd{" \r\0", 3};

constexpr std::string_view kTableTitle =
    "                                    Estimated Download Times at:";
constexpr std::string_view kTableHeading =
    "   File Name      File Size        1200 Baud  2400 Baud  9600 Baud";
constexpr std::string_view kTableRule =
    "   -------------  ---------------  ---------  ---------  ---------";
constexpr std::string_view kNoFiles = "   *** File Not Yet Available *** ";
constexpr std::string_view kTableEnd =
    "   ---------------------------------------------------------------";
// A text line a tosser would take for its own seen-by list; one blank in
// front keeps it text.
constexpr std::string_view kSeenBy = "SEEN-BY:";

// The text line as it may stand in a message body.
std::string TextLine(const Text& line) {
  std::string text = NulToBlank(line).str();
  if (text.starts_with(kSeenBy)) text.insert(0, 1, ' ');
  return text;
}

// A row of the table: the text behind the table's indent.
std::string TableRow(const Text& row) {
  constexpr std::string_view kIndent = "   ";
  std::string line;
  line.reserve(kIndent.size() + row.size());
  line += kIndent;
  line += NulToBlank(row).view();
  return line;
}

void AddTable(std::vector<std::string>& lines, const FileListing& listing,
              int rows) {
  lines.emplace_back(kTableTitle);
  lines.emplace_back(kTableHeading);
  lines.emplace_back(kTableRule);
  if (rows == 0) lines.emplace_back(kNoFiles);
  if (rows > 0 && !listing.long_name.empty()) {
    lines.push_back(TableRow(listing.long_name));
  }
  for (int row = 1; row <= rows; ++row) {
    lines.push_back(TableRow(listing.rows[static_cast<std::size_t>(row)]));
  }
  lines.emplace_back(kTableEnd);
}

}  // namespace

std::vector<std::string> BodyLines(const FileListing& listing,
                                   const AnnouncementText& text) {
  const int rows = std::min<int>(listing.row_count, kListingRows);
  const int last = std::min<int>(text.last_line, kAnnouncementSlots - 1);
  std::vector<std::string> lines;
  // Title, heading, rule, long name or notice, end and the empty line; the
  // rows; the text lines, or the one empty line.
  constexpr int kFixedLines = 6;
  lines.reserve(std::size_t{kFixedLines} +
                static_cast<std::size_t>(std::max(rows, 0)) +
                static_cast<std::size_t>(std::max(last, 1)));
  AddTable(lines, listing, rows);
  lines.emplace_back();
  for (int slot = 1; slot < last; ++slot) {
    lines.push_back(TextLine(text.lines[static_cast<std::size_t>(slot)]));
  }
  // The last text line is written as it is; without one, the message ends
  // on an empty line.
  lines.push_back(
      last > 0 ? NulToBlank(text.lines[static_cast<std::size_t>(last)]).str()
               : std::string());
  return lines;
}

std::string JoinBody(const std::vector<std::string>& lines) {
  return JoinBody(lines, {});
}

std::string JoinBody(std::span<const std::string> lines,
                     std::span<const std::string> more) {
  std::string body;
  AppendBody(body, lines, more);
  return body;
}

void AppendBody(std::string& body, std::span<const std::string> lines,
                std::span<const std::string> more) {
  std::size_t size = body.size() + kMessageEnd.size();
  for (const auto part : {lines, more}) {
    for (const std::string& line : part) size += line.size() + kLineEnd.size();
  }
  body.reserve(size);
  bool first = true;
  for (const auto part : {lines, more}) {
    for (const std::string& line : part) {
      if (!first) body.append(kLineEnd);
      body.append(line);
      first = false;
    }
  }
  body.append(kMessageEnd);
}

std::string AnnouncementBody(const FileListing& listing,
                             const AnnouncementText& text) {
  return JoinBody(BodyLines(listing, text));
}

Text NulToBlank(const Text& text) {
  Text clean = text;
  for (std::size_t pos = 1; pos <= clean.size(); ++pos) {
    if (clean.At(pos) == '\0') clean.Set(pos, ' ');
  }
  return clean;
}

}  // namespace toval::fidonet
