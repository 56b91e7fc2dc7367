#include "run/activity_log.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "run/console.h"
#include "run/fatal_report.h"
#include "run/run_end.h"
#include "support/dos_path.h"
#include "support/text.h"

namespace toval::activity_log {
namespace {

constexpr char kPlace[] = "LogLine";
constexpr char kEndOfFileMark = 26;
constexpr std::int64_t kMarkSearchSpan = 128;

Text TwoDigits(int value) {
  return text::JustifyRight(text::IntText(value), 2, '0');
}

// Cuts the file at the first ^Z of its last 128 bytes, so that appended
// lines are not hidden behind an old end-of-file mark.
void RemoveEndOfFileMark(platform::File& file) {
  std::int64_t size = 0;
  CheckIo(platform::FileSize(file, size), kPlace);
  const std::int64_t start = std::max<std::int64_t>(0, size - kMarkSearchSpan);
  std::array<char, kMarkSearchSpan> tail{};
  std::size_t got = 0;
  CheckIo(platform::ReadAt(file, start, tail.data(),
                           static_cast<std::size_t>(size - start), got),
          kPlace);
  const auto mark = std::find(tail.begin(), tail.begin() + got, kEndOfFileMark);
  if (mark != tail.begin() + got) {
    CheckIo(platform::TruncateFile(file, start + (mark - tail.begin())),
            kPlace);
  }
}

// Opens the log for the new line: creates it when no entry of the name
// exists, else opens it for appending.
platform::File OpenLog(RunState& state) {
  const Text log_file = state.settings.LogFile;
  platform::File file;
  if (!dos_path::FileExists(log_file)) {
    if (platform::CreateFile(log_file.view(), file) != platform::kOk) {
      fatal_report::FatalError(state, "Unable to Create log file: " + log_file);
    }
    return file;
  }
  if (platform::OpenAppend(log_file.view(), file) != platform::kOk) {
    fatal_report::FatalError(state, "Could not append Logfile: " + log_file);
  }
  RemoveEndOfFileMark(file);
  return file;
}

}  // namespace

Text StampedLine(const MonthNames& months, int day, int month, int hour,
                 int minute, int second, const Text& text) {
  return "* " + TwoDigits(day) + " " + months.at(month) + " " +
         TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second) +
         "  " + text;
}

void LogLine(RunState& state, const Text& text) {
  // The time is read before the date, as the stamp has always been made.
  const platform::DosTime time = platform::GetTime();
  const platform::DosDate date = platform::GetDate();
  const Text line = StampedLine(state.month_names, date.day, date.month,
                                time.hour, time.minute, time.second, text);

  // An empty log name is the console, as an empty DOS file name is.
  if (state.settings.LogFile.empty()) {
    console::WriteLine(line.view());
    return;
  }
  platform::File file = OpenLog(state);
  std::string bytes(line.view());
  bytes += "\r\n";
  const int written = platform::WriteFile(file, bytes.data(), bytes.size());
  const int closed = platform::CloseFile(file);
  CheckIo(written, kPlace);
  CheckIo(closed, kPlace);
}

}  // namespace toval::activity_log
