#include "run/activity_log.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/console.h"
#include "core/run_end.h"
#include "platform/clock.h"
#include "platform/directory_lock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "support/dos_path.h"
#include "support/text.h"

namespace toval::activity_log {
namespace {

constexpr char kPlace[] = "LogLine";
constexpr char kEndOfFileMark = 26;
constexpr std::int64_t kMarkSearchSpan = 128;

// Cuts the file at the first ^Z of its last 128 bytes, so that appended
// lines are not hidden behind an old end-of-file mark. Gives the size left.
std::int64_t RemoveEndOfFileMark(platform::File& file) {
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
    size = start + (mark - tail.begin());
    CheckIo(platform::TruncateFile(file, size), kPlace);
  }
  return size;
}

// Opens the log for the new line: creates it when no entry of the name
// exists, else opens it for appending. A log that another program creates
// meanwhile is appended to, never emptied. Counts a creation in `state`.
// `sized` tells whether `size` took the file's size.
platform::File OpenLog(RunState& state, const Text& log_file,
                       std::int64_t& size, int& sized) {
  platform::File file;
  if (!dos_path::FileExists(log_file)) {
    if (platform::CreateForAppend(log_file.view(), file) != platform::kOk) {
      throw FatalEnd{"Unable to Create log file: " + log_file};
    }
    ++state.log_creations;
    sized = platform::FileSize(file, size);
    return file;
  }
  if (platform::OpenAppend(log_file.view(), file) != platform::kOk) {
    throw FatalEnd{"Could not append Logfile: " + log_file};
  }
  size = RemoveEndOfFileMark(file);
  sized = platform::kOk;
  return file;
}

// Appends the line and CR LF; a line the disk cannot take whole is cut back
// off to `size` (the file's size before, when known), so that the next line
// does not stick to its first part. Gives 0 or the DOS error number.
int AppendWholeLine(platform::File& file, const Text& line,
                    const std::int64_t* size) {
  std::string bytes(line.view());
  bytes += "\r\n";
  const int written = platform::WriteFile(file, bytes.data(), bytes.size());
  if (written != platform::kOk && size != nullptr) {
    platform::TruncateFile(file, *size);
  }
  return written;
}

// AppendWholeLine with the file's size taken now.
int AppendWholeLine(platform::File& file, const Text& line) {
  std::int64_t size = 0;
  const int sized = platform::FileSize(file, size);
  return AppendWholeLine(file, line, sized == platform::kOk ? &size : nullptr);
}

}  // namespace

Text StampedLine(const MonthNames& months, const platform::DosDate& date,
                 const platform::DosTime& time, const Text& text) {
  using text::TwoDigits;
  return "* " + TwoDigits(date.day) + " " +
         months.at(static_cast<std::size_t>(date.month)) + " " +
         TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" +
         TwoDigits(time.second) + "  " + text;
}

void LogLine(RunState& state, const Text& text) {
  // The time is read before the date, as the stamp has always been made.
  const platform::DosTime time = platform::GetTime();
  const platform::DosDate date = platform::GetDate();
  const Text line = StampedLine(state.month_names, date, time, text);
  const Text& log_file = state.settings.log_file;

  // An empty log name is the console, as an empty DOS file name is.
  if (state.settings.log_file.empty()) {
    console::WriteLine(line.view());
    return;
  }
  // The log stays open from one line to the next while its name still
  // names it: a log removed or replaced meanwhile (rotated, say) is opened
  // or created again, as at the first line.
  platform::File& file = state.log;
  std::int64_t size = 0;
  const bool kept = platform::NamesOpenFile(log_file.view(), file, &size);
  int sized = platform::kOk;
  if (!kept) {
    CloseLog(state);
    const int creations = state.log_creations;
    file = OpenLog(state, log_file, size, sized);
    // A new log is a new entry in its directory; a log that stood before
    // needs only its data synced.
    NoteWritten(creations != state.log_creations ? state.written_paths
                                                 : state.appended_paths,
                log_file.str());
  } else if (size != state.log_end) {
    // Another program wrote to the log since the last line: it may have
    // left an end-of-file mark.
    size = RemoveEndOfFileMark(file);
  }
  const int written =
      AppendWholeLine(file, line, sized == platform::kOk ? &size : nullptr);
  if (written != platform::kOk) CloseLog(state);
  CheckIo(written, kPlace);
  state.log_end = size + static_cast<std::int64_t>(line.size()) + 2;
}

void CloseLog(RunState& state) {
  if (!state.log.is_open()) return;
  const int closed = platform::CloseFile(state.log);
  state.log = {};
  CheckIo(closed, kPlace);
}

void FinishLog(RunState& state) {
  if (!state.log.is_open()) return;
  const std::string path = state.settings.log_file.str();
  auto& appended = state.appended_paths;
  const auto at = std::find(appended.begin(), appended.end(), path);
  const auto& written = state.written_paths;
  if (at != appended.end() &&
      std::find(written.begin(), written.end(), path) == written.end()) {
    CheckIo(platform::SyncFile(state.log), "FinishRun");
    appended.erase(at);
  }
  CloseLog(state);
}

void LogRunEnd(RunState& state, const std::string& text) {
  if (state.log.is_open()) {
    platform::CloseFile(state.log);
    state.log = {};
  }
  const Text& log_file = state.settings.log_file;
  // A check of the configuration writes nothing, not even this.
  if (state.check_only || log_file.empty() || !dos_path::FileExists(log_file)) {
    return;
  }
  // Another run may be writing the log: the line waits for nobody.
  platform::DirectoryLocks own;
  std::string busy;
  const std::string dir = dos_path::DirectoryOf(log_file).str();
  if (!platform::HoldsLock(state.locks, dir) &&
      !platform::LockDirectories({dir}, 0, own, busy)) {
    return;
  }
  platform::File file;
  if (platform::OpenAppend(log_file.view(), file) == platform::kOk) {
    const platform::DosTime time = platform::GetTime();
    const platform::DosDate date = platform::GetDate();
    const Text line = StampedLine(state.month_names, date, time,
                                  Text("TOVAL - Run ended: " + text));
    NoteWritten(state.appended_paths, log_file.str());
    AppendWholeLine(file, line);
    platform::CloseFile(file);
  }
  platform::UnlockDirectories(own);
}

}  // namespace toval::activity_log
