// The record of the releases a run announced, so that a release that comes
// again (a resent TIC, a second feed, one file as .SDA and as TIC release,
// a TIC kept in the inbound for the file processor) is not announced twice:
// one run's view of the record file, and the facts of a release's files.
// The record's form and the repeat rule are in support/release_record.h.
#pragma once

#include <optional>
#include <vector>

#include "core/run_state.h"
#include "support/release_record.h"
#include "support/short_text.h"

namespace toval::release_history {

// The record's values and rules, which the history's calls take and give.
using release_record::Date;
using release_record::DaysBefore;
using release_record::Entry;
using release_record::kDefaultDays;
using release_record::kFewestDays;
using release_record::kMostDays;
using release_record::ParseRecord;
using release_record::RecordText;
using release_record::Release;
using release_record::ReleaseFile;
using release_record::RepeatIn;

// The date as the console shows it: "DD Mon YY".
Text DateText(const MonthNames& months, const Date& date);

// One run's view of the record at a path. Load, Add, WritePending and
// Commit belong under the lock of the record's directory.
class History {
 public:
  // Reads the record at `path` (DOS form), keeping entries younger than
  // state.settings.history_days. A missing or empty file is an empty
  // history. A damaged one is not trusted: one warning line on the console
  // and one log line, the damaged file renamed beside it (NAME.BAD, or
  // NAME.B01 to NAME.B99 when taken), and the history starts empty (a
  // run that writes nothing sets nothing aside, it only warns). Pending
  // records that killed runs left beside it are removed when the run holds
  // the directory's lock. Raises IoFailure at "History" when the record
  // exists but cannot be read or set aside.
  static History Load(RunState& state, const Text& path);

  // Load as on the day `today`.
  static History LoadOn(RunState& state, const Text& path, const Date& today);

  // The same, from entries already read, for `today`: no file is touched
  // until WritePending.
  History(const Text& path, std::vector<Entry> entries, const Date& today,
          int days);

  // The day of the entry that makes `release` a repeat (see RepeatIn), or
  // nothing; releases added this run count.
  std::optional<Date> RepeatOf(const Release& release) const;

  // Records `release` as announced today.
  void Add(const Release& release);

  // Writes the whole record (entries as old as `days` dropped) under a
  // name of this run beside the record and syncs it; the record itself is
  // not changed yet. Writes nothing when nothing was added or dropped and
  // the record was sound. Raises IoFailure at "History" (the pending file
  // removed) when it cannot be written.
  void WritePending(RunState& state);

  // Puts the pending record in place of the record in one step and syncs
  // its directory; nothing when none is pending. Raises IoFailure at
  // "History" when it cannot (the pending file removed, the record as it
  // was).
  void Commit(RunState& state);

  // Removes a pending record that is not to be committed. Never fails.
  void Abandon();

  // The entries the record would hold if written now, oldest first.
  const std::vector<Entry>& Entries() const;

  // The name of this run's pending record (DOS form).
  Text PendingPath() const;

 private:
  Text path_;
  std::vector<Entry> entries_;
  Date today_;
  int days_ = kDefaultDays;
  bool changed_ = false;
  bool pending_ = false;
};

// Name, size and CRC-32 of the file at `path` (DOS form): the name is the
// path's last component. Opened without following a link and without
// blocking, read only when it is a regular file, in bounded pieces up to
// the size it had when opened. Nothing when it is missing, no regular file
// or cannot be read.
std::optional<ReleaseFile> FileFacts(const Text& path);

}  // namespace toval::release_history
