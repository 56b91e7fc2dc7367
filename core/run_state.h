// The run-wide records: everything one run shares, in one place, passed by
// reference to the functions that need it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dir_cache.h"
#include "platform/directory_lock.h"
#include "platform/file.h"
#include "support/short_text.h"

namespace toval {

struct Settings {
  ShortText<80> sysop_name;
  ShortText<80> output_dir;
  ShortText<80> log_file;
  ShortText<80> area_line;
  ShortText<80> origin;
  ShortText<80> inbound_dir;
  ShortText<80> sdn_dir;
  ShortText<80> config_path;
  ShortText<80> packet_path;
  std::int16_t net = 0;
  std::int16_t node = 0;
  std::int16_t next_net = 0;
  std::int16_t next_node = 0;
  bool packet_mode = false;
  bool have_area = false;
  bool have_origin = false;
  ShortText<5> version;
  // Opt-in for today's networks: the zone of both addresses, the control
  // lines of every announcement, lower-case names of the files made.
  std::int16_t zone = 0;
  bool have_zone = false;
  bool kludges = false;
  bool lower_case = false;
  // Opt-in: the releases that arrive with a TIC file are announced too.
  bool tic = false;
};

inline constexpr int kAnnouncementSlots = 251;  // slots 0 to 250

struct AnnouncementText {
  std::array<ShortText<80>, kAnnouncementSlots> lines;
  std::uint16_t last_line = 0;
};

inline constexpr int kListingRows = 10;  // rows 1 to 10

struct FileListing {
  std::array<ShortText<75>, kListingRows + 1> rows;  // rows[0] unused
  std::uint8_t row_count = 0;
};

// Month names for months 1 to 12; entry 0 unused.
using MonthNames = std::array<ShortText<3>, 13>;

struct RunState;

// Appends a line to the activity log. The log lives above the subsystems
// that write to it, so the driver hands its writer down in the run state.
using LogWriter = void (*)(RunState& state, const Text& text);

struct RunState {
  // The process's command line, program name excluded.
  std::vector<std::string> arguments;

  // The activity log's writer (activity_log::LogLine once the run has
  // started); a state never started, a unit test's, logs nothing.
  LogWriter log_writer = nullptr;

  Settings settings;
  AnnouncementText announcement;
  FileListing listing;
  MonthNames month_names;

  // Set when a fatal report begins; never cleared.
  bool report_in_progress = false;
  // --check: the configuration is read and checked, and nothing is
  // written, the verified mark included.
  bool check_only = false;

  // The run reads each directory it searches once and keeps its names.
  platform::RunListings listings;

  // What keeps the run's files from being seen or lost half made, beside
  // what the message writers keep of their own: the locks that keep other
  // runs out of the run's directories, and every path whose file or entry
  // the run changed, synced before it ends.
  platform::DirectoryLocks locks;
  std::vector<std::string> written_paths;
  // The files whose names stood before the run and that it appended to (the
  // log): their data is synced, their directories' entries did not change.
  std::vector<std::string> appended_paths;

  // The activity log, kept open from one line to the next while its name
  // names it (run/activity_log.cc).
  platform::File log;
  // The log's size after the run's last line, to tell whether another
  // program wrote to it since.
  std::int64_t log_end = 0;

  // How many times the run created the activity log: a log named like a
  // stored message counts when the next number is chosen.
  int log_creations = 0;

  // The message of the run's first fatal report, for the log's last line.
  std::string end_message;
};

// Notes in `written_paths` that the run changed the file or entry `path`
// (DOS form).
inline void NoteWritten(std::vector<std::string>& written_paths,
                        const std::string& path) {
  for (const std::string& known : written_paths) {
    if (known == path) return;
  }
  written_paths.push_back(path);
}

// Appends `text` to the activity log through the writer the driver handed
// down.
inline void Log(RunState& state, const Text& text) {
  if (state.log_writer != nullptr) state.log_writer(state, text);
}

// Clears the announcement text to zero bytes, last_line 0.
inline void ClearAnnouncement(AnnouncementText& text) {
  for (auto& line : text.lines) line.Clear();
  text.last_line = 0;
}

// Clears the file listing to zero bytes, row_count 0.
inline void ClearListing(FileListing& listing) {
  for (auto& row : listing.rows) row.Clear();
  listing.row_count = 0;
}

}  // namespace toval
