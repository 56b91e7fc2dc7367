#include "run/release_recorder.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "announce/file_listing.h"
#include "announce/not_announced.h"
#include "announce/tic_file.h"
#include "announce/tic_release.h"
#include "core/dos_path.h"
#include "core/run_end.h"
#include "platform/dir_search.h"
#include "platform/storage_sync.h"
#include "run/release_route.h"
#include "support/text.h"

namespace toval::release_recorder {

using release_history::History;
using release_history::Release;

namespace {

constexpr char kPlace[] = "History";

}  // namespace

void Recorder::Start(RunState& state, const fidonet::WriterState& writer) {
  if (state.settings.history_file.empty()) return;
  writer_ = &writer;
  committed_ = History::Load(state, state.settings.history_file);
  view_ = committed_;
  // A preview only asks: it publishes nothing, so nothing is recorded.
  if (state.preview) return;
  state.before_publishing = [this, &state] { BeforePublishing(state); };
  state.after_publishing = [this, &state](bool) { AfterPublishing(state); };
}

bool Recorder::IsRepeat(RunState& state, const std::string& entry_name,
                        const Release& release) {
  if (!view_) return false;
  const auto date = view_->RepeatOf(release);
  if (!date) return false;
  const Text when =
      "announced on " + release_history::DateText(state.month_names, *date);
  const Text path =
      dos_path::Join(state.settings.inbound_dir.view(), entry_name);
  announce::ReportRefusal(
      state,
      "        Not announced: " +
          text::JustifyLeft(Text(entry_name), 14, ' ').str() + " (" +
          when.str() + ")",
      "TOVAL - Not announcing " + path + "  (" + when + ")");
  return true;
}

void Recorder::Note(const RunState& state, Release release) {
  if (!view_ || state.announced.empty()) return;
  const std::size_t index = state.announced.size() - 1;
  if (releases_.size() <= index) {
    releases_.resize(index + 1);
    recorded_.resize(index + 1, false);
  }
  view_->Add(release);
  releases_[index] = std::move(release);
}

// The record as it stands on disk, with the releases of every message
// written and not yet recorded: the ones about to take their names.
void Recorder::BeforePublishing(RunState& state) {
  pending_ = committed_;
  pending_releases_.clear();
  for (const fidonet::WrittenMessage& message : writer_->messages) {
    if (message.published) continue;
    for (const std::size_t i : message.announced) {
      if (i >= releases_.size() || recorded_[i] || !releases_[i]) continue;
      pending_->Add(*releases_[i]);
      pending_releases_.push_back(i);
    }
  }
  pending_->WritePending(state);
}

// Puts the pending record in place when it holds exactly the releases
// just published; when fewer were published (a name failed), the record
// of those alone is written and put in place instead.
void Recorder::AfterPublishing(RunState& state) {
  if (!pending_) return;
  std::vector<std::size_t> published;
  for (const fidonet::WrittenMessage& message : writer_->messages) {
    if (!message.published) continue;
    for (const std::size_t i : message.announced) {
      if (i < releases_.size() && !recorded_[i] && releases_[i]) {
        published.push_back(i);
      }
    }
  }
  if (published != pending_releases_) {
    pending_->Abandon();
    pending_ = committed_;
    for (const std::size_t i : published) pending_->Add(*releases_[i]);
    pending_->WritePending(state);
  }
  // The messages' names are made durable first: the record, perhaps on
  // another file system, must never hold a release whose name a power
  // loss could still take.
  if (!published.empty()) {
    std::vector<std::string> dirs = {state.settings.output_dir.str()};
    for (std::string& dir : release_route::RouteDirectories(state.settings)) {
      dirs.push_back(std::move(dir));
    }
    CheckIo(platform::SyncStorage(dirs, {}), kPlace);
  }
  pending_->Commit(state);
  for (const std::size_t i : published) recorded_[i] = true;
  committed_ = std::move(pending_);
  pending_.reset();
}

Release SdaRelease(const Settings& settings,
                   const platform::RunListings& listings,
                   const std::string& entry_name,
                   const ShortText<65>& pattern_source) {
  Release release;
  release.name = entry_name;
  for (const Text& path :
       announce::ListedPaths(settings, listings, pattern_source)) {
    if (auto facts = release_history::FileFacts(path)) {
      release.files.push_back(std::move(*facts));
    }
  }
  return release;
}

Release TicRelease(const Settings& settings,
                   const platform::RunListings& listings,
                   const Text& tic_path) {
  Release release;
  auto tic = std::make_unique<announce::TicFile>();
  if (announce::ReadTicFile(tic_path.view(), *tic) != 0) return release;
  release.name = tic->file;
  platform::DirEntry entry;
  std::string path;
  if (announce::FindReleaseFile(settings, listings, tic->file, tic->long_name,
                                entry, path)) {
    if (auto facts = release_history::FileFacts(Text(path))) {
      release.files.push_back(std::move(*facts));
    }
  }
  return release;
}

}  // namespace toval::release_recorder
