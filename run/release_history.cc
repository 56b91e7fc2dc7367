#include "run/release_history.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/run_end.h"
#include "platform/clock.h"
#include "platform/dir_cache.h"
#include "platform/directory_lock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/regular_file.h"
#include "platform/replace_file.h"
#include "platform/storage_sync.h"
#include "support/ascii.h"
#include "support/crc32.h"
#include "support/dos_path.h"
#include "support/text.h"

namespace toval::release_history {
namespace {

constexpr const char* kPlace = "History";
constexpr std::string_view kHeading = "TOVAL release history 1";
constexpr std::string_view kMark = "END";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr char kEscape = '%';
constexpr char kEmptyName = '~';
// Far beyond what years of announcements make; a larger file is no record
// this program wrote.
constexpr std::size_t kMaxRecordBytes = 32u << 20;
constexpr std::size_t kReadPiece = 64u << 10;
// A run writes the new record under "TH" and six hex digits of its process
// number, a name no search of the program looks for.
constexpr std::string_view kPendingPattern = "TH??????.$$$";
constexpr int kMostAsideNumbers = 99;

// --- the record's text form ---------------------------------------------

bool IsPlainNameByte(char c) {
  return c > ' ' && c < '\x7F' && c != kEscape && c != kEmptyName;
}

std::string EncodedName(std::string_view name) {
  if (name.empty()) return std::string(1, kEmptyName);
  std::string encoded;
  for (const char c : name) {
    if (IsPlainNameByte(c)) {
      encoded += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    encoded += kEscape;
    encoded += kHexDigits[byte >> 4];
    encoded += kHexDigits[byte & 0xFu];
  }
  return encoded;
}

std::optional<std::string> DecodedName(std::string_view field) {
  if (field.size() == 1 && field.front() == kEmptyName) return std::string();
  if (field.empty()) return std::nullopt;
  std::string name;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (IsPlainNameByte(c)) {
      name += c;
      continue;
    }
    if (c != kEscape || i + 2 >= field.size()) return std::nullopt;
    const int high = ascii::HexDigitValue(field[i + 1]);
    const int low = ascii::HexDigitValue(field[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    name += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return name;
}

std::string HexText(std::uint32_t value) {
  std::string digits(8, '0');
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
    *digit = ascii::Lower(kHexDigits[value & 0xFu]);
    value >>= 4;
  }
  return digits;
}

std::optional<std::uint32_t> HexValue(std::string_view field) {
  if (field.size() != 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : field) {
    const int digit = ascii::HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

std::optional<std::uint64_t> DecimalValue(std::string_view field) {
  if (field.empty() || field.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::string Digits(int value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string DateField(const Date& date) {
  return Digits(date.year, 4) + "-" + Digits(date.month, 2) + "-" +
         Digits(date.day, 2);
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30,
                                         31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[static_cast<std::size_t>(month - 1)];
}

std::optional<Date> ParsedDate(std::string_view field) {
  if (field.size() != 10 || field[4] != '-' || field[7] != '-') {
    return std::nullopt;
  }
  const auto year = DecimalValue(field.substr(0, 4));
  const auto month = DecimalValue(field.substr(5, 2));
  const auto day = DecimalValue(field.substr(8, 2));
  if (!year || !month || !day || *month < 1 || *month > 12) {
    return std::nullopt;
  }
  const Date date{static_cast<int>(*year), static_cast<int>(*month),
                  static_cast<int>(*day)};
  if (date.day < 1 || date.day > DaysInMonth(date.year, date.month)) {
    return std::nullopt;
  }
  return date;
}

std::string EntryLine(const Entry& entry) {
  std::string line =
      DateField(entry.date) + " " + EncodedName(entry.release.name);
  for (const ReleaseFile& file : entry.release.files) {
    line += " " + EncodedName(file.name) + " " + std::to_string(file.size) +
            " " + HexText(file.crc32);
  }
  return line;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = line.find(' ', start);
    fields.push_back(line.substr(start, blank - start));
    if (blank == std::string_view::npos) return fields;
    start = blank + 1;
  }
}

std::optional<Entry> ParsedEntry(std::string_view line) {
  const std::vector<std::string_view> fields = Fields(line);
  if (fields.size() < 2 || (fields.size() - 2) % 3 != 0) return std::nullopt;
  Entry entry;
  const auto date = ParsedDate(fields[0]);
  auto name = DecodedName(fields[1]);
  if (!date || !name) return std::nullopt;
  entry.date = *date;
  entry.release.name = std::move(*name);
  for (std::size_t i = 2; i < fields.size(); i += 3) {
    auto file_name = DecodedName(fields[i]);
    const auto size = DecimalValue(fields[i + 1]);
    const auto crc = HexValue(fields[i + 2]);
    if (!file_name || !size || !crc) return std::nullopt;
    entry.release.files.push_back({std::move(*file_name), *size, *crc});
  }
  return entry;
}

// The lines of `bytes`, each ended by CR LF; nothing when the bytes do not
// end with one or a line holds a CR or LF of its own.
std::optional<std::vector<std::string_view>> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find(kLineEnd);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = bytes.substr(0, end);
    if (line.find_first_of("\r\n") != std::string_view::npos) {
      return std::nullopt;
    }
    lines.push_back(line);
    bytes.remove_prefix(end + kLineEnd.size());
  }
  return lines;
}

std::string MarkLine(std::size_t count, std::string_view before) {
  return std::string(kMark) + " " + std::to_string(count) + " " +
         HexText(crc32::Of(before));
}

// --- dates ------------------------------------------------------------

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar.
std::int64_t DayNumber(const Date& date) {
  const std::int64_t year = date.month <= 2 ? date.year - 1 : date.year;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t month = date.month > 2 ? date.month - 3 : date.month + 9;
  const std::int64_t day_of_year = (153 * month + 2) / 5 + date.day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

bool IsYounger(const Entry& entry, const Date& today, int days) {
  return DaysBefore(entry.date, today) < days;
}

bool Later(const Date& a, const Date& b) { return DayNumber(a) > DayNumber(b); }

bool SameFile(const ReleaseFile& a, const ReleaseFile& b) {
  return a.size == b.size && a.crc32 == b.crc32 &&
         ascii::SameIgnoringCase(a.name, b.name);
}

// The newest date of a young entry that `holds`, or nothing.
template <typename Holds>
std::optional<Date> NewestWhere(const std::vector<Entry>& entries,
                                const Date& today, int days, Holds holds) {
  std::optional<Date> newest;
  for (const Entry& entry : entries) {
    if (!IsYounger(entry, today, days) || !holds(entry)) continue;
    if (!newest || Later(entry.date, *newest)) newest = entry.date;
  }
  return newest;
}

Date Today() {
  const platform::DosDate now = platform::GetDate();
  return {now.year, now.month, now.day};
}

int BoundedDays(int days) { return std::clamp(days, kFewestDays, kMostDays); }

// --- files ------------------------------------------------------------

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
  std::string extension = number == 0 ? "BAD" : "B" + Digits(number, 2);
  const bool lower = std::none_of(view.begin(), view.end(),
                                  [](char c) { return c >= 'A' && c <= 'Z'; });
  if (lower) extension = text::LowerText(Text(extension)).str();
  return DirectoryPrefix(path) + Text(stem + "." + extension);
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
  if (!platform::HoldsLock(state.locks, dos_path::DirectoryOf(path).str())) {
    return;
  }
  const Text directory = DirectoryPrefix(path);
  std::vector<Text> stale;
  platform::ForEachListedName(
      (directory + kPendingPattern).view(),
      [&](std::string_view name) { stale.push_back(directory + Text(name)); });
  for (const Text& stale_path : stale) platform::RemoveFile(stale_path.view());
}

int WriteWhole(const Text& path, const std::string& bytes) {
  platform::File file;
  // A leftover of an earlier process of the same number goes first.
  platform::RemoveFile(path.view());
  int code = platform::CreateNewFile(path.view(), file);
  if (code != platform::kOk) return code;
  code = platform::WriteFile(file, bytes.data(), bytes.size());
  if (code == platform::kOk) code = platform::SyncFile(file);
  const int closed = platform::CloseFile(file);
  return code != platform::kOk ? code : closed;
}

}  // namespace

std::string RecordText(const std::vector<Entry>& entries) {
  std::string text = std::string(kHeading) + std::string(kLineEnd);
  for (const Entry& entry : entries) {
    text += EntryLine(entry);
    text += kLineEnd;
  }
  text += MarkLine(entries.size(), text);
  text += kLineEnd;
  return text;
}

std::optional<std::vector<Entry>> ParseRecord(std::string_view bytes) {
  if (bytes.empty()) return std::vector<Entry>();
  const auto lines = Lines(bytes);
  if (!lines || lines->size() < 2 || lines->front() != kHeading) {
    return std::nullopt;
  }
  const std::size_t count = lines->size() - 2;
  const std::string_view mark = lines->back();
  const std::size_t before = bytes.size() - mark.size() - kLineEnd.size();
  if (mark != MarkLine(count, bytes.substr(0, before))) return std::nullopt;
  std::vector<Entry> entries;
  for (std::size_t i = 1; i + 1 < lines->size(); ++i) {
    auto entry = ParsedEntry((*lines)[i]);
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
  }
  return entries;
}

int DaysBefore(const Date& date, const Date& today) {
  return static_cast<int>(DayNumber(today) - DayNumber(date));
}

std::optional<Date> RepeatIn(const std::vector<Entry>& entries,
                             const Release& release, const Date& today,
                             int days) {
  if (release.files.empty()) {
    return NewestWhere(entries, today, days, [&](const Entry& entry) {
      return entry.release.files.empty() &&
             ascii::SameIgnoringCase(entry.release.name, release.name);
    });
  }
  std::optional<Date> newest;
  for (const ReleaseFile& file : release.files) {
    const auto seen =
        NewestWhere(entries, today, days, [&](const Entry& entry) {
          return std::any_of(
              entry.release.files.begin(), entry.release.files.end(),
              [&](const ReleaseFile& had) { return SameFile(had, file); });
        });
    if (!seen) return std::nullopt;
    if (!newest || Later(*seen, *newest)) newest = seen;
  }
  return newest;
}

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
  WarnDamaged(state, path, SetAside(state, path));
  History fresh(path, {}, today, days);
  fresh.changed_ = true;
  return fresh;
}

History::History(const Text& path, std::vector<Entry> entries,
                 const Date& today, int days)
    : path_(path), today_(today), days_(BoundedDays(days)) {
  for (Entry& entry : entries) {
    if (IsYounger(entry, today_, days_)) {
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
  const int code = WriteWhole(pending, RecordText(entries_));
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
  platform::RemoveFile(PendingPath().view());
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
