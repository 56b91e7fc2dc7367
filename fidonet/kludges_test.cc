/*
 * Checks the control lines byte for byte, first as KludgeText builds them, then inside whole
 * messages as the stored and packed writers put them on the disk. The fixture gives `writer_` a
 * known range of serials, which moves on from message to message. Dates are copied from the output
 * and the time-zone value is masked, since both depend on the machine and the moment. The last two
 * tests empty the serials to see when ReserveSerial writes its record.
 */
#include "fidonet/kludges.h"

#include <gtest/gtest.h>

#include <string>

#include "fidonet/message_serial.h"
#include "fidonet/packet.h"
#include "fidonet/stored_message.h"
#include "test_support.h"

namespace toval::fidonet {
namespace {

using std::string;

string Nuls(std::size_t count) { return string(count, '\0'); }

TEST(TzutcTextTest, MinusWestNoSignEast) {
  // Hours and minutes come from the offset without its sign: -210 gives 210 / 60 = 3 and 210 % 60
  // = 30, so "-0330". At -45 the hours are 0 and the sign must still show.
  const struct {
    int minutes;
    const char* text;
  } cases[] = {{0, "0000"},     {60, "0100"},    {-300, "-0500"},
               {330, "0530"},   {-210, "-0330"}, {765, "1245"},
               {-720, "-1200"}, {840, "1400"},   {-45, "-0045"}};
  for (const auto& c : cases) EXPECT_EQ(TzutcText(c.minutes), c.text);
}

TEST(KludgeTextTest, FourControlLines) {
  Settings settings;
  settings.zone = 2;
  settings.net = 170;
  settings.node = 1;
  settings.version = "1.11";
  // The literal is split before "CHRS" because a hex escape takes in the hex digits that follow
  // it, and "C" is one. The first three lines take 26 + 18 + 15 = 59 bytes, the offset used below.
  EXPECT_EQ(KludgeText(settings, 0xabcdu, -300),
            "\x01MSGID: 2:170/1 0000abcd\r\n"
            "\x01PID: TOVAL 1.11\r\n"
            "\x01TZUTC: -0500\r\n"
            "\x01"
            "CHRS: CP437 2\r\n");
  // A text of UTF-8 says so.
  EXPECT_EQ(KludgeText(settings, 0xabcdu, -300, true).substr(59),
            "\x01"
            "CHRS: UTF-8 4\r\n");
  settings.zone = 32767;
  settings.net = 5020;
  settings.node = 0;
  EXPECT_EQ(KludgeText(settings, 0xfedcba98u, 60).substr(0, 33),
            "\x01MSGID: 32767:5020/0 fedcba98\r\n\x01P");
  // A negative number reads as the origin line writes it, unsigned.
  settings.net = -1;
  settings.node = -2;
  EXPECT_EQ(KludgeText(settings, 1, 0).substr(0, 36),
            "\x01MSGID: 32767:65535/65534 00000001\r\n");
}

// The writers with KLUDGES and ZONE: a run whose serials are already set
// aside, so the serial of each message is known.
class KludgeWritersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::StartWriterRun(state_, dir_);
    Settings& s = state_.settings;
    s.packet_path = s.output_dir + "\\06140509.PKT";
    s.sysop_name = "joe sysop";
    s.area_line = "AREA: SDN_FILES";
    s.have_area = true;
    s.zone = 2;
    s.have_zone = true;
    s.kludges = true;
    AnnouncementText& text = state_.announcement;
    text.lines[0] = "Games 1.0";
    text.lines[1] = "Games 1.0";
    text.lines[2] = "--- TOVAL v1.11";
    text.lines[3] = " * Origin: Here (170/1)";
    text.last_line = 3;
    // 0x0a1b2c4c is 15 above 0x0a1b2c3d, a range of 16 serials. The first message gets 0a1b2c3d
    // and the next 0a1b2c3e.
    writer_.serials = {true, 0x0a1b2c3du, 0x0a1b2c4cu, 16};
  }

  // The kludge lines of `serial` as they must stand in the message, the
  // offset from UTC (whatever this machine's zone) shown as "*".
  static string Expected(const string& serial) {
    return "\x01MSGID: 2:170/1 " + serial +
           "\r\n\x01PID: TOVAL 1.11\r\n\x01TZUTC: *\r\n\x01"
           "CHRS: CP437 2\r\n";
  }

  // `text` with the value of each TZUTC line replaced by "*", once it has
  // been found to be four digits with "-" or nothing in front.
  static string MaskedZone(string text) {
    const string label = "\x01TZUTC: ";
    for (std::size_t at = text.find(label); at != string::npos;
         at = text.find(label, at + 1)) {
      const std::size_t value = at + label.size();
      const std::size_t end = text.find('\r', value);
      if (end == string::npos) break;
      const string zone = text.substr(value, end - value);
      // rfind gives 0 only when the sole "-" comes first, so "--500" keeps both signs and fails
      // the digit test. A value that fails is left as it is, and the comparison with "*" then
      // fails too.
      const string digits = zone.substr(zone.rfind('-') == 0 ? 1 : 0);
      if (digits.size() == 4 &&
          digits.find_first_not_of("0123456789") == string::npos) {
        text.replace(value, end - value, "*");
      }
    }
    return text;
  }

  // The first line of the text goes to the subject and the body starts with the second, so "Games
  // 1.0" stands here once. The last line ends in a blank, CR and NUL instead of CR LF.
  static string Body() {
    return "                                    Estimated Download Times at:"
           "\r\n"
           "   File Name      File Size        1200 Baud  2400 Baud  9600 Baud"
           "\r\n"
           "   -------------  ---------------  ---------  ---------  ---------"
           "\r\n"
           "   *** File Not Yet Available *** \r\n"
           "   ---------------------------------------------------------------"
           "\r\n"
           "\r\n"
           "Games 1.0\r\n"
           "--- TOVAL v1.11\r\n"
           " * Origin: Here (170/1) \r" +
           Nuls(1);
  }

  template <typename Step>
  void Quietly(Step step) {
    ::testing::internal::CaptureStdout();
    step();
    ::testing::internal::GetCapturedStdout();
  }

  testing::ScratchDir dir_;
  RunState state_;
  WriterState writer_;
};

TEST_F(KludgeWritersTest, StoredMessageCarriesThemBehindTheAreaLine) {
  Quietly([this] {
    WriteStoredMessage(state_, writer_, testing::ComposedMessage(state_),
                       "GAMES.SDA");
    PublishStoredMessages(state_, writer_);
  });
  const string message = dir_.ReadFile("OUT/2.MSG");
  // The header takes 36 + 36 + 72 bytes for names and subject, which puts the date at byte 144,
  // then 20 + 12 + 8 + 6, in all 190. A file too short for the date would make substr throw.
  ASSERT_GT(message.size(), 190u);
  const string header =
      "Joe Sysop" + Nuls(27) + "All" + Nuls(33) + "Games 1.0" + Nuls(63) +
      message.substr(144, 19) + Nuls(1) +
      string("\0\0\x01\0\x02\0\0\0\xAB\0\xAA\0", 12) + Nuls(8) + Nuls(6);
  EXPECT_EQ(MaskedZone(message),
            header + "AREA: SDN_FILES\r\n" + Expected("0a1b2c3d") + Body());
}

TEST_F(KludgeWritersTest, PackedMessagesCarryThemAndTheHeaderTheZone) {
  state_.settings.output_mode = OutputMode::kPacket;
  Quietly([this] {
    WritePacketMessage(state_, writer_, testing::ComposedMessage(state_),
                       "IN\\GAMES.SDA");
    WritePacketMessage(state_, writer_, testing::ComposedMessage(state_),
                       "IN\\GAMES.SDA");
    FinishPacket(state_, writer_);
  });
  const string packet = dir_.ReadFile("OUT/06140509.PKT");
  ASSERT_GT(packet.size(), 58u);
  // These are the last 34 of the 58 header bytes; zone 2 stands in them twice, low byte first.
  EXPECT_EQ(packet.substr(24, 34),
            Nuls(10) + string("\x02\0\x02\0", 4) + Nuls(20));
  // Each message is dated when it is written: the clock may pass a second
  // between the two.
  const auto packed = [](const string& date) {
    // Here each text field ends at a single NUL instead of being padded, and To comes before From,
    // the reverse of the stored message.
    return string("\x02\0\x02\0\x01\0\xAB\0\xAA\0\0\0\0\0", 14) + date +
           Nuls(1) + "All" + Nuls(1) + "Joe Sysop" + Nuls(1) + "Games 1.0" +
           Nuls(1) + "AREA: SDN_FILES\r\n";
  };
  // Masking comes before any measuring: the offset may be four or five bytes long, while `first`
  // holds "*" for it, and the size of `first` must lead to the second message.
  const string messages = MaskedZone(packet.substr(58));
  const string first =
      packed(messages.substr(14, 19)) + Expected("0a1b2c3d") + Body();
  const string second_date = messages.substr(first.size() + 14, 19);
  EXPECT_EQ(messages, first + packed(second_date) + Expected("0a1b2c3e") +
                          Body() + Nuls(4) + "\r\n");
}

TEST_F(KludgeWritersTest, NoneWithoutKludges) {
  state_.settings.kludges = false;
  // Emptied so that `reserved` can show a reservation. Without an ID in the message ReserveSerial
  // returns before it touches the record.
  writer_.serials = {};
  const Message message = testing::ComposedMessage(state_);
  EXPECT_TRUE(message.control_lines.empty());
  EXPECT_EQ(ReserveSerial(state_, writer_.serials, message), std::nullopt);
  EXPECT_FALSE(writer_.serials.reserved);
  EXPECT_FALSE(dir_.Exists("TOVAL.SEQ"));
}

TEST_F(KludgeWritersTest, FirstMessageOfARunRecordsItsSerials) {
  writer_.serials = {};
  const Message message = testing::ComposedMessage(state_);
  const string lines =
      MessageText(message, ReserveSerial(state_, writer_.serials, message));
  const std::optional<std::uint32_t> last =
      ParseSerialRecord(dir_.ReadFile("TOVAL.SEQ"));
  ASSERT_TRUE(last.has_value());
  // The record holds the last serial set aside, not the one in use: a new block of 16 ends 15
  // above the serial of its first message. The 26 bytes are the whole MSGID line.
  EXPECT_EQ(lines.substr(0, 26),
            "\x01MSGID: 2:170/1 " + SerialText(*last - 15) + "\r\n");
}

}  // namespace
}  // namespace toval::fidonet
