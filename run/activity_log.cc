#include "run/activity_log.h"

#include <algorithm>
#include <array>
#include <string>
#include <tuple>

#include "core/console.h"
#include "core/dos_path.h"
#include "core/run_end.h"
#include "platform/clock.h"
#include "platform/dir_lock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "support/text.h"

namespace toval::activity_log {
namespace {

constexpr char kPlace[] = "LogLine";
constexpr char kEndOfFileMark = 26;
constexpr std::int64_t kMarkSearchSpan = 128;
constexpr std::int64_t kTailChunk = 4096;

// The offset just past the last byte of the file's first `end` bytes that
// `wanted` takes, or 0 when none does; read backwards a chunk at a time.
int EndOfLast(platform::File& file, std::int64_t end, bool (*wanted)(char),
              std::int64_t& found) {
  std::array<char, kTailChunk> chunk{};
  while (end > 0) {
    const std::int64_t start = std::max<std::int64_t>(0, end - kTailChunk);
    std::size_t got = 0;
    const int error = platform::ReadAt(
        file, start, chunk.data(), static_cast<std::size_t>(end - start), got);
    if (error != platform::kOk) return error;
    for (std::size_t i = got; i > 0; --i) {
      if (wanted(chunk[i - 1])) {
        found = start + static_cast<std::int64_t>(i);
        return platform::kOk;
      }
    }
    end = start;
  }
  found = 0;
  return platform::kOk;
}

// A power cut can leave a file grown to its new size with zeros where the
// last lines were to be: such a tail, and the part of a line before it,
// is cut back to the last whole line.
int CutZeroTail(platform::File& file, std::int64_t& size) {
  std::int64_t text_end = 0;
  int error = EndOfLast(
      file, size, [](char c) { return c != '\0'; }, text_end);
  if (error != platform::kOk) return error;
  std::int64_t line_end = 0;
  error = EndOfLast(
      file, text_end, [](char c) { return c == '\n'; }, line_end);
  if (error != platform::kOk) return error;
  error = platform::TruncateFile(file, line_end);
  if (error == platform::kOk) size = line_end;
  return error;
}

// The last up to 128 bytes of the file, from `start`.
int ReadTail(platform::File& file, std::int64_t size, std::int64_t& start,
             std::array<char, kMarkSearchSpan>& tail, std::size_t& got) {
  start = std::max<std::int64_t>(0, size - kMarkSearchSpan);
  return platform::ReadAt(file, start, tail.data(),
                          static_cast<std::size_t>(size - start), got);
}

// Cuts a zero tail back, then cuts the file at the first ^Z of its last 128
// bytes, so that appended lines are not hidden behind an old end-of-file
// mark. Gives 0 or the DOS error number, and in `size` the size left.
// `known` (unless null) is the file's size, taken as it was opened.
int MendTail(platform::File& file, std::int64_t& size,
             const std::int64_t* known = nullptr) {
  size = 0;
  int error = platform::kOk;
  if (known != nullptr) {
    size = *known;
  } else {
    error = platform::FileSize(file, size);
  }
  std::int64_t start = 0;
  std::array<char, kMarkSearchSpan> tail{};
  std::size_t got = 0;
  if (error == platform::kOk) error = ReadTail(file, size, start, tail, got);
  // Only a file that ends in a zero is read further back.
  if (error == platform::kOk && got > 0 && tail[got - 1] == '\0') {
    error = CutZeroTail(file, size);
    if (error == platform::kOk) error = ReadTail(file, size, start, tail, got);
  }
  if (error != platform::kOk) return error;
  const auto mark = std::find(tail.begin(), tail.begin() + got, kEndOfFileMark);
  if (mark == tail.begin() + got) return platform::kOk;
  size = start + (mark - tail.begin());
  return platform::TruncateFile(file, size);
}

// MendTail, IoFailure when it fails; gives the size left.
std::int64_t MendedSize(platform::File& file,
                        const std::int64_t* known = nullptr) {
  std::int64_t size = 0;
  CheckIo(MendTail(file, size, known), kPlace);
  return size;
}

// Opens the log for the new line: creates it when no entry of the name
// exists, else opens it for appending. A log that another program creates
// meanwhile is appended to, never emptied. Counts a creation in `state`.
// `sized` tells whether `size` took the file's size.
platform::File OpenLog(RunState& state, const Text& log_file,
                       std::int64_t& size, int& sized) {
  platform::File file;
  // An existing log, the usual case, is opened at once; only a name that
  // is missing as a file is asked whether any entry holds it.
  std::int64_t opened_size = 0;
  int opened = platform::OpenAppend(log_file.view(), file, &opened_size);
  if (opened == platform::kOk) {
    size = MendedSize(file, &opened_size);
    sized = platform::kOk;
    return file;
  }
  if (opened != platform::kFileNotFound && opened != platform::kPathNotFound) {
    throw FatalEnd{"Could not append Logfile: " + log_file,
                   platform::ErrorTextFor(opened)};
  }
  if (!dos_path::FileExists(log_file)) {
    if (const int created = platform::CreateForAppend(log_file.view(), file);
        created != platform::kOk) {
      throw FatalEnd{"Unable to Create log file: " + log_file,
                     platform::ErrorTextFor(created)};
    }
    ++state.log_creations;
    sized = platform::FileSize(file, size);
    return file;
  }
  opened = platform::OpenAppend(log_file.view(), file);
  if (opened != platform::kOk) {
    throw FatalEnd{"Could not append Logfile: " + log_file,
                   platform::ErrorTextFor(opened)};
  }
  size = MendedSize(file);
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
    // Best effort: the failed write is what is reported.
    std::ignore = platform::TruncateFile(file, *size);
  }
  return written;
}

// AppendWholeLine with the file's size taken now.
int AppendWholeLine(platform::File& file, const Text& line) {
  std::int64_t size = 0;
  const int sized = platform::FileSize(file, size);
  return AppendWholeLine(file, line, sized == platform::kOk ? &size : nullptr);
}

// The log kept open for the next line: opened or created again unless the
// open one still is the file its name names (a log rotated or removed
// meanwhile gets a new one); its tail mended when another program wrote
// to it since the last line. Gives the size to append at; `sized` tells
// whether it is known.
std::int64_t KeptLog(RunState& state, int& sized) {
  const Text& log_file = state.settings.log_file;
  platform::File& file = state.log;
  std::int64_t size = 0;
  sized = platform::kOk;
  if (!platform::NamesOpenFile(log_file.view(), file, &size)) {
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
    size = MendedSize(file);
  }
  state.log_end = size;
  return size;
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

  // An empty log name is the console, as an empty DOS file name is.
  if (state.settings.log_file.empty()) {
    console::WriteLine(line.view());
    return;
  }
  int sized = platform::kOk;
  const std::int64_t size = KeptLog(state, sized);
  const int written = AppendWholeLine(state.log, line,
                                      sized == platform::kOk ? &size : nullptr);
  if (written != platform::kOk) CloseLog(state);
  CheckIo(written, kPlace);
  state.log_end = size + static_cast<std::int64_t>(line.size()) + 2;
}

void OpenLogForLines(RunState& state) {
  if (state.settings.log_file.empty()) return;
  int sized = platform::kOk;
  KeptLog(state, sized);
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
    // Best effort: the run is ending on a failure already.
    std::ignore = platform::CloseFile(state.log);
    state.log = {};
  }
  const Text& log_file = state.settings.log_file;
  // A check of the configuration or a preview writes nothing, not even
  // this.
  if (WritesNothing(state) || log_file.empty() ||
      !dos_path::FileExists(log_file)) {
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
    // The run may end before its first own line mended the log's tail.
    std::int64_t size = 0;
    MendTail(file, size);
    AppendWholeLine(file, line);
    // Best effort: the run is ending on a failure already.
    std::ignore = platform::CloseFile(file);
  }
  platform::UnlockDirectories(own);
}

}  // namespace toval::activity_log
