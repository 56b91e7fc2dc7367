// The writers: random settings, announcement text and file listing in; the
// bytes of a stored message and of a packed message out, read back by a
// parser of their own that checks the layout.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/run_state.h"
#include "fidonet/message.h"
#include "fidonet/message_body.h"
#include "fidonet/packet.h"
#include "fidonet/stored_message.h"
#include "fuzz_support.h"
#include "support/text.h"

using namespace std::string_view_literals;

namespace {

using toval::fuzz::NoNul;
using toval::fuzz::Require;
using toval::fuzz::UpperNoNul;

// The message text starts at this offset in a stored message. CheckStored compares fixed fields in
// front of it and hands everything from here on to CheckText.
constexpr std::size_t kStoredHeaderSize = 190;

// A line as the text readers give it: any byte but CR and ^Z.
std::string LineText(FuzzedDataProvider& input, std::size_t longest) {
  std::string text = input.ConsumeRandomLengthString(longest);
  for (char& c : text) {
    if (c == '\r' || c == '\x1a') c = '\n';
  }
  return text;
}

struct Input {
  toval::Settings settings;
  toval::AnnouncementText text;
  toval::FileListing listing;
  std::string date;  // 19 characters, as the date text always is
};

// Data that runs out still gives a complete Input, because the provider then returns empty strings
// and the lowest value of a range. The order of the calls decides which bytes feed which field, so
// reordering them changes what a saved corpus entry means.
std::unique_ptr<Input> MakeInput(FuzzedDataProvider& input) {
  auto made = std::make_unique<Input>();
  toval::Settings& s = made->settings;
  // Up to 90 characters, well past the 35 that fit the name field, so that cutting is exercised
  // too.
  s.sysop_name = LineText(input, 90);
  if (input.ConsumeBool()) s.area_line = "AREA: " + LineText(input, 80);
  s.have_origin = input.ConsumeBool();
  // The whole signed range is drawn. The checks compare it as an unsigned word, so -1 must read
  // back as 65535.
  s.net = input.ConsumeIntegral<std::int16_t>();
  s.node = input.ConsumeIntegral<std::int16_t>();
  s.next_net = input.ConsumeIntegral<std::int16_t>();
  s.next_node = input.ConsumeIntegral<std::int16_t>();
  made->date = LineText(input, 19);
  // Pads a shorter text with zeros, so "12" becomes "12" and seventeen zeros. CheckStored relies
  // on exactly 19 characters to find the NUL at offset 163.
  made->date.resize(19, '0');
  made->listing.row_count =
      input.ConsumeIntegralInRange<std::uint8_t>(0, toval::kListingRows);
  // Rows count from 1, so row_count is itself the index of the last row filled.
  for (int row = 1; row <= made->listing.row_count; ++row) {
    made->listing.rows[row] = LineText(input, 80);
  }
  // At least 1, because slot 0 serves as the subject and CheckText expects the slot at last_line
  // to end the text.
  made->text.last_line = input.ConsumeIntegralInRange<std::uint16_t>(
      1, toval::kAnnouncementSlots - 1);
  for (int slot = 0; slot <= made->text.last_line; ++slot) {
    made->text.lines[slot] = LineText(input, 90);
  }
  return made;
}

// Reads the low byte first: 0x34 followed by 0x12 gives 0x1234. The casts to unsigned char keep a
// byte of 0x80 or more from being sign-extended into the other half.
std::uint16_t WordAt(std::string_view bytes, std::size_t offset) {
  Require(offset + 2 <= bytes.size(), "word inside the bytes");
  return static_cast<std::uint16_t>(
      static_cast<unsigned char>(bytes[offset]) |
      (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

// A fixed field: the text, at least one NUL, nothing but NULs behind it.
std::string_view FixedField(std::string_view bytes, std::size_t offset,
                            std::size_t width) {
  const std::string_view field = bytes.substr(offset, width);
  const std::size_t nul = field.find('\0');
  Require(nul != std::string_view::npos, "fixed field holds a NUL");
  // Searching from the first NUL onwards catches leftover bytes behind a short text, which a
  // reader stopping at the NUL would not notice.
  Require(field.find_first_not_of('\0', nul) == std::string_view::npos,
          "only NULs behind a fixed field's text");
  return field.substr(0, nul);
}

// A NUL-terminated field of at most `limit` bytes with its NUL.
std::string_view NulField(std::string_view bytes, std::size_t& offset,
                          std::size_t limit) {
  const std::size_t nul = bytes.find('\0', offset);
  Require(nul != std::string_view::npos, "field ends in a NUL");
  // The limit counts the NUL: a limit of 36 admits 35 characters of text.
  Require(nul - offset + 1 <= limit, "field within its limit");
  const std::string_view text = bytes.substr(offset, nul - offset);
  // Moves the caller's offset past the NUL, so successive calls walk through the fields in order.
  offset = nul + 1;
  return text;
}

std::string Cut(std::string_view text, std::size_t capacity) {
  return std::string(text.substr(0, capacity));
}

// The text behind a header: lines ending in CR LF, the last in blank, CR,
// NUL; the area line first and the last slot last.
void CheckText(std::string_view text, const Input& in) {
  // An empty text gets through here, as npos equals size() - 1 when the size is 0; the length test
  // that follows rejects it.
  Require(text.find('\0') == text.size() - 1, "one NUL, the last byte");
  // The sv suffix keeps the NUL in the literal, making it three characters long. As a plain C
  // string it would end before the NUL.
  Require(text.size() >= 3 && text.substr(text.size() - 3) == " \r\0"sv,
          "text ends in blank, CR, NUL");
  const std::string_view body = text.substr(0, text.size() - 3);
  std::size_t lines = 0;
  std::size_t start = 0;
  std::string_view first;
  std::string_view last;
  while (true) {
    const std::size_t end = body.find("\r\n", start);
    const std::string_view line =
        body.substr(start, end == std::string_view::npos ? end : end - start);
    // Splitting happens only at CR LF, so a CR left within a line was not followed by LF. A bare
    // LF is allowed, since LineText turns CR and ^Z into LF.
    Require(line.find('\r') == std::string_view::npos, "no lone CR");
    if (lines++ == 0) first = line;
    last = line;
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  // An empty listing still takes up one line of the text.
  const std::size_t rows = in.listing.row_count > 0 ? in.listing.row_count : 1;
  // With no rows and last_line 1, for example, 6 + 1 + 1 = 8 lines are expected.
  Require(lines == 6 + rows + in.text.last_line, "every line in its place");
  Require(first == UpperNoNul(Cut(in.settings.area_line.view(), 20)),
          "area line first");
  Require(last == NoNul(in.text.lines[in.text.last_line].view()),
          "the last slot last");
}

void CheckStored(const std::string& bytes, const Input& in) {
  const std::string_view all = bytes;
  Require(all.size() > kStoredHeaderSize, "a header and a text");
  // The expected name comes from the same ProperText, so what is tested here is its place, cut and
  // padding, not the capitals it chooses.
  const std::string from =
      toval::text::ProperText(in.settings.sysop_name).str();
  Require(FixedField(all, 0, 36) == NoNul(Cut(from, 35)), "fromUserName");
  Require(FixedField(all, 36, 36) == "All", "toUserName");
  Require(FixedField(all, 72, 72) == NoNul(Cut(in.text.lines[0].view(), 71)),
          "subject");
  // The date fills bytes 144 to 162 and its NUL is byte 163, right before the first word at 164.
  Require(all.substr(144, 19) == NoNul(in.date) && all[163] == '\0',
          "date and its NUL");
  const toval::Settings& s = in.settings;
  Require(WordAt(all, 164) == 0, "timesRead");
  // The message is addressed to net and node and comes from next_net and next_node. The packed
  // layout holds the same four words in another order.
  Require(WordAt(all, 166) == static_cast<std::uint16_t>(s.node), "destNode");
  Require(WordAt(all, 168) == static_cast<std::uint16_t>(s.next_node),
          "origNode");
  Require(WordAt(all, 172) == static_cast<std::uint16_t>(s.next_net),
          "origNet");
  Require(WordAt(all, 174) == static_cast<std::uint16_t>(s.net), "destNet");
  Require(all.substr(176, 8) == std::string(8, '\0'), "fill");
  CheckText(all.substr(kStoredHeaderSize), in);
}

void CheckPacked(const std::string& bytes, const Input& in) {
  const std::string_view all = bytes;
  const toval::Settings& s = in.settings;
  Require(WordAt(all, 0) == 2, "messageType 2");
  Require(WordAt(all, 2) == static_cast<std::uint16_t>(s.next_node) &&
              WordAt(all, 4) == static_cast<std::uint16_t>(s.node) &&
              WordAt(all, 6) == static_cast<std::uint16_t>(s.next_net) &&
              WordAt(all, 8) == static_cast<std::uint16_t>(s.net) &&
              WordAt(all, 10) == 0 && WordAt(all, 12) == 0,
          "addresses, attribute and cost");
  // Seven words of two bytes end here. The fields behind them vary in length, so each NulField
  // call must follow the layout's order to find its start.
  std::size_t offset = 14;
  Require(NulField(all, offset, 20).size() == 19, "date of 19 and a NUL");
  Require(NulField(all, offset, 36) == "All", "toUserName");
  const std::string from = toval::text::ProperText(s.sysop_name).str();
  Require(NulField(all, offset, 36) == NoNul(Cut(from, 35)), "fromUserName");
  Require(NulField(all, offset, 72) == NoNul(Cut(in.text.lines[0].view(), 71)),
          "subject");
  CheckText(all.substr(offset), in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::unique_ptr<Input> in = MakeInput(input);
  const toval::Settings& s = in->settings;
  const std::string body =
      toval::fidonet::AnnouncementBody(in->listing, in->text);

  // Without control lines the message text is the body alone.
  toval::Settings plain = s;
  // Set on a copy, leaving the input as it was made for the checks. With control lines on, the
  // text would no longer equal the body.
  plain.kludges = false;
  const toval::fidonet::Message message = toval::fidonet::ComposeMessage(
      plain, in->listing, in->text, toval::ShortText<19>(in->date), 0);
  const std::string text = toval::fidonet::MessageText(message, std::nullopt);
  Require(text == body, "message text is the body");
  // AnnouncementBody gets no settings, so the area line that CheckText wants first has to come at
  // the end of the header text; the CR LF closes it before the body.
  CheckStored(toval::fidonet::StoredHeaderText(message) + "\r\n" + body, *in);
  CheckPacked(toval::fidonet::PackedHeaderText(message) + "\r\n" + body, *in);
  return 0;
}
