/*
 * Checks the bytes of a stored message header, and what writing and publishing messages leaves in
 * the output directory, on the console and in the log. The header tests fill in a message by hand
 * and compare the result of StoredHeaderText by offset, without touching a disk. The others share
 * a fixture with a scratch directory and one run and writer state, so numbers go on from one write
 * to the next within a test. Its Write helper publishes at once; tests about waiting messages or
 * exhausted numbers call WriteStoredMessage directly.
 */
#include "fidonet/stored_message.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/run_end.h"
#include "test_support.h"

namespace toval::fidonet {
namespace {

using std::string;

// NULs are built by count because a plain literal turned into a string ends at its first NUL.
string Nuls(std::size_t count) { return string(count, '\0'); }

TEST(StoredHeaderTextTest, FieldsAtTheirOffsets) {
  Message header;
  header.from = "Joe Sysop";
  header.to = "All";
  header.subject = "Games 1.0";
  header.date_time = "06 Jul 89  14:05:09";
  header.dest_node = 0x0102;
  header.orig_node = 0x0A0B;
  header.orig_net = 0x1234;
  // A negative value shows that the word is stored as its two's complement, low byte first: -2 is
  // 0xFFFE, so FE FF.
  header.dest_net = -2;
  header.attribute = 0x0100;
  header.area = "fido_sdn";
  // Each text and its padding add up to the field width, as 9 + 27 = 36 for the sender. The
  // attribute 0x0100 has a zero low byte, which has to come from Nuls. No line end follows the
  // area, since WriteComplete adds it.
  const string expected = "Joe Sysop" + Nuls(27) +         // 0 from
                          "All" + Nuls(33) +               // 36 to
                          "Games 1.0" + Nuls(63) +         // 72 subject
                          "06 Jul 89  14:05:09" + Nuls(1)  // 144 date
                          + Nuls(2)                        // 164 timesRead
                          + "\x02\x01"                     // 166 destNode
                          + "\x0B\x0A"                     // 168 origNode
                          + Nuls(2)                        // 170 cost
                          + "\x34\x12"                     // 172 origNet
                          + "\xFE\xFF"                     // 174 destNet
                          + Nuls(8)                        // 176 fill
                          + Nuls(2)                        // 184 replyTo
                          + Nuls(1) + "\x01"               // 186 attribute
                          + Nuls(2)                        // 188 nextReply
                          + "FIDO_SDN";                    // 190 area
  EXPECT_EQ(StoredHeaderText(header), expected);
}

TEST(StoredHeaderTextTest, FullFieldsKeepOneNulAndNoArea) {
  Message header;
  header.from = string(35, 'F');
  header.to = "All";
  header.subject = string(71, 'S');
  header.date_time = "6 Jul 89";  // shorter than the field: blanks in front
  const string bytes = StoredHeaderText(header);
  // Also guards the substr calls below, which throw when the offset lies beyond the end.
  ASSERT_EQ(bytes.size(), 190u);
  EXPECT_EQ(bytes.substr(0, 36), string(35, 'F') + Nuls(1));
  EXPECT_EQ(bytes.substr(72, 72), string(71, 'S') + Nuls(1));
  // 19 characters hold the date, so its 8 are preceded by 11 blanks; the NUL at offset 163 ends
  // the field.
  EXPECT_EQ(bytes.substr(144, 20), string(11, ' ') + "6 Jul 89" + Nuls(1));
  EXPECT_EQ(bytes.substr(164), Nuls(26));
}

TEST(StoredHeaderTextTest, NulsInTextFieldsBecomeBlanks) {
  Message header;
  // The explicit length keeps the characters after the NUL, which a bare literal would lose.
  header.from = std::string_view("Jo\0e", 4);
  header.to = "All";
  header.subject = std::string_view("\0Sub", 4);
  header.date_time = "06 Jul 89  14:05:09";
  header.area = std::string_view("sd\0n", 4);
  const string bytes = StoredHeaderText(header);
  EXPECT_EQ(bytes.substr(0, 5), string("Jo e") + Nuls(1));
  EXPECT_EQ(bytes.substr(72, 5), string(" Sub") + Nuls(1));
  EXPECT_EQ(bytes.substr(190), "SD N");
}

class WriteStoredMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::StartWriterRun(state_, dir_);
    Settings& s = state_.settings;
    s.config_path = Text(dir_.WriteFile("TOVAL.CFG", "NET 170\r\n"));
    out_ = dir_.Join("OUT");
    s.sysop_name = "joe SYSOP";
    s.area_line = "sdn_files";
    AnnouncementText& text = state_.announcement;
    text.lines[0] = "Games 1.0";
    text.lines[1] = "Games 1.0 REGISTRATION";
    text.lines[2] = "";
    text.lines[3] = "--- TOVAL v1.11";
    text.lines[4] = " * Origin: Here (170/1)";
    // The index of the last line in use, not a count: 4 includes the origin line.
    text.last_line = 4;
  }

  // Writes one message and gives what went to standard output.
  string Write(const char* name = "README.SDA") {
    ::testing::internal::CaptureStdout();
    try {
      WriteStoredMessage(state_, writer_, testing::ComposedMessage(state_),
                         name);
      // Without this the message would still wait without its name, and the tests could not read
      // it from OUT.
      PublishStoredMessages(state_, writer_);
    } catch (...) {
      // What the program reported tells why the test failed.
      std::cerr << ::testing::internal::GetCapturedStdout();
      // The capture has ended above, so a test that expects the failure can catch it and a later
      // capture can start.
      throw;
    }
    return ::testing::internal::GetCapturedStdout();
  }

  // Within the fixture and its tests this name hides the Message type; the header tests above are
  // outside it and use the type.
  string Message(const string& name) { return dir_.ReadFile("OUT/" + name); }

  // Declared first and so destroyed last, after the writer state whose waiting messages may hold
  // files open in it.
  testing::ScratchDir dir_;
  string out_;
  RunState state_;
  WriterState writer_;
};

TEST_F(WriteStoredMessageTest, NumbersLogsAndReports) {
  const string first = Write("README.SDA");
  // The console pads the name to 14 characters: 10 for README.SDA, 4 blanks, then the blank before
  // the parenthesis. The log lines below use the name unpadded.
  EXPECT_EQ(first, "      Creating EchoMsg for: README.SDA     (" + out_ +
                       "\\2.MSG)\r\n");
  Write("games.sda");
  const string log = dir_.ReadFile("TOVAL.LOG");
  EXPECT_NE(
      log.find("  TOVAL - Creating " + out_ + "\\2.MSG  (README.SDA)\r\n"),
      string::npos);
  EXPECT_NE(log.find("  TOVAL - Creating " + out_ + "\\3.MSG  (games.sda)\r\n"),
            string::npos);

  const string message = Message("2.MSG");
  ASSERT_GT(message.size(), 200u);
  EXPECT_EQ(message.substr(0, 36), "Joe Sysop" + Nuls(27));
  EXPECT_EQ(message.substr(36, 36), "All" + Nuls(33));
  EXPECT_EQ(message.substr(72, 10), "Games 1.0" + Nuls(1));
  // The date starts at 144, so the colons of its time part fall at 144 + 13 and 144 + 16.
  EXPECT_EQ(message[157], ':');
  EXPECT_EQ(message[160], ':');
  EXPECT_EQ(message[163], '\0');
  // Low byte first: destination node 1, origin node 2, cost 0, origin net 171, destination net
  // 170.
  EXPECT_EQ(message.substr(166, 10),
            string("\x01\0\x02\0\0\0\xAB\0\xAA\0", 10));
  EXPECT_EQ(message.substr(186, 2), Nuls(2));  // origin: not Local
  EXPECT_EQ(message.substr(190, 11 + 36), "SDN_FILES\r\n" + string(36, ' '));
  const string tail =
      "\r\n\r\nGames 1.0 REGISTRATION\r\n\r\n--- TOVAL v1.11\r\n"
      " * Origin: Here (170/1) \r" +
      Nuls(1);
  EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
  // The entry name goes only to the console and the log, so a shorter one leaves the size
  // unchanged.
  EXPECT_EQ(Message("3.MSG").size(), message.size());
}

TEST_F(WriteStoredMessageTest, CutFieldsNoAreaNoOrigin) {
  Settings& s = state_.settings;
  s.sysop_name = string(40, 'a');
  s.area_line = "";
  s.have_origin = false;
  state_.announcement.lines[0] = string(80, 's');
  // Ends the text at the tear line, leaving out the origin line at index 4.
  state_.announcement.last_line = 3;
  Write();
  const string message = Message("2.MSG");
  EXPECT_EQ(message.substr(0, 36), "A" + string(34, 'a') + Nuls(1));
  EXPECT_EQ(message.substr(72, 72), string(71, 's') + Nuls(1));
  EXPECT_EQ(message.substr(186, 2), string("\0\x01", 2));  // Local
  // With no area the line end follows the 190 header bytes directly, and the body's blanks come
  // next.
  EXPECT_EQ(message.substr(190, 4), "\r\n  ");
  // 15 characters of text, a blank, a CR and the closing NUL make 18.
  EXPECT_EQ(message.substr(message.size() - 18),
            "--- TOVAL v1.11 \r" + Nuls(1));
}

TEST_F(WriteStoredMessageTest, LongAreaCutToTwenty) {
  state_.settings.area_line = "abcdefghijklmnopqrstuvwxyz";
  Write();
  EXPECT_EQ(Message("2.MSG").substr(190, 22), "ABCDEFGHIJKLMNOPQRST\r\n");
}

TEST_F(WriteStoredMessageTest, NulsFromOutsideBecomeBlanks) {
  Settings& s = state_.settings;
  s.sysop_name = std::string_view("joe\0x", 5);
  s.area_line = std::string_view("sdn\0a", 5);
  state_.announcement.lines[0] = std::string_view("Sub\0j", 5);
  state_.announcement.lines[1] = std::string_view("li\0ne", 5);
  Write();
  const string message = Message("2.MSG");
  EXPECT_EQ(message.substr(0, 6), "Joe x" + Nuls(1));
  EXPECT_EQ(message.substr(72, 6), "Sub j" + Nuls(1));
  EXPECT_EQ(message.substr(190, 7), "SDN A\r\n");
  // From the area line on, the only NUL is the one that ends the message; one from the input would
  // end the text early.
  EXPECT_EQ(message.find('\0', 190), message.size() - 1);
  EXPECT_NE(message.find("\r\nli ne\r\n"), string::npos);
}

TEST_F(WriteStoredMessageTest, TakenNameOfAnyKindIsSkipped) {
  dir_.MakeDir("OUT/2.MSG");
  // Lower case on purpose: the number counts as taken whatever the case of the name, also where
  // the file system tells the two apart.
  dir_.MakeDir("OUT/3.msg");
  const string console = Write();
  EXPECT_NE(console.find("\\4.MSG)"), string::npos);
  EXPECT_TRUE(dir_.Exists("OUT/4.MSG"));
  EXPECT_NE(dir_.ReadFile("TOVAL.LOG").find("\\4.MSG  (README.SDA)"),
            string::npos);
}

// The directory search sees neither a dangling link nor anything beyond
// the 79th character of a path; the next free number must still be taken.
TEST_F(WriteStoredMessageTest, TakenNameTheSearchCannotSeeIsSkipped) {
  // Where the file system has links.
  std::error_code no_links;
  // The error code overload does not throw where links cannot be made; the first half is then
  // passed over and the long path is still tested.
  std::filesystem::create_symlink(dir_.Join("NOWHERE"), dir_.Join("OUT/2.MSG"),
                                  no_links);
  if (!no_links) {
    EXPECT_NE(Write().find("\\3.MSG)"), string::npos);
    EXPECT_TRUE(dir_.Exists("OUT/3.MSG"));
  }

  // An output directory of exactly 80 characters.
  string deep = "OUT";
  while (dir_.Join(deep).size() + 9 <= 80) deep += "/ABCDEFGH";
  // A path of 79 has no room for a separator and a name, so it stays; a shorter one is filled up
  // to 80. From 75, the separator and 4 letters are added.
  if (dir_.Join(deep).size() < 79) {
    deep += "/" + string(80 - dir_.Join(deep).size() - 1, 'X');
  }
  ASSERT_GE(dir_.Join(deep).size(), 79u);
  dir_.MakeDir(deep);
  dir_.WriteFile(deep + "/2.MSG", "old");
  state_.settings.output_dir = Text(dir_.Join(deep));
  // Numbering starts over, so that the 3 expected below comes from the 2.MSG in this directory and
  // not from the number reached in OUT.
  writer_.last_message_number = 0;
  EXPECT_NE(Write().find("\\3.MSG)"), string::npos);
  EXPECT_EQ(dir_.ReadFile(deep + "/2.MSG"), "old");
  EXPECT_TRUE(dir_.Exists(deep + "/3.MSG"));
}

TEST_F(WriteStoredMessageTest, NumbersExhaustedEndTheRunBeforeAnyWrite) {
  // In the first layout the highest number is used by a file; in the second it looks next in line
  // but a directory holds it. A leading slash marks a name to be made as a directory.
  const std::vector<std::vector<string>> layouts = {
      {"32767.MSG"}, {"32766.MSG", "/32767.MSG"}};
  for (const auto& layout : layouts) {
    testing::ScratchDir out;
    for (const string& name : layout) {
      if (name[0] == '/') {
        out.MakeDir(name.substr(1));
      } else {
        out.WriteFile(name, "x");
      }
    }
    state_.settings.output_dir = Text(out.path());
    ::testing::internal::CaptureStdout();
    try {
      WriteStoredMessage(state_, writer_, testing::ComposedMessage(state_),
                         "README.SDA");
      ADD_FAILURE() << "no fatal end";
    } catch (const FatalEnd& end) {
      EXPECT_EQ(end.message.str(),
                "Message numbers exhausted in: " + out.path());
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // Neither the number after the highest nor its 16-bit wrap to a negative one may appear as a
    // name.
    EXPECT_FALSE(out.Exists("32768.MSG"));
    EXPECT_FALSE(out.Exists("-32768.MSG"));
    // The number is looked for before the log is opened or the console line written, so neither
    // shows a trace.
    EXPECT_FALSE(dir_.Exists("TOVAL.LOG"));
  }
}

// A message that is never written is never logged; the failure names the
// directory and why.
TEST_F(WriteStoredMessageTest, MissingDirectoryFailsWithoutALogLine) {
  state_.settings.output_dir = Text(dir_.Join("NOWHERE"));
  try {
    Write();
    ADD_FAILURE() << "no failure";
  } catch (const IoFailure& failure) {
    // DOS error 3 is "path not found".
    EXPECT_EQ(failure.code, 3);
    EXPECT_EQ(failure.place, "WriteStoredMessage");
    // rfind from position 0 matches only at the start: the detail must begin with the directory,
    // and the reason follows it.
    EXPECT_EQ(failure.detail.rfind(dir_.Join("NOWHERE") + ": ", 0), 0u)
        << failure.detail;
  }
  // Opened before the message, so that a log that cannot be written ends
  // the run before anything is; but no line tells of the message.
  EXPECT_EQ(dir_.ReadFile("TOVAL.LOG"), "");
}

// Messages wait unseen for one sync, a bounded number at a time.
TEST_F(WriteStoredMessageTest, WaitingMessagesAreNamedInBatches) {
  ::testing::internal::CaptureStdout();
  // The 32nd write reaches the limit and publishes 2.MSG to 33.MSG together; the 33rd message then
  // waits alone for number 34. Write would not do here, as it publishes each time.
  for (int i = 0; i < 33; ++i) {
    WriteStoredMessage(state_, writer_, testing::ComposedMessage(state_),
                       "README.SDA");
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(dir_.Exists("OUT/33.MSG"));
  EXPECT_FALSE(dir_.Exists("OUT/34.MSG"));
  EXPECT_EQ(writer_.pending_messages.size(), 1u);
  PublishStoredMessages(state_, writer_);
  EXPECT_GT(Message("34.MSG").size(), 200u);
  EXPECT_TRUE(writer_.pending_messages.empty());
}

}  // namespace
}  // namespace toval::fidonet
