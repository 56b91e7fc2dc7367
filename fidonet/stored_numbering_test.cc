// Message numbers over a whole run: the output directory is read once, and
// names that another program takes meanwhile are still passed over.
#include <gtest/gtest.h>

#include <string>

#include "fidonet/stored_message.h"
#include "test_support.h"

namespace toval::fidonet {
namespace {

class StoredNumberingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::StartWriterRun(state_, dir_);
    out_ = dir_.Join("OUT");
    state_.settings.sysop_name = "joe sysop";
    state_.announcement.lines[0] = "Games 1.0";
    state_.announcement.last_line = 1;
  }

  // Writes one message and, when `publish`, gives it its name; gives the
  // path its console line names.
  std::string Write(bool publish = true) {
    ::testing::internal::CaptureStdout();
    WriteStoredMessage(state_, writer_, testing::ComposedMessage(state_),
                       "README.SDA");
    if (publish) PublishStoredMessages(state_, writer_);
    const std::string line = ::testing::internal::GetCapturedStdout();
    const std::size_t open = line.find('(');
    return line.substr(open + 1, line.find(')') - open - 1);
  }

  testing::ScratchDir dir_;
  std::string out_;
  RunState state_;
  WriterState writer_;
};

TEST_F(StoredNumberingTest, NamesTakenDuringTheRunArePassedOver) {
  dir_.WriteFile("OUT/7.MSG", "old");
  EXPECT_EQ(Write(), out_ + "\\8.MSG");
  // Another program writes into the area between two announcements.
  dir_.WriteFile("OUT/9.msg", "theirs");
  dir_.WriteFile("OUT/10.MSG", "theirs too");
  EXPECT_EQ(Write(), out_ + "\\11.MSG");
  EXPECT_EQ(Write(), out_ + "\\12.MSG");
  EXPECT_EQ(dir_.ReadFile("OUT/9.msg"), "theirs");
  EXPECT_EQ(dir_.ReadFile("OUT/10.MSG"), "theirs too");
  for (const char* name : {"8.MSG", "11.MSG", "12.MSG"}) {
    EXPECT_GT(dir_.ReadFile(std::string("OUT/") + name).size(), 190u) << name;
  }
  EXPECT_FALSE(dir_.Exists("OUT/9.MSG"));
}

// The number is chosen when the message is written and given when it is
// durable: a number another program takes in between is passed over for
// the next free one, and the log and the console say so.
TEST_F(StoredNumberingTest, NumberTakenBeforeTheNameIsGivenMovesOn) {
  dir_.WriteFile("OUT/7.MSG", "old");
  EXPECT_EQ(Write(/*publish=*/false), out_ + "\\8.MSG");
  EXPECT_EQ(Write(/*publish=*/false), out_ + "\\9.MSG");
  dir_.WriteFile("OUT/8.msg", "theirs");
  ::testing::internal::CaptureStdout();
  PublishStoredMessages(state_, writer_);
  EXPECT_EQ(
      ::testing::internal::GetCapturedStdout(),
      "      Creating EchoMsg for: README.SDA     (" + out_ + "\\10.MSG)\r\n");
  EXPECT_EQ(dir_.ReadFile("OUT/8.msg"), "theirs");
  EXPECT_GT(dir_.ReadFile("OUT/9.MSG").size(), 190u);
  EXPECT_GT(dir_.ReadFile("OUT/10.MSG").size(), 190u);
  // The log tells of the names the messages have, not of the one taken.
  const std::string log = dir_.ReadFile("TOVAL.LOG");
  EXPECT_EQ(log.find("\\8.MSG  (README.SDA)\r\n"), std::string::npos);
  EXPECT_NE(log.find("\\9.MSG  (README.SDA)\r\n"), std::string::npos);
  EXPECT_NE(log.find("\\10.MSG  (README.SDA)\r\n"), std::string::npos);
  EXPECT_TRUE(writer_.pending_messages.empty());
}

}  // namespace
}  // namespace toval::fidonet
