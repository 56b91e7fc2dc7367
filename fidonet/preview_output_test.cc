/*
 * Checks the preview as text, without a run: the whole layout of one message, the bytes a terminal
 * must not get, and the choice of the area tag.
 */
#include "fidonet/preview_output.h"

#include <gtest/gtest.h>

#include <string>

namespace toval::fidonet {
namespace {

// A message as ComposeMessage makes it, with an ID and control lines.
Message Sample() {
  Message m;
  m.from = "Ada Lovelace";
  m.to = "All";
  m.subject = "Games 1.0";
  m.date_time = "06 Jul 26  14:05:09";
  m.area = "AREA: SDNANN";
  m.msgid_address = "2:170/1";
  m.control_lines = {{"PID", "TOVAL 1.11"}, {"CHRS", "CP437 2"}};
  m.body_lines = {"   table", "", "Text", "--- TOVAL v1.11"};
  return m;
}

TEST(PreviewOfMessageTest, HeaderFieldsThenTheTextAsAReaderShowsIt) {
  // The number and the serial are the caller's; the serial shows as eight hex digits in lower
  // case.
  EXPECT_EQ(PreviewOfMessage(Sample(), 2, 0x1a2b3c4du),
            "=== Message 2 ===\n"
            "From:    Ada Lovelace\n"
            "To:      All\n"
            "Subject: Games 1.0\n"
            "Area:    SDNANN\n"
            "Date:    06 Jul 26  14:05:09\n"
            "\n"
            "@MSGID: 2:170/1 1a2b3c4d\n"
            "@PID: TOVAL 1.11\n"
            "@CHRS: CP437 2\n"
            "   table\n"
            "\n"
            "Text\n"
            "--- TOVAL v1.11\n"
            "\n");
}

// What comes from a description never steers the terminal or breaks a
// line of the preview; a tab stays.
TEST(PreviewOfMessageTest, ControlBytesShownAsQuestionMarks) {
  Message m = Sample();
  // Without an address and control lines, the body follows the blank line directly, which the
  // "\n\n" in the search below relies on.
  m.msgid_address.reset();
  m.control_lines.clear();
  m.subject = "Games\x1b[2J 1.0";
  // The length 8 keeps the NUL and what follows it in the string. The byte 1 that opens the third
  // line marks a control line and shows as "@", not as "?".
  m.body_lines = {"a\tb\x07", std::string("nul\0here", 8), "\x01PATH: 1/1",
                  "del\x7f"};
  const std::string shown = PreviewOfMessage(m, 1, std::nullopt);
  EXPECT_NE(shown.find("Subject: Games?[2J 1.0\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\n\na\tb?\nnul?here\n@PATH: 1/1\ndel?\n\n"),
            std::string::npos)
      << shown;
}

TEST(AreaTagOfTest, TheRoutesTagElseAreanamesRaised) {
  // The mixed case shows that a route's tag is taken as written, while the area line's tag is
  // raised.
  const Route route{"FSX_*", Text("fsx_Ann"), "", false};
  struct Case {
    const char* area;
    const Route* route;
    const char* tag;
  };
  const Case cases[] = {
      {"AREA: SDNANN", nullptr, "SDNANN"},
      {"AREA:sdn", nullptr, "SDN"},
      {"", nullptr, ""},
      {"AREA: ", nullptr, ""},
      {"AREA: SDNANN", &route, "fsx_Ann"},
  };
  for (const Case& c : cases) {
    Message m;
    m.area = c.area;
    m.route = c.route;
    EXPECT_EQ(AreaTagOf(m), c.tag) << c.area;
  }
}

}  // namespace
}  // namespace toval::fidonet
