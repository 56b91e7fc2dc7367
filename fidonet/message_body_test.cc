#include "fidonet/message_body.h"

#include <gtest/gtest.h>

#include <string>

namespace toval::fidonet {
namespace {

const std::string kTable =
    "                                    Estimated Download Times at:\r\n"
    "   File Name      File Size        1200 Baud  2400 Baud  9600 Baud\r\n"
    "   -------------  ---------------  ---------  ---------  ---------\r\n";
const std::string kTableEnd =
    "   ---------------------------------------------------------------\r\n";
// The length 6 takes in the closing NUL, which a plain literal would drop.
const std::string kEnd("End \r\0", 6);

// Fills from slot 1, as the body never prints slot 0; `last_line` ends as the index of the last
// line, or 0 for an empty list.
AnnouncementText TextOf(std::initializer_list<const char*> lines) {
  AnnouncementText text;
  for (const char* line : lines) {
    ++text.last_line;
    text.lines[text.last_line] = line;
  }
  return text;
}

TEST(AnnouncementBodyTest, NoRowsShowsTheNotYetAvailableLine) {
  const FileListing listing;
  // The "\r\n" after the table is the fixed empty line; the one after "First" is the empty text
  // line.
  const std::string expected = kTable +
                               "   *** File Not Yet Available *** \r\n" +
                               kTableEnd + "\r\n" + "First\r\n" + "\r\n" + kEnd;
  EXPECT_EQ(AnnouncementBody(listing, TextOf({"First", "", "End"})), expected);
}

TEST(AnnouncementBodyTest, ALongNameStandsAboveTheRows) {
  FileListing listing;
  listing.rows[1] = "ROW1";
  listing.row_count = 1;
  listing.long_name = std::string(200, 'n');
  EXPECT_EQ(AnnouncementBody(listing, TextOf({"End"})),
            kTable + "   " + std::string(200, 'n') + "\r\n   ROW1\r\n" +
                kTableEnd + "\r\n" + kEnd);
  // Without a file there is no name to show above its row.
  listing.row_count = 0;
  EXPECT_EQ(AnnouncementBody(listing, TextOf({"End"})),
            kTable + "   *** File Not Yet Available *** \r\n" + kTableEnd +
                "\r\n" + kEnd);
}

TEST(AnnouncementBodyTest, TenRowsAndNoNotYetLine) {
  FileListing listing;
  std::string rows;
  for (int row = 1; row <= 10; ++row) {
    listing.rows[row] = "ROW" + std::to_string(row);
    rows += "   ROW" + std::to_string(row) + "\r\n";
  }
  listing.row_count = 10;
  const std::string expected = kTable + rows + kTableEnd + "\r\n" + kEnd;
  EXPECT_EQ(AnnouncementBody(listing, TextOf({"End"})), expected);
}

TEST(AnnouncementBodyTest, OnlyTheLastLineLacksItsLineFeed) {
  FileListing listing;
  listing.rows[1] = "A.SDN";
  listing.row_count = 1;
  const std::string body =
      AnnouncementBody(listing, TextOf({"one", "", "two", "--- T", "Origin"}));
  ASSERT_GE(body.size(), 3u);
  EXPECT_EQ(body.substr(body.size() - 3), std::string(" \r\0", 3));
  // The first NUL found is the last byte, so there is no other.
  EXPECT_EQ(body.find('\0'), body.size() - 1);
  // Stops short of the last three bytes, whose CR has no line feed.
  for (std::size_t pos = 0; pos + 3 < body.size(); ++pos) {
    if (body[pos] == '\r') {
      EXPECT_EQ(body[pos + 1], '\n') << "at " << pos;
    }
  }
  EXPECT_NE(body.find("\r\ntwo\r\n--- T\r\nOrigin \r"), std::string::npos);
}

TEST(AnnouncementBodyTest, NulsFromTheTextBecomeBlanks) {
  const FileListing listing;
  AnnouncementText text;
  // One NUL in a middle line and one in the last, because the two are cleaned at different places
  // in AnnouncementBody.
  text.lines[1] = std::string_view("a\0b", 3);
  text.lines[2] = std::string_view("E\0d", 3);
  text.last_line = 2;
  const std::string with_nuls = AnnouncementBody(listing, text);
  EXPECT_EQ(with_nuls.find('\0'), with_nuls.size() - 1);
  EXPECT_NE(with_nuls.find("\r\na b\r\nE d \r"), std::string::npos);
}

TEST(AnnouncementBodyTest, SeenByLinesStayText) {
  const FileListing listing;
  AnnouncementText text;
  // 9 + 71 characters fill the 80 of a text slot, so the added blank makes 81 and must not push
  // the last one out.
  const std::string long_line = "SEEN-BY: " + std::string(71, '1');
  text.lines[1] = "SEEN-BY: 170/99";
  text.lines[2] = "seen-by: 1/2";
  text.lines[3] = " SEEN-BY: 3/4";
  text.lines[4] = "SEEN-BY:";
  text.lines[5] = long_line;
  text.lines[6] = "Origin";
  text.last_line = 6;
  const std::string body = AnnouncementBody(listing, text);
  EXPECT_NE(body.find("\r\n\r\n SEEN-BY: 170/99\r\nseen-by: 1/2\r\n"
                      " SEEN-BY: 3/4\r\n SEEN-BY:\r\n " +
                      long_line + "\r\nOrigin \r"),
            std::string::npos);
  EXPECT_EQ(body.find("\nSEEN-BY"), std::string::npos);
}

// Other control characters, here a tab and \1, pass unchanged.
TEST(NulToBlankTest, OnlyNulsChange) {
  EXPECT_EQ(NulToBlank(Text(std::string_view("\0x\0\t\1", 5))).view(),
            std::string_view(" x \t\1", 5));
  EXPECT_EQ(NulToBlank(Text()).view(), "");
}

}  // namespace
}  // namespace toval::fidonet
