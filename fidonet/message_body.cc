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

void AddLine(std::string& body, std::string_view line) {
  body.append(line);
  body.append(kLineEnd);
}

// The text line as it may stand in a message body.
std::string TextLine(const Text& line) {
  std::string text = NulToBlank(line).str();
  if (text.starts_with(kSeenBy)) text.insert(0, 1, ' ');
  return text;
}

void AddTable(std::string& body, const FileListing& listing) {
  AddLine(body, kTableTitle);
  AddLine(body, kTableHeading);
  AddLine(body, kTableRule);
  const int rows = std::min<int>(listing.row_count, kListingRows);
  if (rows == 0) AddLine(body, kNoFiles);
  if (rows > 0 && !listing.long_name.empty()) {
    AddLine(body, "   " + NulToBlank(listing.long_name).str());
  }
  for (int row = 1; row <= rows; ++row) {
    AddLine(
        body,
        "   " + NulToBlank(listing.rows[static_cast<std::size_t>(row)]).str());
  }
  AddLine(body, kTableEnd);
}

}  // namespace

std::string AnnouncementBody(const FileListing& listing,
                             const AnnouncementText& text) {
  std::string body;
  AddTable(body, listing);
  AddLine(body, "");
  const int last = std::min<int>(text.last_line, kAnnouncementSlots - 1);
  for (int slot = 1; slot < last; ++slot) {
    AddLine(body, TextLine(text.lines[static_cast<std::size_t>(slot)]));
  }
  if (last > 0) {
    body.append(NulToBlank(text.lines[static_cast<std::size_t>(last)]).view());
  }
  body.append(kMessageEnd);
  return body;
}

Text NulToBlank(const Text& text) {
  Text clean = text;
  for (std::size_t pos = 1; pos <= clean.size(); ++pos) {
    if (clean.At(pos) == '\0') clean.Set(pos, ' ');
  }
  return clean;
}

}  // namespace toval::fidonet
