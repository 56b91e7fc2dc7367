#include "config/verified_mark.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/run_end.h"
#include "platform/file.h"
#include "test_support.h"

namespace toval::config {
namespace {

using ::toval::testing::ScratchDir;

// Zero-padded fields let a whole stamp be compared as one string, so a mismatch shows date and
// time together.
std::string Show(const platform::DosStamp& s) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", s.year,
                s.month, s.day, s.hour, s.minute, s.second);
  return text;
}

// A July date: no daylight-saving change anywhere near it.
platform::DosStamp At(int hour, int minute, int second) {
  platform::DosStamp stamp;
  stamp.year = 1994;
  stamp.month = 7;
  stamp.day = 6;
  stamp.hour = hour;
  stamp.minute = minute;
  stamp.second = second;
  return stamp;
}

// A failed ASSERT leaves only this helper: the failure is recorded, but the calling test goes on.
void SetStamp(const std::string& path, const platform::DosStamp& stamp) {
  platform::File file;
  ASSERT_EQ(platform::OpenRead(path, file), 0);
  ASSERT_EQ(platform::SetFileStamp(file, stamp), 0);
  ASSERT_EQ(platform::CloseFile(file), 0);
}

std::string StampOf(const std::string& path) {
  platform::File file;
  platform::DosStamp stamp;
  if (platform::OpenRead(path, file) != 0) return "unreadable";
  const int error = platform::GetFileStamp(file, stamp);
  EXPECT_EQ(platform::CloseFile(file), 0);
  return error == 0 ? Show(stamp) : "unreadable";
}

class MarkTest : public ::testing::Test {
 protected:
  // CheckPending as a run asks it: with the mark the file held when read.
  bool CheckPendingAfterRead() {
    platform::File file;
    EXPECT_EQ(platform::OpenRead(config_path_.view(), file), 0);
    const bool verified = HoldsVerifiedMark(file);
    EXPECT_EQ(platform::CloseFile(file), 0);
    return CheckPending(config_path_, verified);
  }

  // A configuration file stamped with the given time of day.
  void MakeConfig(const platform::DosStamp& stamp) {
    const std::string path = dir_.WriteFile("TOVAL.CFG", "NET 170\r\n");
    SetStamp(path, stamp);
    config_path_ = path;
  }
  std::string Stamp() const { return StampOf(dir_.Join("TOVAL.CFG")); }

  ScratchDir dir_;
  ShortText<80> config_path_;
};

// `name` becomes the end of the generated test's name, so it must be unique and hold only letters,
// digits or underscores.
struct PendingCase {
  const char* name;
  int hour, minute, second;
  bool pending;
};

class CheckPendingTest : public MarkTest,
                         public ::testing::WithParamInterface<PendingCase> {};

// Whatever was found, afterwards the file carries the verified mark on its
// old date.
TEST_P(CheckPendingTest, OnlyMidnightIsVerified) {
  const PendingCase& c = GetParam();
  MakeConfig(At(c.hour, c.minute, c.second));
  EXPECT_EQ(CheckPendingAfterRead(), c.pending);
  EXPECT_EQ(Stamp(), "1994-07-06 00:00:00");
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, CheckPendingTest,
    ::testing::Values(PendingCase{"Midnight", 0, 0, 0, false},
                      // Two-second steps make this midnight as well.
                      PendingCase{"OneSecondPastMidnight", 0, 0, 1, false},
                      PendingCase{"TwoSecondsPastMidnight", 0, 0, 2, true},
                      PendingCase{"Noon", 12, 0, 0, true},
                      PendingCase{"UnverifiedMark", 3, 2, 3, true},
                      PendingCase{"LastSecondOfTheDay", 23, 59, 59, true}),
    [](const ::testing::TestParamInfo<PendingCase>& test_case) {
      return std::string(test_case.param.name);
    });

TEST_F(MarkTest, UnverifiedMarkKeepsTheDate) {
  MakeConfig(At(15, 30, 10));
  SetVerifiedMark(config_path_, false);
  // Stored at two-second resolution or read back rounded down to it.
  EXPECT_EQ(Stamp(), "1994-07-06 03:02:02");
}

TEST_F(MarkTest, VerifiedMarkKeepsTheDate) {
  MakeConfig(At(15, 30, 10));
  SetVerifiedMark(config_path_, true);
  EXPECT_EQ(Stamp(), "1994-07-06 00:00:00");
}

TEST_F(MarkTest, ContentIsNeverTouched) {
  MakeConfig(At(15, 30, 10));
  SetVerifiedMark(config_path_, false);
  CheckPendingAfterRead();
  EXPECT_EQ(dir_.ReadFile("TOVAL.CFG"), "NET 170\r\n");
}

// The mark found when the file was read stands: the file is not looked at
// again, even when it has gone since.
TEST_F(MarkTest, CheckPendingTrustsTheMarkFoundWhenRead) {
  config_path_ = dir_.Join("NONE.CFG");
  EXPECT_FALSE(CheckPending(config_path_, true));
  EXPECT_FALSE(dir_.Exists("NONE.CFG"));
}

// A check due on a file gone since it was read cannot write the mark.
TEST_F(MarkTest, CheckPendingOnAFileGoneSinceEndsInAFatalReport) {
  config_path_ = dir_.Join("NONE.CFG");
  try {
    CheckPending(config_path_, false);
    FAIL() << "no report";
  } catch (const FatalEnd& end) {
    EXPECT_EQ(end.message.view(), "File Access Denied to ConfigFile!");
  }
}

// Nothing is created in the attempt.
TEST_F(MarkTest, SetVerifiedMarkOnMissingFileEndsInAFatalReport) {
  config_path_ = dir_.Join("NONE.CFG");
  try {
    SetVerifiedMark(config_path_, false);
    FAIL() << "no report";
  } catch (const FatalEnd& end) {
    EXPECT_EQ(end.message.view(), "File Access Denied to ConfigFile!");
  }
  EXPECT_FALSE(dir_.Exists("NONE.CFG"));
}

}  // namespace
}  // namespace toval::config
