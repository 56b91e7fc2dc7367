// The run-wide records: everything one run shares, in one place, passed by
// reference to the functions that need it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dir_cache.h"
#include "platform/directory_lock.h"
#include "support/short_text.h"

namespace toval {

struct Settings {
  ShortText<80> SysopName;
  ShortText<80> OutputDir;
  ShortText<80> LogFile;
  ShortText<80> AreaLine;
  ShortText<80> Origin;
  ShortText<80> InboundDir;
  ShortText<80> SdnDir;
  ShortText<80> ConfigPath;
  ShortText<80> PacketPath;
  std::int16_t Net = 0;
  std::int16_t Node = 0;
  std::int16_t NextNet = 0;
  std::int16_t NextNode = 0;
  bool PacketMode = false;
  bool HaveArea = false;
  bool HaveOrigin = false;
  ShortText<5> Version;
  // Opt-in for today's networks: the zone of both addresses, the control
  // lines of every announcement, lower-case names of the files made.
  std::int16_t Zone = 0;
  bool HaveZone = false;
  bool Kludges = false;
  bool LowerCase = false;
  // Opt-in: the releases that arrive with a TIC file are announced too.
  bool Tic = false;
};

inline constexpr int kAnnouncementSlots = 251;  // slots 0 to 250

struct AnnouncementText {
  std::array<ShortText<80>, kAnnouncementSlots> Lines;
  std::uint16_t LastLine = 0;
};

inline constexpr int kListingRows = 10;  // rows 1 to 10

struct FileListing {
  std::array<ShortText<75>, kListingRows + 1> Rows;  // Rows[0] unused
  std::uint8_t RowCount = 0;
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
  bool ReportInProgress = false;
  // --check: the configuration is read and checked, and nothing is
  // written, the verified mark included.
  bool CheckOnly = false;

  // The run reads each directory it searches once and keeps its names.
  platform::RunListings listings;

  // What keeps the run's files from being seen or lost half made, beside
  // what the message writers keep of their own: the locks that keep other
  // runs out of the run's directories, and every path whose file or entry
  // the run changed, synced before it ends.
  platform::DirectoryLocks locks;
  std::vector<std::string> written_paths;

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

// Clears the announcement text to zero bytes, LastLine 0.
inline void ClearAnnouncement(AnnouncementText& text) {
  for (auto& line : text.Lines) line.Clear();
  text.LastLine = 0;
}

// Clears the file listing to zero bytes, RowCount 0.
inline void ClearListing(FileListing& listing) {
  for (auto& row : listing.Rows) row.Clear();
  listing.RowCount = 0;
}

}  // namespace toval
