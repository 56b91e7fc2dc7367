// The record of the releases announced, as text: a heading line, one line
// per release ("YYYY-MM-DD RELEASE [NAME SIZE CRC]..."), and a closing
// mark "END count crc" that holds the number of releases and the CRC-32 of
// every byte before it, so that a record cut anywhere, at a line end too,
// or changed, or with anything behind its mark, is found damaged. An empty
// file is an empty record. Names are written with every byte that is no
// printable ASCII, and "%" and "~", as "%XX", and an empty name as "~", so
// no name can break a line or a field. With the rule that tells a release
// announced before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace toval::release_record {

// A local calendar day.
struct Date {
  int year = 1980, month = 1, day = 1;
  friend bool operator==(const Date&, const Date&) = default;
};

// One file of a release as it was there: its name (as the directory
// holds it; compared without regard to case), size and CRC-32.
struct ReleaseFile {
  std::string name;
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;
  friend bool operator==(const ReleaseFile&, const ReleaseFile&) = default;
};

// A release: its name (the .SDA file's name, or the TIC's File; compared
// without regard to case) and those of its files that were there.
struct Release {
  std::string name;
  std::vector<ReleaseFile> files;
  friend bool operator==(const Release&, const Release&) = default;
};

// One line of the record: a release and the day it was announced.
struct Entry {
  Date date;
  Release release;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// The days an entry is kept unless HISTORYDAYS says otherwise, and the
// values HISTORYDAYS may take.
inline constexpr int kDefaultDays = 60;
inline constexpr int kFewestDays = 1;
inline constexpr int kMostDays = 3650;

// The record's bytes for `entries`, in their order, with its heading and
// closing mark.
std::string RecordText(const std::vector<Entry>& entries);

// The entries of a record's bytes; empty bytes give none. Nothing when the
// bytes are not a whole record as RecordText writes them.
std::optional<std::vector<Entry>> ParseRecord(std::string_view bytes);

// How many days `date` lies before `today` (negative for a day ahead).
int DaysBefore(const Date& date, const Date& today);

// The date of the entry of `entries` younger than `days` on `today` that
// makes `release` a repeat, or nothing. With files: every file is in such
// an entry (name without regard to case, size and CRC-32 equal), and the
// date is the newest that one of its files needed. Without files: such an
// entry without files has the release's name (case ignored); the newest.
std::optional<Date> RepeatIn(const std::vector<Entry>& entries,
                             const Release& release, const Date& today,
                             int days);

}  // namespace toval::release_record
