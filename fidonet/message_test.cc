/*
 * Checks how settings, a file listing and an announcement text become a Message, and how that
 * Message becomes the bytes of its area line and body. Most tests start from BaseSettings, change
 * the fields they are about, and compose with a fixed date so that results can be compared
 * exactly. The message ID comes together in two steps: ComposeMessage fixes its address, and
 * MessageText adds the serial when it is given one.
 */
#include "fidonet/message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toval::fidonet {
namespace {

using std::string;

Settings BaseSettings() {
  Settings s;
  s.sysop_name = "JOE SYSOP";
  s.net = 170;
  s.node = 1;
  s.next_net = 171;
  s.next_node = 2;
  s.zone = 2;
  s.area_line = "AREA:SDN_FILES";
  s.have_origin = true;
  s.version = "1.0";
  return s;
}

AnnouncementText TextOf(const string& subject,
                        const std::vector<string>& lines) {
  AnnouncementText text;
  text.lines[0] = subject;
  for (const string& line : lines) {
    ++text.last_line;
    text.lines[text.last_line] = line;
  }
  return text;
}

// `offset` is the distance from UTC in minutes: -300 comes out as "-0500".
Message Compose(const Settings& s, const AnnouncementText& text,
                int offset = 0) {
  return ComposeMessage(s, FileListing{}, text, "06 Jul 89  14:05:09", offset);
}

TEST(ComposeMessageTest, HeaderFieldsFromTheSettings) {
  const Message m = Compose(BaseSettings(), TextOf("Games 1.0", {"End"}));
  EXPECT_EQ(m.from.view(), "Joe Sysop");
  EXPECT_EQ(m.to.view(), "All");
  EXPECT_EQ(m.subject.view(), "Games 1.0");
  EXPECT_EQ(m.date_time.view(), "06 Jul 89  14:05:09");
  // The message goes from the next system up to this one.
  EXPECT_EQ(m.orig_net, 171);
  EXPECT_EQ(m.orig_node, 2);
  EXPECT_EQ(m.dest_net, 170);
  EXPECT_EQ(m.dest_node, 1);
  EXPECT_EQ(m.area.view(), "AREA:SDN_FILES");
}

TEST(ComposeMessageTest, FieldsCutToTheirCapacities) {
  Settings s = BaseSettings();
  s.sysop_name = string(40, 'f');
  s.area_line = "AREA:" + string(30, 'A');
  const Message m = Compose(s, TextOf(string(80, 'S'), {}));
  // Only the length is compared, because the sysop's name also has its case changed, as the test
  // above shows.
  EXPECT_EQ(m.from.size(), 35u);
  EXPECT_EQ(m.subject.view(), string(71, 'S'));
  EXPECT_EQ(m.area.view(), "AREA:" + string(15, 'A'));
}

TEST(ComposeMessageTest, ShapedFieldsCutAsTheTextsCharacterSetSays) {
  Settings s = BaseSettings();
  s.have_to_name = s.have_from_name = s.have_subject = true;
  // A two-byte UTF-8 character across the 35th byte of the field.
  s.to_name = string(34, 't') + "\xc3\xa9";
  s.from_name = "Files at 2:170/1";
  s.subject_template = "%E %F: %D";
  FileListing listing;
  listing.file_echo = "FSX_GEN";
  listing.first_file = "GAMES.ZIP";
  AnnouncementText text = TextOf("Games 1.0", {});
  text.utf8 = true;
  const Message m = ComposeMessage(s, listing, text, "06 Jul 89  14:05:09", 0);
  EXPECT_EQ(m.to.view(), string(34, 't'));
  EXPECT_EQ(m.from.view(), "Files at 2:170/1");
  EXPECT_EQ(m.subject.view(), "FSX_GEN GAMES.ZIP: Games 1.0");
  text.utf8 = false;
  EXPECT_EQ(
      ComposeMessage(s, listing, text, "06 Jul 89  14:05:09", 0).to.view(),
      string(34, 't') + "\xc3");
}

// A route's tag is written whole and as given; AREANAME's line keeps its
// cut at 20 and is raised by the layouts.
TEST(AreaLineTextTest, RoutedTagWholeAreanameRaisedAndCut) {
  Settings s = BaseSettings();
  s.area_line = "AREA: " + string(30, 'a');
  // 8 + 27 = 35 characters, well past what the cut at 20 would leave of a tag.
  const string tag35 = "Fsx_Ann." + string(27, 'x');
  Route mixed_case;
  mixed_case.tag = "fsx_Ann";
  Route longest;
  longest.tag = tag35;
  struct Case {
    const Route* route;
    string expected;
  };
  const Case cases[] = {
      {nullptr, "AREA: " + string(14, 'A')},
      {&mixed_case, "AREA: fsx_Ann"},
      {&longest, "AREA: " + tag35},
  };
  for (const Case& c : cases) {
    Message m = Compose(s, TextOf("x", {}));
    // The message only points to the route, so the route must outlive it.
    m.route = c.route;
    EXPECT_EQ(AreaLineText(m), c.expected);
  }
}

TEST(ComposeMessageTest, LocalOnlyWithoutAnOrigin) {
  Settings s = BaseSettings();
  EXPECT_EQ(Compose(s, TextOf("x", {})).attribute, 0);
  // The local bit matters to the message itself; PackedHeaderText clears it again for packets.
  s.have_origin = false;
  EXPECT_EQ(Compose(s, TextOf("x", {})).attribute, kLocal);
}

TEST(ComposeMessageTest, ControlLinesOnlyWithKludges) {
  Settings s = BaseSettings();
  const Message plain = Compose(s, TextOf("x", {}));
  EXPECT_FALSE(plain.msgid_address.has_value());
  EXPECT_TRUE(plain.control_lines.empty());

  s.kludges = true;
  // As an unsigned 16-bit number -2 is 65536 - 2 = 65534.
  s.net = -2;  // written unsigned, as the origin line writes it
  AnnouncementText text = TextOf("x", {});
  text.utf8 = true;
  const Message m = Compose(s, text, -300);
  EXPECT_EQ(m.msgid_address, "2:65534/1");
  // Stops the test here on a wrong count, since the loop below indexes by the expected size. The
  // message ID is not among these lines.
  ASSERT_EQ(m.control_lines.size(), 3u);
  const std::vector<std::pair<string, string>> expected = {
      {"PID", "TOVAL 1.0"}, {"TZUTC", "-0500"}, {"CHRS", "UTF-8 4"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(m.control_lines[i].name, expected[i].first);
    EXPECT_EQ(m.control_lines[i].value, expected[i].second);
  }
}

TEST(ComposeMessageTest, BodyLinesEndWithTheLastTextLine) {
  const Message m = Compose(
      BaseSettings(), TextOf("x", {"SEEN-BY: 1/1", string("a\0b", 3), "End"}));
  // Guards the steps back from the end, which reach four lines.
  ASSERT_GE(m.body_lines.size(), 4u);
  const auto last = m.body_lines.end();
  // A seen-by line from outside stays text; a NUL ends nothing.
  EXPECT_EQ(*(last - 3), " SEEN-BY: 1/1");
  EXPECT_EQ(*(last - 2), "a b");
  EXPECT_EQ(*(last - 1), "End");
  // A blank line parts the text from what stands above it.
  EXPECT_EQ(*(last - 4), "");
}

TEST(MessageTextTest, MessageIdFirstOnlyWithASerial) {
  Settings s = BaseSettings();
  s.kludges = true;
  const Message m = Compose(s, TextOf("x", {"End"}));
  const string with = MessageText(m, 0xabcdu);
  // The 28 bytes run just into the next control line, which shows that PID follows the message ID
  // directly.
  EXPECT_EQ(with.substr(0, 28), "\x01MSGID: 2:170/1 0000abcd\r\n\x01P");
  const string without = MessageText(m, std::nullopt);
  EXPECT_EQ(without.substr(0, 5), "\x01PID:");
  // The length of 6 keeps the closing NUL in the comparison. That NUL ends the message text in a
  // packet, and the last line has no line feed before it.
  EXPECT_EQ(with.substr(with.size() - 6), string("End \r\0", 6));
}

}  // namespace
}  // namespace toval::fidonet
