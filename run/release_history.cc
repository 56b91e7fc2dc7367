#include "run/release_history.h"

#include <string>
#include <utility>
#include <vector>

namespace toval::release_history {

std::string RecordText(const std::vector<Entry>&) { return std::string(); }

std::optional<std::vector<Entry>> ParseRecord(std::string_view) {
  return std::vector<Entry>();
}

int DaysBefore(const Date&, const Date&) { return 0; }

std::optional<Date> RepeatIn(const std::vector<Entry>&, const Release&,
                             const Date&, int) {
  return std::nullopt;
}

Text DateText(const MonthNames&, const Date&) { return Text(); }

History History::Load(RunState& state, const Text& path) {
  return History(path, {}, Date{}, state.settings.history_days);
}

History::History(const Text& path, std::vector<Entry> entries,
                 const Date& today, int days)
    : path_(path), entries_(std::move(entries)), today_(today), days_(days) {}

std::optional<Date> History::RepeatOf(const Release& release) const {
  return RepeatIn(entries_, release, today_, days_);
}

void History::Add(const Release& release) {
  entries_.push_back({today_, release});
  changed_ = true;
}

void History::WritePending(RunState&) {}

void History::Commit(RunState&) {}

void History::Abandon() {}

std::vector<Entry> History::Entries() const { return entries_; }

Text History::PendingPath() const { return Text(); }

std::optional<ReleaseFile> FileFacts(const Text&) { return std::nullopt; }

}  // namespace toval::release_history
