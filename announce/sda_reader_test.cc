/*
 * Checks how a description file becomes an announcement: how its bytes split into lines, which
 * line gives the subject, and where the closing lines end up. The tests on readable files go
 * through Read, which clears the shared announcement in state_ and fills it again, and then look
 * at the slots. The settings start without an origin line; the tests that need one switch it on.
 */
#include "announce/sda_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_end.h"
#include "core/version.h"
#include "test_support.h"

namespace toval::announce {
namespace {

using std::string;
using Lines = std::vector<string>;

const string kTear = string("--- TOVAL v") + kVersion;

class ReadAnnouncementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings& s = state_.settings;
    s.config_path = Text(dir_.WriteFile("TOVAL.CFG", "NET 170\r\n"));
    s.version = kVersion;
    s.net = 170;
    s.node = 7;
    s.origin = "My BBS";
    s.have_origin = false;
  }

  // Reads `bytes` as an .SDA file into a cleared announcement text.
  const AnnouncementText& Read(const string& bytes) {
    // ReadAnnouncement appends after last_line and never resets it, so without this the lines of
    // an earlier call would stay in front.
    ClearAnnouncement(state_.announcement);
    const string path = dir_.WriteFile("README.SDA", bytes);
    ReadAnnouncement(state_.settings, state_.announcement, Text(path));
    return state_.announcement;
  }

  // The file lines: slots 1 to last_line minus the two closing lines.
  static Lines FileLines(const AnnouncementText& text) {
    Lines lines;
    // The two lines left out are the empty line and the tear line, so this holds only while
    // have_origin is false. With last_line 4 it gives slots 1 and 2.
    for (int slot = 1; slot + 2 <= text.last_line; ++slot) {
      lines.emplace_back(text.lines[slot].view());
    }
    return lines;
  }

  testing::ScratchDir dir_;
  RunState state_;
};

TEST_F(ReadAnnouncementTest, LineRules) {
  // 84 characters, four more than a line keeps; REST must not turn up as a line of its own.
  const string long_line = string(80, 'a') + "REST";
  struct Case {
    const char* what;
    string bytes;
    Lines lines;
  } cases[] = {
      {"CR LF ends", "one\r\ntwo\r\n", {"one", "two"}},
      {"CR alone ends, last line open", "one\rtwo", {"one", "two"}},
      {"lone LF ends", "one\ntwo\r\n", {"one", "two"}},
      {"LF only file", "a\nb\nc\n", {"a", "b", "c"}},
      {"CR LF LF", "one\r\n\ntwo", {"one", "", "two"}},
      {"LF file, long line cut",
       long_line + "\nnext\n",
       {string(80, 'a'), "next"}},
      {"^Z inside a line", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
      {"^Z first", "\x1Aone\r\n", {}},
      {"empty file", "", {}},
      {"long line cut", long_line + "\r\nnext\r\n", {string(80, 'a'), "next"}},
      {"blank lines kept",
       "\r\n   \r\nText\r\n\r\n \r\n",
       {"", "   ", "Text", "", " "}},
      {"tabs and control bytes kept, byte 1 made @",
       string("\t\x02\0\xFF\x01", 5) + "\r\n",
       {string("\t\x02\0\xFF@", 5)}},
      {"control line forged",
       "\x01MSGID: 1:2/3 1\r\nx\x01PATH\r\n",
       {"@MSGID: 1:2/3 1", "x@PATH"}},
  };
  for (const Case& c : cases) {
    const AnnouncementText& text = Read(c.bytes);
    EXPECT_EQ(FileLines(text), c.lines) << c.what;
    EXPECT_EQ(text.last_line, c.lines.size() + 2) << c.what;
    EXPECT_EQ(text.lines[text.last_line - 1].view(), "") << c.what;
    EXPECT_EQ(text.lines[text.last_line].view(), kTear) << c.what;
  }
}

// The first line with text settles the subject even when the cut leaves nothing: "Registrat" gives
// an empty one and "Later line" is not tried. Only blanks are trimmed, so leading tabs stay.
TEST_F(ReadAnnouncementTest, SubjectRules) {
  struct Case {
    string bytes, subject;
  } cases[] = {
      {"  Games 1.0  \r\nmore\r\n", "Games 1.0"},
      {"\r\n   \r\n\r\nSecond try\r\n", "Second try"},
      {"\t\tTabbed \r\n", "\t\tTabbed"},
      {"Game v1 REGISTRATION $5\r\n", "Game v1"},
      {"Game v1 registration $5\r\n", "Game v1"},
      {"Game v1 ReGiStRaTiOn $5\r\n", "Game v1"},
      {"   Registrat\r\nLater line\r\n", ""},
      {"REGISTRAT\r\n", ""},
      {"No cut here\r\nREGISTRATION\r\n", "No cut here"},
      {"   \r\n \r\n", ""},
      {"", ""},
      {"\x01MSGID: 1:2/3 1 Game\r\n", "@MSGID: 1:2/3 1 Game"},
  };
  for (const Case& c : cases) {
    const AnnouncementText& text = Read(c.bytes);
    EXPECT_EQ(text.lines[0].view(), c.subject) << c.bytes;
  }
  // The body keeps the subject line whole.
  EXPECT_EQ(Read("Game v1 REGISTRATION $5\r\n").lines[1].view(),
            "Game v1 REGISTRATION $5");
}

TEST_F(ReadAnnouncementTest, OriginLine) {
  state_.settings.have_origin = true;
  const AnnouncementText& text = Read("one\r\n");
  EXPECT_EQ(text.last_line, 4);
  EXPECT_EQ(text.lines[3].view(), kTear);
  EXPECT_EQ(text.lines[4].view(), " * Origin: My BBS (170/7)");

  // Both numbers are printed as unsigned 16-bit values: -1 becomes 65535 and -32768 becomes 32768.
  state_.settings.net = -1;
  state_.settings.node = -32768;
  EXPECT_EQ(Read("one\r\n").lines[4].view(), " * Origin: My BBS (65535/32768)");

  state_.settings.origin = string(65, 'o');
  // 11 characters of label, 65 of origin and 14 of address make 90; the line holds 80, which
  // leaves " (65" of the address.
  const string cut =
      (" * Origin: " + string(65, 'o') + " (65535/32768)").substr(0, 80);
  EXPECT_EQ(Read("one\r\n").lines[4].view(), cut);
}

TEST_F(ReadAnnouncementTest, TooManyLinesLeaveRoomForTheClosingLines) {
  string bytes;
  for (int i = 1; i <= 300; ++i) bytes += "line " + std::to_string(i) + "\r\n";

  // plain and with_origin refer to the same announcement, so the checks on plain must come before
  // the next Read.
  const AnnouncementText& plain = Read(bytes);
  EXPECT_EQ(plain.last_line, 250);
  EXPECT_EQ(plain.lines[248].view(), "line 248");
  EXPECT_EQ(plain.lines[249].view(), "");
  EXPECT_EQ(plain.lines[250].view(), kTear);

  state_.settings.have_origin = true;
  const AnnouncementText& with_origin = Read(bytes);
  // The third closing line costs one text line: 247 instead of 248, with the last slot unchanged.
  EXPECT_EQ(with_origin.last_line, 250);
  EXPECT_EQ(with_origin.lines[247].view(), "line 247");
  EXPECT_EQ(with_origin.lines[248].view(), "");
  EXPECT_EQ(with_origin.lines[249].view(), kTear);
  EXPECT_EQ(with_origin.lines[250].view(), " * Origin: My BBS (170/7)");
}

// The rest of an overlong line is skipped up to the end of the file and gives no further lines.
TEST_F(ReadAnnouncementTest, BigFileWithoutLineEndGivesOneLine) {
  const AnnouncementText& text = Read(string(3 * 1024 * 1024, 'z'));
  EXPECT_EQ(FileLines(text), Lines{string(80, 'z')});
}

TEST_F(ReadAnnouncementTest, MissingFileIsAFatalError) {
  ClearAnnouncement(state_.announcement);
  ::testing::internal::CaptureStdout();
  // Caught by hand so that the message can be compared too; ADD_FAILURE marks the test when
  // nothing is thrown.
  try {
    ReadAnnouncement(state_.settings, state_.announcement,
                     Text(dir_.Join("NONE.SDA")));
    ADD_FAILURE() << "no fatal end";
  } catch (const FatalEnd& end) {
    EXPECT_EQ(end.message.view(), "Unable to read SDA files! Program halted.");
  }
  // The report is the driver's to make.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // The open fails before the first line is stored.
  EXPECT_EQ(state_.announcement.last_line, 0);
}

}  // namespace
}  // namespace toval::announce
