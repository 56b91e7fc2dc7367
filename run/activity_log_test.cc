/*
 * Checks the stamped log line as pure text, then the log file as it stands on disk after lines are
 * logged. The file tests share a fixture that starts a run state, points its log at a scratch
 * directory and reads the file back. As the stamp holds the current time, those tests compare only
 * what surrounds it: a stamp is 19 characters, 17 up to the seconds and then two spaces. Files
 * prepared beforehand stand for earlier runs, marks, zero tails and names that cannot be opened.
 */
#include "run/activity_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/run_end.h"
#include "run/driver.h"
#include "test_support.h"

namespace toval {
namespace {

// StartUp fills the month names, so the stamps are tested with the names a run uses; it also
// prints the banner.
MonthNames Months() {
  RunState state;
  driver::StartUp(state);
  return state.month_names;
}

TEST(StampedLineTest, FieldsAndCut) {
  const MonthNames months = Months();
  // Single digits are padded with a zero, and an empty text still leaves the stamp's two trailing
  // spaces.
  struct Case {
    platform::DosDate date;
    platform::DosTime time;
    std::string text, expected;
  } cases[] = {
      {{1989, 7, 6},
       {14, 5, 9},
       "TOVAL - Adding C:\\IN\\README.SDA",
       "* 06 Jul 14:05:09  TOVAL - Adding C:\\IN\\README.SDA"},
      {{2000, 1, 1}, {0, 0, 0}, "", "* 01 Jan 00:00:00  "},
      {{2024, 12, 31}, {23, 59, 59}, "x", "* 31 Dec 23:59:59  x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        activity_log::StampedLine(months, c.date, c.time, Text(c.text)).view(),
        c.expected);
  }
  // 19 stamp characters and 240 of text make 259, so the cut at 255 drops the last four and leaves
  // 236.
  const std::string long_text(240, 'a');
  const Text line = activity_log::StampedLine(months, {1989, 7, 6}, {14, 5, 9},
                                              Text(long_text));
  EXPECT_EQ(line.size(), 255u);
  EXPECT_EQ(line.view().substr(19), std::string(236, 'a'));
}

class LogLineTest : public ::testing::Test {
 protected:
  // StartUp must come first: it sets config_path to TOVAL.CFG, which would undo the scratch path.
  void SetUp() override {
    driver::StartUp(state_);
    state_.settings.config_path = Text(dir_.WriteFile("TOVAL.CFG", ""));
  }
  void UseLog(const std::string& name) {
    state_.settings.log_file = Text(dir_.Join(name));
  }
  // The text of the logged lines without their stamps.
  static std::string WithoutStamps(const std::string& log) {
    // Each line becomes its text and a bar, so two lines give "first|second|". A last line without
    // CR LF counts too; one shorter than 19 characters makes substr throw.
    std::string result;
    std::size_t start = 0;
    while (start < log.size()) {
      std::size_t end = log.find("\r\n", start);
      if (end == std::string::npos) end = log.size();
      result += log.substr(start, end - start).substr(19) + "|";
      start = end + 2;
    }
    return result;
  }

  // Declared before state_, so it is destroyed after it: the directory object outlives the state
  // that names files in it.
  testing::ScratchDir dir_;
  RunState state_;
};

TEST_F(LogLineTest, CreatesTheFileWithOneLine) {
  UseLog("LOG.TXT");
  activity_log::LogLine(state_, "TOVAL - Creating X");
  const std::string log = dir_.ReadFile("LOG.TXT");
  ASSERT_EQ(log.size(), 19u + 18u + 2u);
  EXPECT_EQ(log.substr(0, 2), "* ");
  EXPECT_EQ(log.substr(17), "  TOVAL - Creating X\r\n");
}

TEST_F(LogLineTest, EndOfFileMarkRemovedOnlyInTheLast128Bytes) {
  // The cut starts at the first mark found, taking the junk behind it as well. In the third case
  // the mark is at offset 3 of 206 bytes, before the last 128 begin at 78, so it stays.
  struct Case {
    std::string before, expected_start;
  } cases[] = {
      {"old\r\n\x1a", "old\r\n"},
      {"old\r\n\x1a\x1a junk", "old\r\n"},
      {"old\x1a" + std::string(200, 'x') + "\r\n",
       "old\x1a" + std::string(200, 'x') + "\r\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    dir_.WriteFile("LOG.TXT", c.before);
    UseLog("LOG.TXT");
    activity_log::LogLine(state_, "new");
    const std::string log = dir_.ReadFile("LOG.TXT");
    ASSERT_GE(log.size(), c.expected_start.size());
    EXPECT_EQ(log.substr(0, c.expected_start.size()), c.expected_start);
    EXPECT_EQ(log.substr(c.expected_start.size() + 17), "  new\r\n");
  }
}

// What a power cut leaves: the file grown, zeros where the last lines
// were to be. The tail and the part of a line before it go; a zero inside
// the text stays.
TEST_F(LogLineTest, ZeroTailCutBackToTheLastWholeLine) {
  const std::string zeros(5000, '\0');  // more than one chunk read back
  // The text with an inner zero needs its length of 5 given, or the string would end at that zero.
  // The 9000 x's put the last line end far behind the zeros.
  struct Case {
    std::string before, expected_start;
  } cases[] = {
      {"old\r\n" + zeros, "old\r\n"},
      {"old\r\nhalf a li" + zeros, "old\r\n"},
      {"old\r\n\x1a" + std::string(3, '\0'), "old\r\n"},
      {"half" + zeros, ""},
      {zeros, ""},
      {std::string("a\0b\r\n", 5), std::string("a\0b\r\n", 5)},
      {"old\r\n" + std::string(9000, 'x') + zeros, "old\r\n"},
  };
  for (const Case& c : cases) {
    dir_.WriteFile("LOG.TXT", c.before);
    UseLog("LOG.TXT");
    activity_log::LogLine(state_, "new");
    const std::string log = dir_.ReadFile("LOG.TXT");
    // 17 stamp characters and the 7 of "  new" with CR LF: the exact size shows that no zero is
    // left.
    ASSERT_EQ(log.size(), c.expected_start.size() + 17 + 7) << log.size();
    EXPECT_EQ(log.substr(0, c.expected_start.size()), c.expected_start);
    EXPECT_EQ(log.substr(c.expected_start.size() + 17), "  new\r\n");
    // Closed so that the next case's file is opened afresh.
    activity_log::CloseLog(state_);
  }
}

// The log stays open between lines only while its name names it: a log
// moved away (rotated) or removed meanwhile takes no more lines, the name
// gets a new log, and that counts as a creation.
TEST_F(LogLineTest, ALogMovedOrRemovedBetweenLinesIsMadeAgain) {
  for (const bool moved : {true, false}) {
    SCOPED_TRACE(moved ? "moved" : "removed");
    dir_.WriteFile("LOG.TXT", "");
    UseLog("LOG.TXT");
    activity_log::LogLine(state_, "first");
    // Taken after the first line, so only the making of the second log is counted; "third" must go
    // into that same log.
    const int creations = state_.log_creations;
    if (moved) {
      ASSERT_EQ(std::rename(dir_.Join("LOG.TXT").c_str(),
                            dir_.Join("LOG.OLD").c_str()),
                0);
    } else {
      ASSERT_EQ(std::remove(dir_.Join("LOG.TXT").c_str()), 0);
    }
    activity_log::LogLine(state_, "second");
    activity_log::LogLine(state_, "third");
    EXPECT_EQ(WithoutStamps(dir_.ReadFile("LOG.TXT")), "second|third|");
    if (moved) {
      EXPECT_EQ(WithoutStamps(dir_.ReadFile("LOG.OLD")), "first|");
    }
    EXPECT_EQ(state_.log_creations, creations + 1);
    activity_log::CloseLog(state_);
  }
}

TEST_F(LogLineTest, AppendsBehindEarlierLinesAndFindsNameInAnyCase) {
  dir_.WriteFile("log.txt", "* 01 Jan 00:00:00  first\r\n");
  UseLog("LOG.TXT");
  activity_log::LogLine(state_, "second");
  EXPECT_EQ(WithoutStamps(dir_.ReadFile("log.txt")), "first|second|");
  // The line went into the existing log.txt, with no second file under the configured spelling.
  EXPECT_FALSE(dir_.Exists("LOG.TXT"));
}

TEST_F(LogLineTest, UnusableLogEndsTheRunWithItsReport) {
  dir_.MakeDir("LOGDIR.TXT");
  // A directory exists but cannot be appended to; a file in a missing directory cannot be created.
  // Each has its own report.
  struct Case {
    std::string log, message;
  } cases[] = {{"LOGDIR.TXT", "Could not append Logfile: "},
               {"NODIR/LOG.TXT", "Unable to Create log file: "}};
  for (const Case& c : cases) {
    UseLog(c.log);
    // Stays empty when nothing is thrown, which fails the comparison below.
    std::string message;
    try {
      activity_log::LogLine(state_, "x");
    } catch (const FatalEnd& end) {
      message = end.message.str();
    }
    EXPECT_EQ(message, c.message + dir_.Join(c.log));
  }
  EXPECT_FALSE(dir_.Exists("NODIR"));
}

}  // namespace
}  // namespace toval
