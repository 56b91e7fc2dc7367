// The history's part in a run: asking before each release whether it was
// announced before, and keeping the record in step with what the run
// published: the entries of the messages about to take their names are
// written (under a name of this run) before, and put in place right
// after, so that a run killed in between may repeat a release, never lose
// one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "fidonet/writer_state.h"
#include "platform/dir_cache.h"
#include "run/release_history.h"

namespace toval::release_recorder {

class Recorder {
 public:
  Recorder() = default;
  // The state's hooks point at this recorder.
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Loads the record when HISTORY is set (the run holds the lock of its
  // directory) and hooks the recorder into `state`'s publishing (a
  // preview's recorder only answers the repeat question); `writer` must
  // outlive the run. IoFailure at "History" when it cannot be read.
  void Start(RunState& state, const fidonet::WriterState& writer);

  // True when the run keeps a history.
  bool active() const { return view_.has_value(); }

  // True, after the console and log lines "Not announced" for the inbound
  // file `entry_name`, when the history holds `release` already.
  bool IsRepeat(RunState& state, const std::string& entry_name,
                const release_history::Release& release);

  // Notes `release` as what the run's last announced file announces.
  void Note(const RunState& state, release_history::Release release);

 private:
  void BeforePublishing(RunState& state);
  void AfterPublishing(RunState& state);

  // What the record holds on disk, what this run has announced besides
  // (for the repeat question), and the record written before publishing.
  std::optional<release_history::History> committed_;
  std::optional<release_history::History> view_;
  std::optional<release_history::History> pending_;
  // The release of each of the state's announced files (by index), and
  // whether the record on disk holds it.
  std::vector<std::optional<release_history::Release>> releases_;
  std::vector<bool> recorded_;
  // The announced files whose releases the pending record adds.
  std::vector<std::size_t> pending_releases_;
  const fidonet::WriterState* writer_ = nullptr;
};

// The release of the .SDA file `entry_name`: its name and the facts of
// the files its listing shows.
release_history::Release SdaRelease(const Settings& settings,
                                    const platform::RunListings& listings,
                                    const std::string& entry_name,
                                    const ShortText<65>& pattern_source);

// The release of the TIC file at `tic_path` that was found fit to
// announce: the TIC's File, with its facts when the file is there.
release_history::Release TicRelease(const Settings& settings,
                                    const platform::RunListings& listings,
                                    const Text& tic_path);

}  // namespace toval::release_recorder
