/*
 * Checks the packet byte by byte, first the two header texts alone, then whole packets written
 * into a scratch directory. The fixture sets up a run whose packet name is fixed. A test sets the
 * announcement with SetText, writes it with Add, ends the packet with FinishPacket or
 * SavePacketOnEarlyEnd, and reads the file back through ParsePacket. The failure tests check that
 * a file already holding the name is left as it was.
 */
#include "fidonet/packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/run_end.h"
#include "fidonet/output_file.h"
#include "test_support.h"

namespace toval::fidonet {
namespace {

using std::string;
using testing::GetWord;

string Bytes(std::initializer_list<int> values) {
  string bytes;
  for (int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

string Nuls(std::size_t count) { return string(count, '\0'); }

TEST(PacketHeaderTextTest, JanuaryAndDecember) {
  PacketHeader header;
  header.orig_node = 2;
  header.dest_node = 1;
  header.year = 1989;
  // The month counts from 0 in the packet, so January is 0 and December, below, is 11.
  header.month = 0;
  header.day = 6;
  header.hour = 14;
  header.minute = 5;
  header.second = 9;
  header.baud = 2400;
  header.orig_net = 171;
  header.dest_net = 170;
  // Twelve words, low byte first: 1989 is 0x07C5 and is written C5 07. The word 2 between the baud
  // rate and the nets comes from no field. 24 bytes and 34 NULs make the 58.
  EXPECT_EQ(PacketHeaderText(header),
            Bytes({0x02, 0, 0x01, 0, 0xC5, 0x07, 0,    0, 0x06, 0, 0x0E, 0,
                   0x05, 0, 0x09, 0, 0x60, 0x09, 0x02, 0, 0xAB, 0, 0xAA, 0}) +
                Nuls(34));

  header.year = 2024;
  header.month = 11;
  header.day = 31;
  header.hour = 23;
  header.minute = 59;
  header.second = 58;
  // A net of -1 must come out as the word FF FF, at offset 20 behind ten other words.
  header.orig_net = -1;
  const string december = PacketHeaderText(header);
  ASSERT_EQ(december.size(), 58u);
  EXPECT_EQ(december.substr(4, 12),
            Bytes({0xE8, 0x07, 0x0B, 0, 0x1F, 0, 0x17, 0, 0x3B, 0, 0x3A, 0}));
  EXPECT_EQ(december.substr(20, 2), Bytes({0xFF, 0xFF}));
}

Message Packed(const string& from, const string& subject) {
  Message header;
  header.orig_node = 2;
  header.dest_node = 1;
  header.orig_net = 171;
  header.dest_net = 170;
  header.date_time = "06 Jul 89  14:05:09";
  header.to = "All";
  header.from = from;
  header.subject = subject;
  header.area = "sdn_files";
  return header;
}

TEST(PackedHeaderTextTest, ShortNamesTakeTheirOwnLength) {
  // Seven words come first: the type 2, the nodes, the nets and two zeros. The date's 19
  // characters and a NUL follow, then the names, each ended by one NUL and not padded. The area
  // line is raised and has no NUL here, as the text goes on behind it.
  EXPECT_EQ(PackedHeaderText(Packed("Joe Sysop", "Games")),
            Bytes({0x02, 0, 0x02, 0, 0x01, 0, 0xAB, 0, 0xAA, 0, 0, 0, 0, 0}) +
                "06 Jul 89  14:05:09" + Nuls(1) + "All" + Nuls(1) +
                "Joe Sysop" + Nuls(1) + "Games" + Nuls(1) + "SDN_FILES");
}

TEST(PackedHeaderTextTest, FullFieldsGiveTheLongestHeader) {
  // Both are longer than their fields, which hold 35 and 71 characters before the NUL; the area
  // line is cut to 20.
  Message header = Packed(string(40, 'F'), string(80, 'S'));
  header.area = string(30, 'a');
  const string bytes = PackedHeaderText(header);
  // 14 bytes of words, 20 of date, 4 for "All" and its NUL, 36 for the sender, 72 for the subject
  // and 20 for the area line make 166.
  ASSERT_EQ(bytes.size(), 166u);
  EXPECT_EQ(bytes.substr(34, 4), "All" + Nuls(1));
  EXPECT_EQ(bytes.substr(38, 36), string(35, 'F') + Nuls(1));
  EXPECT_EQ(bytes.substr(74, 72), string(71, 'S') + Nuls(1));
  EXPECT_EQ(bytes.substr(146), string(20, 'A'));
}

TEST(PackedHeaderTextTest, NulsInTextFieldsBecomeBlanks) {
  // The explicit lengths keep the NUL inside the strings. Left in the packet, it would end the
  // field early and shift the ones behind it for a reader.
  Message header = Packed(string("Jo\0e", 4), string("S\0b", 3));
  header.area = std::string_view("a\0b", 3);
  const string bytes = PackedHeaderText(header);
  EXPECT_EQ(bytes.substr(38),
            string("Jo e") + Nuls(1) + "S b" + Nuls(1) + "A B");
}

// One packed message as a tosser reads it.
struct ParsedMessage {
  std::vector<int> words;
  string date, to, from, subject, text;
};

// Reads NUL-terminated text at `pos`; false when no NUL follows.
bool ReadZ(const string& bytes, std::size_t& pos, string& out) {
  const std::size_t end = bytes.find('\0', pos);
  if (end == string::npos) return false;
  out = bytes.substr(pos, end - pos);
  pos = end + 1;
  return true;
}

// Parses the messages behind the 58-byte header up to the packet's end
// mark; `terminated` tells whether the mark was there.
std::vector<ParsedMessage> ParsePacket(const string& bytes, bool& terminated) {
  std::vector<ParsedMessage> messages;
  terminated = false;
  std::size_t pos = 58;
  while (pos + 2 <= bytes.size()) {
    // A message opens with the word 2; a 0 in its place is the packet's end mark.
    const int type = GetWord(bytes, pos);
    if (type == 0) {
      terminated = true;
      break;
    }
    EXPECT_EQ(type, 2) << "at " << pos;
    // EXPECT_EQ does not stop the parse, so a wrong type has to end it here. 34 is the fixed part:
    // the type, six words and the 20 bytes of the date.
    if (type != 2 || pos + 34 > bytes.size()) break;
    ParsedMessage message;
    for (int i = 0; i < 6; ++i)
      message.words.push_back(GetWord(bytes, pos + 2 + 2 * i));
    message.date = bytes.substr(pos + 14, 20);
    pos += 34;
    if (!ReadZ(bytes, pos, message.to) || !ReadZ(bytes, pos, message.from) ||
        !ReadZ(bytes, pos, message.subject) ||
        !ReadZ(bytes, pos, message.text)) {
      ADD_FAILURE() << "message cut short";
      break;
    }
    messages.push_back(message);
  }
  return messages;
}

class PacketWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::StartWriterRun(state_, dir_);
    Settings& s = state_.settings;
    s.config_path = Text(dir_.WriteFile("TOVAL.CFG", "NET 170\r\n"));
    s.packet_path = s.output_dir + "\\06140509.PKT";
    s.output_mode = OutputMode::kPacket;
    // This and the area line are given in lower case; the packets show "Joe Sysop" and
    // "SDN_FILES".
    s.sysop_name = "joe sysop";
    s.area_line = "sdn_files";
    SetText("Games 1.0", 1);
  }

  void SetText(const string& subject, int lines, char fill = 'x') {
    AnnouncementText& text = state_.announcement;
    ClearAnnouncement(text);
    text.lines[0] = subject;
    for (int i = 1; i <= lines; ++i) text.lines[i] = string(80, fill);
    // The origin line stands behind the filled ones: with `lines` 3 they take 1 to 3 and it takes
    // 4. With 0 it is the only line below the subject.
    text.last_line = static_cast<std::uint16_t>(lines + 1);
    text.lines[text.last_line] = " * Origin: Here (170/1)";
  }

  // Runs `step` with standard output captured and gives that output.
  template <typename Step>
  string Captured(Step step) {
    ::testing::internal::CaptureStdout();
    // gtest allows one capture of standard output at a time, so a step that throws must end its
    // own before the exception reaches the test.
    try {
      step();
    } catch (...) {
      ::testing::internal::GetCapturedStdout();
      throw;
    }
    return ::testing::internal::GetCapturedStdout();
  }

  string Add(const string& sda) {
    return Captured([&] {
      // The message is composed from the announcement as it stands now, so SetText has to come
      // before this call.
      WritePacketMessage(state_, writer_, testing::ComposedMessage(state_),
                         Text("IN\\" + sda));
    });
  }

  // The file has this name only after the packet was ended, by FinishPacket or by
  // SavePacketOnEarlyEnd.
  string Packet() { return dir_.ReadFile("OUT/06140509.PKT"); }

  testing::ScratchDir dir_;
  RunState state_;
  WriterState writer_;
};

TEST_F(PacketWriterTest, OneHeaderThreeMessagesOneTerminator) {
  const string path(state_.settings.packet_path.view());
  EXPECT_EQ(Add("ONE.SDA"), "      Creating Packet: " + path +
                                "\r\n               Adding: IN\\ONE.SDA\r\n");
  SetText("Second", 3);
  EXPECT_EQ(Add("TWO.SDA"), "               Adding: IN\\TWO.SDA\r\n");
  SetText("Third", 0);
  Add("THREE.SDA");
  FinishPacket(state_, writer_);
  EXPECT_FALSE(writer_.output.file.is_open());

  const string bytes = Packet();
  // 58 bytes of header and 6 of terminator make 64, so a larger packet holds something between
  // them.
  ASSERT_GT(bytes.size(), 64u);
  EXPECT_EQ(bytes.substr(0, 4), Bytes({0x02, 0, 0x01, 0}));
  // The date and time come from the running clock, so only the month's range, 0 to 11, is checked.
  EXPECT_LE(GetWord(bytes, 6), 11);
  EXPECT_EQ(bytes.substr(16, 8),
            Bytes({0x60, 0x09, 0x02, 0, 0xAB, 0, 0xAA, 0}));
  EXPECT_EQ(bytes.substr(24, 34), Nuls(34));
  EXPECT_EQ(bytes.substr(bytes.size() - 6), Bytes({0, 0, 0, 0, 0x0D, 0x0A}));

  bool terminated = false;
  const auto messages = ParsePacket(bytes, terminated);
  EXPECT_TRUE(terminated);
  ASSERT_EQ(messages.size(), 3u);
  const char* subjects[] = {"Games 1.0", "Second", "Third"};
  for (int i = 0; i < 3; ++i) {
    const ParsedMessage& m = messages[i];
    EXPECT_EQ(m.words, (std::vector<int>{2, 1, 171, 170, 0, 0}));
    EXPECT_EQ(m.date.size(), 20u);
    EXPECT_EQ(m.date[19], '\0');
    EXPECT_EQ(m.to, "All");
    EXPECT_EQ(m.from, "Joe Sysop");
    EXPECT_EQ(m.subject, subjects[i]);
    EXPECT_EQ(m.text.substr(0, 11), "SDN_FILES\r\n");
    // The last text line ends in a blank and a CR: 2 bytes of CR LF, 23 of origin line and these 2
    // make 27.
    EXPECT_EQ(m.text.substr(m.text.size() - 27),
              "\r\n * Origin: Here (170/1) \r");
  }

  const string log = dir_.ReadFile("TOVAL.LOG");
  EXPECT_NE(log.find("  TOVAL - Creating " + path + "\r\n"), string::npos);
  // The first and the last find agree only if the line was logged once; the check above rules out
  // that both found nothing.
  EXPECT_EQ(log.find("Creating"), log.rfind("Creating"));
  EXPECT_NE(log.find("  TOVAL - Adding IN\\THREE.SDA\r\n"), string::npos);
}

TEST_F(PacketWriterTest, NameTakenLeavesTheFileAlone) {
  const string old = "an older packet";
  // The extension differs in case from packet_path, so a comparison of exact spelling would miss
  // this file.
  dir_.WriteFile("OUT/06140509.pkt", old);
  try {
    Add("ONE.SDA");
    ADD_FAILURE() << "no failure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code, 105);
    EXPECT_EQ(failure.place, "WritePacketMessage");
  }
  // No packet was opened, so this must do nothing, above all not touch the older file.
  SavePacketOnEarlyEnd(state_, writer_);
  EXPECT_EQ(dir_.ReadFile("OUT/06140509.pkt"), old);
  EXPECT_FALSE(dir_.Exists("OUT/06140509.PKT"));
  const string log = dir_.ReadFile("TOVAL.LOG");
  EXPECT_EQ(log.find("Creating"), string::npos);
  // The Adding line is logged before the packet is made, so it is there even though the call
  // failed; a Creating line would tell of a packet that does not exist.
  EXPECT_NE(log.find("TOVAL - Adding IN\\ONE.SDA"), string::npos);
}

// A packet name the directory search cannot see (a dangling link, a path
// beyond its 79 characters) is taken all the same: 105, nothing created.
TEST_F(PacketWriterTest, NameTakenUnseenByTheSearchLeavesItAlone) {
  // A packet path of exactly 80 characters: directories of up to eight
  // letters, none left with room for a name of none.
  string deep = "OUT";
  // `left` counts the characters still missing from 67, to which a backslash and the 12 of the
  // name add 13, giving 80. A part is a slash and up to eight letters.
  for (std::size_t left = 67 - dir_.Join(deep).size(); left > 0;) {
    std::size_t part = std::min<std::size_t>(9, left);
    // A rest of 1 would be a slash without a name. With 10 left, the part shrinks from 9 to 8 and
    // leaves 2, a slash and one letter.
    if (left - part == 1) --part;
    deep += "/" + string(part - 1, 'X');
    left -= part;
  }
  ASSERT_EQ(dir_.Join(deep).size(), 67u);
  dir_.MakeDir(deep);
  dir_.WriteFile(deep + "/06140509.PKT", "an older packet");
  const string cases[] = {"dangling", "long path"};
  for (const string& which : cases) {
    if (which == "dangling") {
      std::error_code no_links;  // a file system without links skips it
      // The link's target does not exist. Creating the packet through the link would make NOWHERE,
      // which is checked at the end.
      std::filesystem::create_symlink(dir_.Join("NOWHERE"),
                                      dir_.Join("OUT/06140509.PKT"), no_links);
      if (no_links) continue;
    } else {
      state_.settings.packet_path = Text(dir_.Join(deep)) + "\\06140509.PKT";
      ASSERT_GT(state_.settings.packet_path.size(), 79u);
    }
    try {
      Add("ONE.SDA");
      ADD_FAILURE() << which;
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.code, 105) << which;
    }
    // Both cases share writer_, so the second one must also start without an open packet.
    SavePacketOnEarlyEnd(state_, writer_);
  }
  EXPECT_EQ(dir_.ReadFile(deep + "/06140509.PKT"), "an older packet");
  EXPECT_FALSE(dir_.Exists("NOWHERE"));
  EXPECT_EQ(dir_.ReadFile("TOVAL.LOG").find("Creating"), string::npos);
}

TEST_F(PacketWriterTest, EarlyEndKeepsWholeMessagesOnly) {
  Add("ONE.SDA");
  // The end of the last whole message, counted from the start of the packet with its header.
  const std::int64_t first_end = writer_.output.committed;
  // A second message cut off in the middle, after the buffer has been
  // written out beyond the end of the first.
  BufferedWrite(writer_.output, string(5000, 'j'), "test");
  // Part of the cut-off message must already be in the file; otherwise dropping the buffer would
  // be enough and the cutting would go untested.
  ASSERT_GT(writer_.output.written, first_end);
  SavePacketOnEarlyEnd(state_, writer_);
  EXPECT_FALSE(writer_.output.file.is_open());
  const string bytes = Packet();
  // The whole message, then the terminator a tosser needs to take the
  // packet as sound.
  EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), first_end + 6);
  EXPECT_EQ(bytes.substr(bytes.size() - 6), string("\0\0\0\0\r\n", 6));
  bool terminated = false;
  EXPECT_EQ(ParsePacket(bytes, terminated).size(), 1u);
  EXPECT_TRUE(terminated);
}

TEST_F(PacketWriterTest, EarlyEndWritesOutBufferedMessages) {
  // Messages of about 20 KB each: the buffer is written out many times.
  for (char fill : {'a', 'b', 'c'}) {
    // 247 lines of 80 characters and their CR LF come to 20254 bytes.
    SetText(string(1, fill), 247, fill);
    Add(string(1, fill) + ".SDA");
  }
  // The start of a fourth message, cut off after four bytes; the count of 3 below shows that it
  // was dropped while the whole ones were kept.
  BufferedWrite(writer_.output, Bytes({2, 0, 2, 0}), "test");
  SavePacketOnEarlyEnd(state_, writer_);
  const string bytes = Packet();
  bool terminated = false;
  const auto messages = ParsePacket(bytes, terminated);
  EXPECT_TRUE(terminated);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[2].subject, "c");
}

TEST_F(PacketWriterTest, EarlyEndAfterTheFinishDoesNothing) {
  Add("ONE.SDA");
  FinishPacket(state_, writer_);
  SavePacketOnEarlyEnd(state_, writer_);  // closed: nothing left to do
  // The finished packet must still stand under its name and end in its terminator.
  EXPECT_EQ(Packet().substr(Packet().size() - 6), Bytes({0, 0, 0, 0, 13, 10}));
}

}  // namespace
}  // namespace toval::fidonet
