/*
 * Turns release entries into the record's text and back, and looks up whether a release repeats a
 * young entry. RecordText and ParseRecord are mirror images built on paired helpers for names,
 * numbers and dates, so a change to how one side writes a field needs the same change on the side
 * that reads it. Reading is all or nothing: one bad field makes the whole record fail. Date
 * comparisons go through DayNumber, which turns a calendar day into a plain count of days.
 */
#include "support/release_record.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/ascii.h"
#include "support/crc32.h"

namespace toval::release_record {
namespace {

// ParseRecord compares this line whole, so any change to it makes records already written
// unreadable.
constexpr std::string_view kHeading = "TOVAL release history 1";
constexpr std::string_view kMark = "END";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr char kEscape = '%';
constexpr char kEmptyName = '~';

// Bytes from 0x80 up fail whether char is signed (they are below ' ') or unsigned (they are above
// 0x7F). The blank must fail too, since it separates fields.
bool IsPlainNameByte(char c) {
  return c > ' ' && c < '\x7F' && c != kEscape && c != kEmptyName;
}

// "A B%" becomes "A%20B%25". A name that is just "~" becomes "%7E", so it stays apart from the "~"
// that stands for an empty name.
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
    // Both hex digits must lie within the field: "%4" has size 2, and 0 + 2 >= 2 refuses it. A raw
    // byte that EncodedName would have escaped ends up here as well.
    if (c != kEscape || i + 2 >= field.size()) return std::nullopt;
    const int high = ascii::HexDigitValue(field[i + 1]);
    const int low = ascii::HexDigitValue(field[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    name += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return name;
}

// Filled from the last digit backwards, with leading zeros kept: 0xAB gives "000000ab". HexValue
// relies on the fixed width of eight.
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

// Nineteen digits are at most 9999999999999999999, which fits 64 bits, so the sum cannot overflow.
// Leading zeros are accepted, as the "08" of a date needs.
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

// `month` must be 1 to 12, as it indexes the table unchecked; ParsedDate tests it before calling.
int DaysInMonth(int year, int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30,
                                         31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[static_cast<std::size_t>(month - 1)];
}

// The length and both dashes are checked first, so the three substrings lie within the field. A
// day the month does not have is refused: 2023-02-29 gives nothing, 2024-02-29 is a date.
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

// Built by appending: GCC 12's optimised builds warn of the " " + text
// form.
std::string EntryLine(const Entry& entry) {
  std::string line = DateField(entry.date);
  line.append(" ").append(EncodedName(entry.release.name));
  for (const ReleaseFile& file : entry.release.files) {
    line.append(" ").append(EncodedName(file.name));
    line.append(" ").append(std::to_string(file.size));
    line.append(" ").append(HexText(file.crc32));
  }
  return line;
}

// Two blanks in a row give an empty field, which the field readers refuse, so stray blanks are not
// skipped over. The views point into `line` and last only as long as its bytes.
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
  // A date and a name, then three fields per file: 2 fields are a release without files, 5 one
  // with a single file, and 4 are refused.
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
    // The search above stops at the first CR LF, so a lone CR or LF before it is still in the
    // line: "a\nb\r\n" is refused here.
    if (line.find_first_of("\r\n") != std::string_view::npos) {
      return std::nullopt;
    }
    lines.push_back(line);
    bytes.remove_prefix(end + kLineEnd.size());
  }
  return lines;
}

// Used by writer and reader alike. `before` must be every byte ahead of the mark, including the CR
// LF of the line above it.
std::string MarkLine(std::size_t count, std::string_view before) {
  return std::string(kMark) + " " + std::to_string(count) + " " +
         HexText(crc32::Of(before));
}

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar.
std::int64_t DayNumber(const Date& date) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last, where it shifts no other month.
  const std::int64_t year = date.month <= 2 ? date.year - 1 : date.year;
  // Division truncates toward zero, so a negative year is first lowered by 399 to round down: year
  // -1 falls in era -1, not 0.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t month = date.month > 2 ? date.month - 3 : date.month + 9;
  const std::int64_t day_of_year = (153 * month + 2) / 5 + date.day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // For 1970-01-01 the year is 1969, era 4, year of era 369 and day of year 306, so the day of era
  // is 135080; 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

// The limit is exclusive: with 60 days, an entry 59 days old counts and one 60 days old does not.
// An entry dated ahead of today has a negative age and counts.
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
    // The entries need not be in date order, so the search goes through them all instead of
    // stopping at the first match.
    if (!newest || Later(entry.date, *newest)) newest = entry.date;
  }
  return newest;
}

}  // namespace

std::string RecordText(const std::vector<Entry>& entries) {
  std::string text = std::string(kHeading) + std::string(kLineEnd);
  for (const Entry& entry : entries) {
    text += EntryLine(entry);
    text += kLineEnd;
  }
  // MarkLine has finished its CRC over `text` before the mark is appended, so the mark never
  // covers itself.
  text += MarkLine(entries.size(), text);
  text += kLineEnd;
  return text;
}

// An empty vector means a valid record without entries, nothing means a damaged one; callers must
// keep the two apart.
std::optional<std::vector<Entry>> ParseRecord(std::string_view bytes) {
  if (bytes.empty()) return std::vector<Entry>();
  const auto lines = Lines(bytes);
  // At least a heading and a mark are required, which also keeps the `size() - 2` below from
  // wrapping round.
  if (!lines || lines->size() < 2 || lines->front() != kHeading) {
    return std::nullopt;
  }
  const std::size_t count = lines->size() - 2;
  const std::string_view mark = lines->back();
  const std::size_t before = bytes.size() - mark.size() - kLineEnd.size();
  // The mark is rebuilt and compared as text, so another spelling of the same values, such as a
  // count of "01" for 1, is refused too.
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
  // Without files only the name can tell a repeat, and an entry of that name that has files does
  // not count.
  if (release.files.empty()) {
    return NewestWhere(entries, today, days, [&](const Entry& entry) {
      return entry.release.files.empty() &&
             ascii::SameIgnoringCase(entry.release.name, release.name);
    });
  }
  std::optional<Date> newest;
  // The files may be found in different entries, and the release's own name plays no part. If one
  // was last seen on 1 March and another on 5 March, the result is 5 March; a single file not seen
  // makes the release new.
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

}  // namespace toval::release_record
