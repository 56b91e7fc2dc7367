/*
 * Runs ReadTicAnnouncement on TIC text written to a scratch inbound directory and compares what it
 * leaves behind: the message slots, the file listing and the console line. A case goes through
 * Read, which puts a valid From and Pw on top so that the link check passes, or through ReadRaw,
 * where the case writes its own head. Both refill the same state_ and console_, so the results
 * must be checked before the next read. Changes to the settings last to the end of a test, since
 * each test gets a fresh fixture.
 */
#include "announce/tic_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/version.h"
#include "test_support.h"

namespace toval::announce {
namespace {

using std::string;
using Lines = std::vector<string>;

// What a link of ours writes on top of each TIC.
const string kLinked = "From 2:170/2\r\nPw SECRET\r\n";

class ReadTicAnnouncementTest : public ::testing::Test {
 protected:
  // The link's password is in lower case while kLinked sends it in upper case, so every Read also
  // depends on passwords being compared without case. No tic_areas are set here, which lets the
  // cases use any area tag.
  void SetUp() override {
    testing::StartWriterRun(state_, dir_);
    state_.settings.inbound_dir = Text(dir_.MakeDir("IN"));
    state_.settings.sdn_dir = Text(dir_.MakeDir("SDN"));
    state_.settings.origin = "My BBS";
    state_.settings.tic_links = {"2:170/2 secret"};
  }

  // Reads `bytes` as IN/RELEASE.TIC; gives whether it is announced.
  bool ReadRaw(const string& bytes) {
    // Text lines are appended after last_line, and the listing is written only when the release
    // file is found. Without these two calls a case would still see the lines and rows of the case
    // before it.
    ClearAnnouncement(state_.announcement);
    ClearListing(state_.listing);
    const Text path(dir_.WriteFile("IN/RELEASE.TIC", bytes));
    ::testing::internal::CaptureStdout();
    // Stdout is captured around this call alone, so console_ holds just what the reader printed:
    // nothing for an announced TIC, the reason for a refused one.
    const bool announced =
        ReadTicAnnouncement(state_, path, Text("RELEASE.TIC"));
    console_ = ::testing::internal::GetCapturedStdout();
    return announced;
  }
  // The same for a TIC from our link.
  bool Read(const string& bytes) { return ReadRaw(kLinked + bytes); }

  // Slot 0 and the text lines, the closing lines included.
  Lines Slots() const {
    const AnnouncementText& text = state_.announcement;
    Lines lines;
    // last_line is the index of the last slot in use, not a count, hence the "<=".
    for (int slot = 0; slot <= text.last_line; ++slot) {
      lines.emplace_back(text.lines[slot].view());
    }
    return lines;
  }

  // The listing's long-name line (empty for none) and its rows.
  Lines Listing() const {
    // The long-name line goes in even when it is empty, so an expected listing starts with "" for
    // a short name and the rows follow from index 1.
    Lines lines{state_.listing.long_name.str()};
    for (int row = 1; row <= state_.listing.row_count; ++row) {
      lines.emplace_back(state_.listing.rows[row].view());
    }
    return lines;
  }

  testing::ScratchDir dir_;
  RunState state_;
  string console_;
};

// Built from kVersion so that a new version number does not break the expected lines.
const string kTear = string("--- TOVAL v") + kVersion;
const string kOrigin = " * Origin: My BBS (170/1)";

// The expected lines are whole messages: the subject in slot 0, the description from slot 1, an
// empty line, the file echo with any origin and replaced file, another empty line and the closing
// lines. The subject is an extra slot, so a one-line Desc shows up twice.
TEST_F(ReadTicAnnouncementTest, Layout) {
  const struct {
    const char* what;
    string tic;
    Lines lines;
  } cases[] = {
      {"Ldesc lines are the description, Desc the subject",
       "Area NODELIST\r\nAreadesc Weekly nodelist\r\nFile NODELIST.Z06\r\n"
       "Ldesc first\r\nDesc The nodelist  REGISTRATION free\r\n"
       "Ldesc\r\nLdesc second\r\nReplaces NODELIST.Z99\r\n",
       {"The nodelist  REGISTRATION free", "first", "", "second", "",
        "File echo: NODELIST - Weekly nodelist", "Replaces: NODELIST.Z99", "",
        kTear, kOrigin}},
      {"every Desc line without Ldesc",
       "Area A\r\nFile A.ZIP\r\nDesc one\r\nDesc two\r\nDesc three\r\n",
       {"one", "one", "two", "three", "", "File echo: A", "", kTear, kOrigin}},
      {"Desc repeated by Ldesc is said once",
       "Area A\r\nFile A.ZIP\r\nDesc Same words\r\nLdesc Same words\r\n",
       {"Same words", "Same words", "", "File echo: A", "", kTear, kOrigin}},
      {"art keeps its leading blanks, one separator taken",
       "Area A\r\nFile A.ZIP\r\nLdesc   /\\_/\\  \r\nLdesc  ( o.o )\r\n"
       "Ldesc\t> ^ <\r\n",
       {"/\\_/\\", "  /\\_/\\", " ( o.o )", "> ^ <", "", "File echo: A", "",
        kTear, kOrigin}},
      {"the first Ldesc line with text is the subject without Desc",
       "Area A\r\nFile A.ZIP\r\nLdesc\r\nLdesc  \t \r\nLdesc   Kit\r\n",
       {"Kit", "", "", "  Kit", "", "File echo: A", "", kTear, kOrigin}},
      {"the file name without Desc or Ldesc",
       "Area AGN\r\nFile agn0610.zip\r\n",
       {"agn0610.zip", "agn0610.zip", "", "File echo: AGN", "", kTear,
        kOrigin}},
      {"no REGISTRAT rule for the subject",
       "Area A\r\nFile A.ZIP\r\nDesc Registration key generator\r\n",
       {"Registration key generator", "Registration key generator", "",
        "File echo: A", "", kTear, kOrigin}},
      {"the hatching system after the file echo, before Replaces",
       "Area A\r\nFile A.ZIP\r\nOrigin 21:1/100@fsxnet\r\nReplaces B.ZIP\r\n",
       {"A.ZIP", "A.ZIP", "", "File echo: A", "Hatched at: 21:1/100@fsxnet",
        "Replaces: B.ZIP", "", kTear, kOrigin}},
      {"an Origin that is no address is not shown",
       "Area A\r\nFile A.ZIP\r\nOrigin The hub of the east\r\n",
       {"A.ZIP", "A.ZIP", "", "File echo: A", "", kTear, kOrigin}},
      {"tabs: blanks to the next multiple of 8, one blank in the subject",
       "Area A\r\nFile A.ZIP\r\nDesc Name\tSize\r\nDesc ab\tc\t\td\r\n",
       {"Name Size", "Name    Size", "ab      c               d", "",
        "File echo: A", "", kTear, kOrigin}},
      {"byte 1 never starts a control line",
       "Area \x01SDN\r\nFile A.ZIP\r\nDesc \x01MSGID: 1:2/3 4\r\n"
       "Replaces \x01X\r\n",
       {"@MSGID: 1:2/3 4", "@MSGID: 1:2/3 4", "", "File echo: @SDN",
        "Replaces: @X", "", kTear, kOrigin}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Read(c.tic)) << c.what;
    EXPECT_EQ(Slots(), c.lines) << c.what;
    EXPECT_EQ(console_, "") << c.what;
    // No release file is written in this test. A file that has not arrived does not stop the
    // announcement; it only leaves the listing without a row.
    EXPECT_EQ(state_.listing.row_count, 0) << c.what;
    EXPECT_FALSE(state_.announcement.utf8) << c.what;
  }
}

TEST_F(ReadTicAnnouncementTest, NoWordIsLost) {
  const string words =
      "A description that a file processor wrote on one line of a hundred "
      "and three characters, or so.";
  // Two bytes each: a line of 40 of them fills a slot's 80 bytes.
  string a_umlauts, o_umlauts;
  // 60 bytes of "\xc3\xa4" and 40 of "\xc3\xb6". The 60 characters of the second kind in the last
  // case are one word of 120 bytes, which has to split after 80 bytes, at 40 characters, and leave
  // 20 for the next line.
  for (int i = 0; i < 30; ++i) a_umlauts += "\xc3\xa4";
  for (int i = 0; i < 20; ++i) o_umlauts += "\xc3\xb6";
  // Subjects are cut at 71 characters and text lines at 79, so 100 times "w" gives a subject of 71
  // and lines of 79 and 21. In the Areadesc case the "File echo: A - " in front counts too: the
  // first line ends at 73 characters because " hundred" would make it 81.
  const struct {
    const char* what;
    string tic;
    Lines lines;
  } cases[] = {
      {"a long Desc wrapped at the last blank within 79",
       "Area A\r\nFile A.ZIP\r\nDesc " + words + "\r\n",
       {"A description that a file processor wrote on one line of a hundred "
        "and",
        "A description that a file processor wrote on one line of a hundred "
        "and three",
        "characters, or so.", "", "File echo: A", "", kTear, kOrigin}},
      {"a word longer than a line split at 79",
       "Area A\r\nFile A.ZIP\r\nLdesc " + string(100, 'w') + "\r\n",
       {string(71, 'w'), string(79, 'w'), string(21, 'w'), "", "File echo: A",
        "", kTear, kOrigin}},
      {"a long Areadesc wrapped as well",
       "Area A\r\nFile A.ZIP\r\nAreadesc " + words + "\r\n",
       {"A.ZIP", "A.ZIP", "",
        "File echo: A - A description that a file processor wrote on one "
        "line of a",
        "hundred and three characters, or so.", "", kTear, kOrigin}},
      {"UTF-8 wrapped and cut between characters",
       "Area A\r\nFile A.ZIP\r\nDesc " + a_umlauts + " " + o_umlauts +
           o_umlauts + o_umlauts + "\r\n",
       {a_umlauts, a_umlauts, o_umlauts + o_umlauts, o_umlauts, "",
        "File echo: A", "", kTear, kOrigin}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Read(c.tic)) << c.what;
    EXPECT_EQ(Slots(), c.lines) << c.what;
  }
}

// The flag covers the whole message, so the text must be valid UTF-8 throughout and hold at least
// one multi-byte character. A single stray byte such as \xdb in an Ldesc line turns it off even
// when the Desc line is proper UTF-8.
TEST_F(ReadTicAnnouncementTest, CharacterSet) {
  const struct {
    const char* what;
    string tic;
    bool utf8;
  } cases[] = {
      {"ASCII", "Area A\r\nFile A.ZIP\r\nDesc plain\r\n", false},
      {"UTF-8 in Desc", "Area A\r\nFile A.ZIP\r\nDesc Gr\xc3\xbc\xc3\x9f\r\n",
       true},
      {"UTF-8 in the long name only",
       "Area A\r\nFile A.ZIP\r\nLfile \xc3\xa4.zip\r\n", true},
      {"CP437 art", "Area A\r\nFile A.ZIP\r\nLdesc \xb0\xb1\xb2\xdb\r\n",
       false},
      {"UTF-8 beside a CP437 byte is CP437",
       "Area A\r\nFile A.ZIP\r\nDesc \xc3\xbc\r\nLdesc \xdb\r\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Read(c.tic)) << c.what;
    EXPECT_EQ(state_.announcement.utf8, c.utf8) << c.what;
  }
}

TEST_F(ReadTicAnnouncementTest, LongDescriptionKeepsTheClosingLinesInTheTable) {
  string tic = "Area SDN\r\nFile A.ZIP\r\nReplaces OLD.ZIP\r\n";
  // Each line holds its own number, which shows later where the description was cut. There must be
  // more of them than the table has room for; raise the 400 if kAnnouncementSlots grows near it.
  for (int i = 1; i <= 400; ++i) tic += "Ldesc " + std::to_string(i) + "\r\n";
  // Without an origin line the description gains one slot, so the table is full in both rounds.
  for (bool have_origin : {true, false}) {
    state_.settings.have_origin = have_origin;
    ASSERT_TRUE(Read(tic));
    const Lines lines = Slots();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kAnnouncementSlots));
    // The empty line, the file echo, Replaces, the second empty line and the tear line make 5; the
    // origin line makes 6.
    const std::size_t tail = have_origin ? 6 : 5;
    // The description starts in slot 1, so slot n holds the number n. The last slot above the tail
    // is kAnnouncementSlots - 1 - tail, and that number must stand in it.
    EXPECT_EQ(lines[lines.size() - tail - 1],
              std::to_string(kAnnouncementSlots - 1 - tail));
    EXPECT_EQ(lines[lines.size() - tail], "");
    EXPECT_EQ(lines[lines.size() - tail + 1], "File echo: SDN");
    EXPECT_EQ(lines[lines.size() - tail + 2], "Replaces: OLD.ZIP");
  }
}

TEST_F(ReadTicAnnouncementTest, WrappedLinesStopAtTheSlotsToo) {
  string tic = "Area SDN\r\nFile A.ZIP\r\n";
  // Each line wraps into pieces of 79 and 71 characters, so the slots run out well before the 200
  // lines do. BuildText counts the wrapped pieces, not the source lines, and drops a piece that
  // overshoots the limit.
  for (int i = 0; i < 200; ++i) tic += "Ldesc " + string(150, 'x') + "\r\n";
  ASSERT_TRUE(Read(tic));
  const Lines lines = Slots();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kAnnouncementSlots));
  // There is no Replaces here, so the tail is 5 slots: the file echo is fourth from the end and
  // the last piece of the description sixth.
  EXPECT_EQ(lines[lines.size() - 4], "File echo: SDN");
  // Either piece of a wrapped line may land in this slot, depending on the size of the table, so
  // only the 71 characters they share are compared.
  EXPECT_EQ(lines[lines.size() - 6].substr(0, 71), string(71, 'x'));
}

TEST_F(ReadTicAnnouncementTest, FileRowFromTheInboundOrTheSdnDirectory) {
  // Spelled differently from the File line on purpose: the row and first_file must show the name
  // as the directory has it.
  dir_.WriteFile("SDN/Release.Zip", string(1024, 'z'));
  // The refusal shows that the file was found, since the CRC is compared only then. The same TIC
  // without a Crc line is announced.
  EXPECT_FALSE(Read("Area SDN\r\nFile RELEASE.ZIP\r\nCrc 0\r\n"));  // no match
  ASSERT_TRUE(Read("Area SDN\r\nFile RELEASE.ZIP\r\n"));
  EXPECT_EQ(Listing(),
            (Lines{"",
                   "Release.Zip    1024    Bytes      0.15       0.07    "
                   "   0.02       "}));
  EXPECT_EQ(state_.listing.file_echo, "SDN");
  EXPECT_EQ(state_.listing.first_file, "Release.Zip");
  EXPECT_EQ(state_.listing.bytes, 1024);
}

TEST_F(ReadTicAnnouncementTest, LongNamesInTheTable) {
  // What follows the name field of 15 columns in a row; it is the same for every case because the
  // files are all 1024 bytes long.
  const string times = "1024    Bytes      0.15       0.07       0.02       ";
  dir_.WriteFile("IN/fsxnet-nodelist-2026-241.zip", string(1024, 'z'));
  dir_.WriteFile("IN/FSXNL241.ZIP", string(1024, 'z'));
  dir_.WriteFile("IN/nl.2026.arc", string(1024, 'z'));
  // A name takes the directory's spelling only when it is the name of the file found. With "File
  // fsxnl241.zip" and an Lfile, the row becomes FSXNL241.ZIP as on disk, while the long line keeps
  // the capitals of the TIC, although a file of that name lies there in lower case.
  const struct {
    const char* what;
    string tic;
    Lines listing;
    string subject;
  } cases[] = {
      {"a long File: its own line, a blank name field",
       "File fsxnet-nodelist-2026-241.zip\r\n",
       {"fsxnet-nodelist-2026-241.zip", string(15, ' ') + times},
       "fsxnet-nodelist-2026-241.zip"},
      {"an 8.3 File with Lfile: the long line, then the 8.3 row",
       "File fsxnl241.zip\r\nLfile FSXNET-NODELIST-2026-241.ZIP\r\n",
       {"FSXNET-NODELIST-2026-241.ZIP", "FSXNL241.ZIP   " + times},
       "FSXNET-NODELIST-2026-241.ZIP"},
      {"Fullname as the long name",
       "File FSXNL241.ZIP\r\n"
       "Fullname fsxnet-nodelist-2026-241.zip\r\n",
       {"fsxnet-nodelist-2026-241.zip", "FSXNL241.ZIP   " + times},
       "fsxnet-nodelist-2026-241.zip"},
      {"a name of 13 characters fits the row",
       "File nl.2026.arc\r\n",
       {"", "nl.2026.arc    " + times},
       "nl.2026.arc"},
      {"a long name that is no plain name is left out",
       "File FSXNL241.ZIP\r\nLfile ../fsxnet-nodelist-2026-241.zip\r\n",
       {"", "FSXNL241.ZIP   " + times},
       "FSXNL241.ZIP"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Read("Area A\r\n" + c.tic)) << c.what;
    EXPECT_EQ(Listing(), c.listing) << c.what;
    // These TICs have no Desc or Ldesc, so the subject falls back to the name shown: the long name
    // if it is usable, else File.
    EXPECT_EQ(Slots()[0], c.subject) << c.what;
  }
}

TEST_F(ReadTicAnnouncementTest, OnlyWhatTheFileProcessorTakes) {
  // The second link has a domain and the third a point. A missing domain does not stop a match,
  // but 2:170/3 and 2:170/3.1 are different addresses.
  state_.settings.tic_links = {"2:170/2 secret", "21:1/100@fsxnet Other",
                               "2:170/3.1 pointpw"};
  // The blanks after "sdn" must be trimmed before matching, or area SDN would be refused.
  state_.settings.tic_areas = {"NODE*", "FSX_?NF", "sdn  "};
  // An empty refusal, named so that the accepted cases in the table read clearly.
  const string taken;
  const struct {
    const char* what;
    string head;
    string refusal;  // empty: announced
  } cases[] = {
      {"a link with its password", "From 2:170/2\r\nPw SECRET\r\nArea SDN",
       taken},
      {"the password in any case", "From 2:170/2\r\nPw sEcReT\r\nArea SDN",
       taken},
      {"a domain on either side", "From 21:1/100\r\nPw other\r\nArea NODELIST",
       taken},
      {"a point", "From 2:170/3.1@fidonet\r\nPw POINTPW\r\nArea fsx_inf",
       taken},
      {"no From", "Pw SECRET\r\nArea SDN", "unknown link"},
      {"From no link", "From 2:170/9\r\nPw SECRET\r\nArea SDN", "unknown link"},
      {"From the boss of a point link",
       "From 2:170/3\r\nPw POINTPW\r\nArea SDN", "unknown link"},
      {"From no address", "From Ada\r\nPw SECRET\r\nArea SDN", "unknown link"},
      {"another link's password", "From 2:170/2\r\nPw OTHER\r\nArea SDN",
       "wrong password"},
      {"no Pw", "From 2:170/2\r\nArea SDN", "wrong password"},
      {"a password cut short", "From 2:170/2\r\nPw SECRE\r\nArea SDN",
       "wrong password"},
      {"an area not carried", "From 2:170/2\r\nPw SECRET\r\nArea SDNX",
       "area not carried"},
      {"a mask is the whole tag", "From 2:170/2\r\nPw SECRET\r\nArea XNODE",
       "area not carried"},
  };
  for (const auto& c : cases) {
    // The heads end without a line break, so the one in front of File closes their Area line.
    const bool announced = ReadRaw(c.head + "\r\nFile A.ZIP\r\n");
    EXPECT_EQ(announced, c.refusal.empty()) << c.what;
    const string said =
        c.refusal.empty()
            ? ""
            : "        Not announced: RELEASE.TIC    (" + c.refusal + ")\r\n";
    EXPECT_EQ(console_, said) << c.what;
    // "ECRE" is part of both SECRET and the shortened SECRE, so one search checks that neither
    // reaches the console.
    EXPECT_EQ(console_.find("ECRE"), string::npos) << c.what;
  }
  // Without TICAREA every area is carried.
  state_.settings.tic_areas.clear();
  // The same TIC would be refused under the masks above, as ANY matches none of them.
  EXPECT_TRUE(ReadRaw("From 2:170/2\r\nPw SECRET\r\nArea ANY\r\nFile A\r\n"));
  // Without TICLINK no TIC is taken.
  state_.settings.tic_links.clear();
  EXPECT_FALSE(ReadRaw("From 2:170/2\r\nPw SECRET\r\nArea ANY\r\nFile A\r\n"));
}

TEST_F(ReadTicAnnouncementTest, FormFirstThenTheLinkThenTheCrc) {
  // A stranger's TIC makes no read of the file it names.
  dir_.WriteFile("IN/A.ZIP", "a");
  // Every case has a second fault that a later check would report. The first two have no From, and
  // the third names a file that exists with a Crc it does not match, so the reason printed tells
  // which check came first.
  const struct {
    const char* what;
    string tic, refusal;
  } cases[] = {
      {"no Area before the link", "File A.ZIP\r\n", "no Area line"},
      {"a path before the link", "Area A\r\nFile ../A.ZIP\r\n",
       "File is not a plain file name"},
      {"the link before the CRC",
       "From 2:170/9\r\nArea A\r\nFile A.ZIP\r\nCrc 0\r\n", "unknown link"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ReadRaw(c.tic)) << c.what;
    EXPECT_EQ(console_,
              "        Not announced: RELEASE.TIC    (" + c.refusal + ")\r\n")
        << c.what;
  }
}

}  // namespace
}  // namespace toval::announce
