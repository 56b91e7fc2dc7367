#include "run/release_history.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/dos_path.h"
#include "core/run_end.h"
#include "platform/clock.h"
#include "platform/dir_cache.h"
#include "platform/dir_lock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/replace_file.h"
#include "platform/storage_sync.h"
#include "support/ascii.h"
#include "support/crc32.h"
#include "support/text.h"

namespace toval::release_history {
namespace {

constexpr const char* kPlace = "History";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";
// Far beyond what years of announcements make; a larger file is no record
// this program wrote.
constexpr std::size_t kMaxRecordBytes = 32u << 20;
constexpr std::size_t kReadPiece = 64u << 10;
// A run writes the new record under "TH" and six hex digits of its process
// number, a name no search of the program looks for.
constexpr std::string_view kPendingPattern = "TH??????.$$$";
constexpr int kMostAsideNumbers = 99;

Date Today() {
  const platform::DosDate now = platform::GetDate();
  return {now.year, now.month, now.day};
}

int BoundedDays(int days) { return std::clamp(days, kFewestDays, kMostDays); }

// The path up to and with its last separator; empty for a bare name.
Text DirectoryPrefix(const Text& path) {
  const std::string_view view = path.view();
  const std::size_t separator = view.find_last_of("\\/:");
  if (separator == std::string_view::npos) return Text();
  return Text(view.substr(0, separator + 1));
}

Text LastComponent(const Text& path) {
  const std::string_view view = path.view();
  const std::size_t separator = view.find_last_of("\\/:");
  if (separator == std::string_view::npos) return path;
  return Text(view.substr(separator + 1));
}

// Reads the whole record, at most kMaxRecordBytes and one more; nothing
// when no file of the name is there. Raises IoFailure for any other
// failure: a record that cannot be read must not pass for an empty one.
std::optional<std::string> ReadRecordBytes(const Text& path) {
  platform::File file;
  const int opened = platform::OpenRead(path.view(), file);
  if (opened == platform::kFileNotFound || opened == platform::kPathNotFound) {
    return std::nullopt;
  }
  CheckIo(opened, kPlace);
  std::string bytes;
  std::string piece(kReadPiece, '\0');
  int code = platform::kOk;
  while (bytes.size() <= kMaxRecordBytes) {
    std::size_t got = 0;
    code = platform::ReadFile(file, piece.data(), piece.size(), got);
    if (code != platform::kOk || got == 0) break;
    bytes.append(piece.data(), got);
  }
  const int closed = platform::CloseFile(file);
  CheckIo(code != platform::kOk ? code : closed, kPlace);
  return bytes;
}

// The names a damaged record may be kept under: its own with the
// extension BAD, then B01 to B99, in the case of its name.
Text AsideName(const Text& path, int number) {
  const Text name = LastComponent(path);
  const std::string_view view = name.view();
  const std::size_t dot = view.find('.');
  const std::string stem(view.substr(0, dot));
  // Built by appending: GCC 12's optimised builds warn of the "B" + text
  // form.
  std::string extension = "B";
  extension.append(number == 0 ? std::string("AD")
                               : text::TwoDigits(number).str());
  const bool lower = std::none_of(view.begin(), view.end(),
                                  [](char c) { return c >= 'A' && c <= 'Z'; });
  if (lower) extension = text::LowerText(Text(extension)).str();
  std::string aside = stem;
  aside.append(".").append(extension);
  return DirectoryPrefix(path) + Text(aside);
}

// Renames the damaged record beside itself, never over another file, and
// gives the name it took.
Text SetAside(RunState& state, const Text& path) {
  for (int number = 0; number <= kMostAsideNumbers; ++number) {
    const Text aside = AsideName(path, number);
    if (ascii::SameIgnoringCase(aside.view(), path.view())) continue;
    const int code = platform::NameNewFile(path.view(), aside.view());
    if (code == platform::kAccessDenied &&
        platform::EntryExists(aside.view())) {
      continue;
    }
    CheckIo(code, kPlace);
    NoteWritten(state.written_paths, path.str());
    NoteWritten(state.written_paths, aside.str());
    return aside;
  }
  throw IoFailure{platform::kAccessDenied, kPlace};
}

void WarnDamaged(RunState& state, const Text& path, const Text& aside) {
  console::WriteLine(("        Warning: history " + path +
                      " is damaged, kept as " + aside + ", a new one begun")
                         .view());
  Log(state,
      "History " + path + " damaged, kept as " + aside + ", a new one begun");
}

// Removes the pending records that killed runs left; only for a run that
// holds the directory's lock, so that no other run is writing one.
void RemoveStalePending(const RunState& state, const Text& path) {
  if (WritesNothing(state) ||
      !platform::HoldsLock(state.locks, dos_path::DirectoryOf(path).str())) {
    return;
  }
  const Text directory = DirectoryPrefix(path);
  std::vector<Text> stale;
  state.listings.ForEachName(
      (directory + kPendingPattern).view(),
      [&](std::string_view name) { stale.push_back(directory + Text(name)); });
  // Best effort: a leftover that stays goes at a later run.
  for (const Text& stale_path : stale) {
    std::ignore = platform::RemoveFile(stale_path.view());
  }
}

}  // namespace

Text DateText(const MonthNames& months, const Date& date) {
  const std::size_t month = date.month >= 1 && date.month <= 12
                                ? static_cast<std::size_t>(date.month)
                                : 0;
  return text::TwoDigits(date.day) + " " + months[month] + " " +
         text::TwoDigits(date.year % 100);
}

History History::Load(RunState& state, const Text& path) {
  return LoadOn(state, path, Today());
}

History History::LoadOn(RunState& state, const Text& path, const Date& today) {
  RemoveStalePending(state, path);
  const int days = state.settings.history_days;
  const std::optional<std::string> bytes = ReadRecordBytes(path);
  if (!bytes) return History(path, {}, today, days);
  std::optional<std::vector<Entry>> entries;
  if (bytes->size() <= kMaxRecordBytes) entries = ParseRecord(*bytes);
  if (entries) return History(path, std::move(*entries), today, days);
  if (WritesNothing(state)) {
    // A preview sets nothing aside: it shows what a run would announce.
    console::WriteLine(("        Warning: history " + path +
                        " is damaged; a run keeps it aside and begins a "
                        "new one")
                           .view());
    return History(path, {}, today, days);
  }
  WarnDamaged(state, path, SetAside(state, path));
  History fresh(path, {}, today, days);
  fresh.changed_ = true;
  return fresh;
}

History::History(const Text& path, std::vector<Entry> entries,
                 const Date& today, int days)
    : path_(path), today_(today), days_(BoundedDays(days)) {
  for (Entry& entry : entries) {
    if (DaysBefore(entry.date, today_) < days_) {
      entries_.push_back(std::move(entry));
    } else {
      changed_ = true;
    }
  }
}

std::optional<Date> History::RepeatOf(const Release& release) const {
  return RepeatIn(entries_, release, today_, days_);
}

void History::Add(const Release& release) {
  entries_.push_back({today_, release});
  changed_ = true;
}

void History::WritePending(RunState& /*state*/) {
  if (!changed_) return;
  const Text pending = PendingPath();
  pending_ = true;
  const int code =
      platform::WriteNewFileSynced(pending.view(), RecordText(entries_));
  if (code != platform::kOk) {
    Abandon();
    CheckIo(code, kPlace);
  }
}

void History::Commit(RunState& state) {
  if (!pending_) return;
  const Text pending = PendingPath();
  NoteWritten(state.written_paths, path_.str());
  int code = platform::RenameReplacing(pending.view(), path_.view());
  if (code != platform::kOk) {
    Abandon();
    CheckIo(code, kPlace);
  }
  pending_ = false;
  changed_ = false;
  code = platform::SyncStorage({path_.str()}, {});
  CheckIo(code, kPlace);
}

void History::Abandon() {
  if (!pending_) return;
  // Best effort: a pending record left behind goes at a later run.
  std::ignore = platform::RemoveFile(PendingPath().view());
  pending_ = false;
}

const std::vector<Entry>& History::Entries() const { return entries_; }

Text History::PendingPath() const {
  std::string digits;
  std::uint32_t number = platform::ProcessNumber();
  for (int i = 0; i < 6; ++i) {
    digits.insert(digits.begin(), kHexDigits[number & 0xFu]);
    number >>= 4;
  }
  return DirectoryPrefix(path_) + Text("TH" + digits + ".$$$");
}

std::optional<ReleaseFile> FileFacts(const Text& path) {
  platform::File file;
  if (platform::OpenRegularFile(path.view(), file) != platform::kOk) {
    return std::nullopt;
  }
  std::int64_t size = 0;
  int code = platform::FileSize(file, size);
  std::uint64_t left = size > 0 ? static_cast<std::uint64_t>(size) : 0;
  std::uint64_t total = 0;
  std::uint32_t running = crc32::kStart;
  std::string piece(kReadPiece, '\0');
  while (code == platform::kOk && left > 0) {
    std::size_t got = 0;
    const std::size_t want =
        left < piece.size() ? static_cast<std::size_t>(left) : piece.size();
    code = platform::ReadFile(file, piece.data(), want, got);
    if (code != platform::kOk || got == 0) break;
    running = crc32::Update(running, std::string_view(piece.data(), got));
    total += got;
    left -= got;
  }
  const int closed = platform::CloseFile(file);
  if (code != platform::kOk || closed != platform::kOk) return std::nullopt;
  return ReleaseFile{LastComponent(path).str(), total, crc32::Finish(running)};
}

}  // namespace toval::release_history
