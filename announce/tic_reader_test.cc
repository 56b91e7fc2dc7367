/*
 * Feeds small TIC files to ReadTicAnnouncement and checks the resulting text, file listing and
 * console output. The fixture's Read writes the bytes to a scratch inbound directory, runs the
 * reader on one RunState and keeps what it printed. Slots then turns the announcement into plain
 * strings to compare. The state lives for a whole test, so Read must come before a look at Slots,
 * the listing or console_.
 */
#include "announce/tic_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace toval::announce {
namespace {

using std::string;
using Lines = std::vector<string>;

class ReadTicAnnouncementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::StartWriterRun(state_, dir_);
    state_.settings.inbound_dir = Text(dir_.MakeDir("IN"));
    state_.settings.sdn_dir = Text(dir_.MakeDir("SDN"));
    state_.settings.origin = "My BBS";
  }

  // Reads `bytes` as IN/RELEASE.TIC; gives whether it is announced.
  bool Read(const string& bytes) {
    // A refused TIC file leaves the text and listing untouched, so both are emptied here;
    // otherwise the result of the previous Read in the same test could pass for this one.
    ClearAnnouncement(state_.announcement);
    ClearListing(state_.listing);
    const Text path(dir_.WriteFile("IN/RELEASE.TIC", bytes));
    ::testing::internal::CaptureStdout();
    const bool announced =
        ReadTicAnnouncement(state_, path, Text("RELEASE.TIC"));
    console_ = ::testing::internal::GetCapturedStdout();
    return announced;
  }

  // Slot 0 and the text lines, the closing lines included.
  Lines Slots() const {
    const AnnouncementText& text = state_.announcement;
    Lines lines;
    // last_line is the index of the last slot in use, not a count, so the loop includes it.
    for (int slot = 0; slot <= text.last_line; ++slot) {
      lines.emplace_back(text.lines[slot].view());
    }
    return lines;
  }

  // Declared before state_, so the directory is destroyed after it.
  testing::ScratchDir dir_;
  RunState state_;
  string console_;
};

// No named file exists here, so each case is announced without a row. A title cut at 80 keeps 69
// of the 78 A's, because "File echo: " takes 11 characters; "Replaces: " takes 10 and leaves 70.
// The area description then has no room at all.
TEST_F(ReadTicAnnouncementTest, Layout) {
  const string tear = "--- TOVAL v1.11";
  const string origin = " * Origin: My BBS (170/1)";
  const struct {
    const char* what;
    string tic;
    Lines lines;
  } cases[] = {
      {"every part",
       "Area NODELIST\r\nAreadesc Weekly nodelist\r\nFile NODELIST.Z06\r\n"
       "Ldesc first\r\nDesc The nodelist  REGISTRATION free\r\n"
       "Ldesc\r\nLdesc second\r\nReplaces NODELIST.Z99\r\n",
       {"The nodelist", "The nodelist  REGISTRATION free", "first", "",
        "second", "", "File echo: NODELIST - Weekly nodelist",
        "Replaces: NODELIST.Z99", "", tear, origin}},
      {"the file name without Desc",
       "Area AGN\r\nFile agn0610.zip\r\n",
       {"agn0610.zip", "agn0610.zip", "", "File echo: AGN", "", tear, origin}},
      {"lines cut at 80",
       "Area " + string(78, 'A') +
           "\r\nAreadesc x\r\nFile A.ZIP\r\n"
           "Replaces " +
           string(80, 'R') + "\r\n",
       {"A.ZIP", "A.ZIP", "", "File echo: " + string(69, 'A'),
        "Replaces: " + string(70, 'R'), "", tear, origin}},
      {"byte 1 never starts a control line",
       "Area \x01SDN\r\nFile A.ZIP\r\nDesc \x01MSGID: 1:2/3 4\r\n"
       "Ldesc \x01PATH: 2/3\r\nReplaces \x01X\r\n",
       {"@MSGID: 1:2/3 4", "@MSGID: 1:2/3 4", "@PATH: 2/3", "",
        "File echo: @SDN", "Replaces: @X", "", tear, origin}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Read(c.tic)) << c.what;
    EXPECT_EQ(Slots(), c.lines) << c.what;
    EXPECT_EQ(console_, "") << c.what;
    EXPECT_EQ(state_.listing.row_count, 0) << c.what;
  }
}

TEST_F(ReadTicAnnouncementTest, LongDescriptionKeepsTheClosingLinesInTheTable) {
  string tic = "Area SDN\r\nFile A.ZIP\r\nReplaces OLD.ZIP\r\n";
  for (int i = 1; i <= 400; ++i) tic += "Ldesc " + std::to_string(i) + "\r\n";
  for (bool have_origin : {true, false}) {
    state_.settings.have_origin = have_origin;
    ASSERT_TRUE(Read(tic));
    const Lines lines = Slots();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kAnnouncementSlots));
    // The closing lines are a blank, the echo, the replaced file, a blank, the tear line and, if
    // there is one, the origin line: six or five.
    const std::size_t tail = have_origin ? 6 : 5;
    // Slots 0 and 1 both hold the file name, so description i stands in slot i + 1. The last one
    // kept is in slot kAnnouncementSlots - tail - 1, which makes its number two less than
    // kAnnouncementSlots - tail.
    EXPECT_EQ(lines[lines.size() - tail - 1],
              std::to_string(kAnnouncementSlots - 2 - tail));
    EXPECT_EQ(lines[lines.size() - tail], "");
    EXPECT_EQ(lines[lines.size() - tail + 1], "File echo: SDN");
    EXPECT_EQ(lines[lines.size() - tail + 2], "Replaces: OLD.ZIP");
  }
}

TEST_F(ReadTicAnnouncementTest, FileRowFromTheInboundOrTheSdnDirectory) {
  dir_.WriteFile("SDN/Release.Zip", string(1024, 'z'));
  EXPECT_FALSE(Read("Area SDN\r\nFile RELEASE.ZIP\r\nCrc 0\r\n"));  // no match
  // Without a Crc line there is nothing to match, so the same file is now accepted.
  ASSERT_TRUE(Read("Area SDN\r\nFile RELEASE.ZIP\r\n"));
  // Rows count from 1, and the row shows the name as spelled on disk, not as the TIC file gives
  // it.
  ASSERT_EQ(state_.listing.row_count, 1);
  EXPECT_EQ(state_.listing.rows[1].view(),
            "Release.Zip    1024    Bytes      0.15       0.07       0.02"
            "       ");
}

}  // namespace
}  // namespace toval::announce
