/*
 * Runs small steps through ReportFatalEnd and checks the console text, the exit code, the stored
 * end message and the mark on a real configuration file. The configuration starts out marked as
 * verified, so a mark that is gone afterwards was cleared by the report. Two flags in the shared
 * state steer the outcome: report_in_progress, which FatalError sets on entry and never clears,
 * and check_only, which keeps the file as it was.
 */
#include "run/fatal_report.h"

#include <gtest/gtest.h>

#include <string>

#include "config/verified_mark.h"
#include "core/run_end.h"
#include "platform/file.h"
#include "test_support.h"

namespace toval::fatal_report {
namespace {

std::string Report(const std::string& message) {
  return "\r\nTOVAL - General Failure Error:\r\n        " + message +
         "\r\n        Please refer to the documentation about this item.\r\n"
         "\r\n";
}

class FatalReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = dir_.WriteFile("TOVAL.CFG", "NET 170\r\n");
    state_.settings.config_path = Text(path);
    config::SetVerifiedMark(state_.settings.config_path, true);
  }

  // Runs `step` through ReportFatalEnd: the console output and the exit
  // code of the end it makes, 0 for none.
  template <typename Step>
  std::pair<std::string, int> Reported(Step step) {
    ::testing::internal::CaptureStdout();
    int code = 0;
    try {
      ReportFatalEnd(state_, step);
    } catch (const RunEnd& end) {
      // Only RunEnd is caught here. Any other end would leave with the capture of standard output
      // still open.
      code = end.code;
    }
    return {::testing::internal::GetCapturedStdout(), code};
  }

  // True when the configuration file carries the verified mark 00:00:00.
  bool Verified() const {
    platform::File file;
    platform::DosStamp stamp;
    if (platform::OpenRead(state_.settings.config_path.view(), file) != 0) {
      return false;
    }
    const int read = platform::GetFileStamp(file, stamp);
    EXPECT_EQ(platform::CloseFile(file), 0);
    // A file that cannot be opened or whose stamp cannot be read counts as unverified.
    return read == 0 && stamp.hour + stamp.minute + stamp.second == 0;
  }

  testing::ScratchDir dir_;
  RunState state_;
};

TEST_F(FatalReportTest, StepWithoutFatalEndRunsAlone) {
  bool ran = false;
  EXPECT_EQ(Reported([&] { ran = true; }), std::make_pair(std::string(), 0));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(state_.report_in_progress);
  EXPECT_TRUE(Verified());
  // Other ends pass through as they are.
  const auto io_failure = [] { throw IoFailure{5, "P"}; };
  // Called without Reported, which does not catch IoFailure. FatalError is never entered, so
  // end_message stays empty.
  EXPECT_THROW(ReportFatalEnd(state_, io_failure), IoFailure);
  EXPECT_TRUE(state_.end_message.empty());
}

TEST_F(FatalReportTest, FatalEndIsReportedAndMarksTheConfiguration) {
  const auto [console, code] =
      Reported([] { throw FatalEnd{"Invalid NET specified in Config File"}; });
  EXPECT_EQ(console, Report("Invalid NET specified in Config File"));
  EXPECT_EQ(code, 100);
  EXPECT_EQ(state_.end_message, "Invalid NET specified in Config File");
  EXPECT_TRUE(state_.report_in_progress);
  EXPECT_FALSE(Verified());
}

TEST_F(FatalReportTest, CheckOnlyLeavesTheMarkAlone) {
  state_.check_only = true;
  const auto [console, code] = Reported([] { throw FatalEnd{"X"}; });
  EXPECT_EQ(console, Report("X"));
  EXPECT_EQ(code, 100);
  EXPECT_TRUE(Verified());
}

// A mark that cannot be written makes a second report, which neither tries
// the mark again nor takes the log's last line.
TEST_F(FatalReportTest, MarkThatFailsMakesASecondReport) {
  // No such file exists, so setting the mark raises a FatalEnd inside FatalError, which then calls
  // itself. The inner call finds report_in_progress set, skips the mark and throws the RunEnd that
  // is caught here.
  state_.settings.config_path = Text(dir_.Join("NONE.CFG"));
  const auto [console, code] = Reported([] { throw FatalEnd{"First"}; });
  EXPECT_EQ(console,
            Report("First") + Report("File Access Denied to ConfigFile!"));
  EXPECT_EQ(code, 100);
  EXPECT_EQ(state_.end_message, "First");
  EXPECT_FALSE(dir_.Exists("NONE.CFG"));
}

TEST_F(FatalReportTest, ReportDuringAReportOnlyShowsItself) {
  // Puts the state where a first report would have left it, so the mark and the first message must
  // both survive.
  state_.report_in_progress = true;
  state_.end_message = "First";
  const auto [console, code] = Reported([] { throw FatalEnd{"Second"}; });
  EXPECT_EQ(console, Report("Second"));
  EXPECT_EQ(code, 100);
  EXPECT_EQ(state_.end_message, "First");
  EXPECT_TRUE(Verified());
}

}  // namespace
}  // namespace toval::fatal_report
