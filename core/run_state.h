// The run-wide records: everything one run shares, in one place, passed by
// reference to the functions that need it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_cache.h"
#include "platform/dir_lock.h"
#include "platform/file.h"
#include "support/short_text.h"

namespace toval {

// Where a run's announcements go: stored N.MSG messages or one packet.
enum class OutputMode { kStored, kPacket };

// A ROUTE line: releases whose file echo matches `mask` are announced in
// the area `tag` (kept whole, checked against the 35 characters an area tag
// may have), in stored mode in the directory `dir`.
struct Route {
  ShortText<80> mask;
  Text tag;
  ShortText<80> dir;
  bool extra_words = false;  // more words than these three
};

struct Settings {
  ShortText<80> sysop_name;
  ShortText<80> output_dir;
  ShortText<80> log_file;
  ShortText<80> area_line;
  ShortText<80> origin;
  ShortText<80> inbound_dir;
  ShortText<80> sdn_dir;
  ShortText<80> config_path;
  // The configuration file's stamp held the verified mark when it was read.
  bool config_verified = false;
  ShortText<80> packet_path;
  std::int16_t net = 0;
  std::int16_t node = 0;
  std::int16_t next_net = 0;
  std::int16_t next_node = 0;
  OutputMode output_mode = OutputMode::kStored;
  bool have_area = false;
  bool have_origin = false;
  ShortText<5> version;
  // Opt-in for today's networks: the zone of both addresses, the control
  // lines of every announcement, lower-case names of the files made.
  std::int16_t zone = 0;
  bool have_zone = false;
  bool kludges = false;
  bool lower_case = false;
  // Opt-in: the releases that arrive with a TIC file are announced too,
  // those from the links (TICLINK "address password") for the areas
  // (TICAREA masks; none: every area) the file processor takes.
  bool tic = false;
  std::vector<ShortText<80>> tic_links;
  std::vector<ShortText<80>> tic_areas;
  // Opt-in: the record of the releases announced, and how many days an
  // entry is kept in it.
  ShortText<80> history_file;
  std::int16_t history_days = 60;
  // Opt-in: each announced description file is moved into this directory
  // (on the inbound's file system) before the run ends; with KEEPTIC the
  // .TIC files stay in the inbound for the file processor.
  ShortText<80> done_dir;
  bool keep_tic = false;
  // Opt-in shaping of the announcements: the header's To and From (empty:
  // "All" and the SYSOP), a subject template (empty: the description's
  // subject), where releases of which file echoes go (ROUTE, first match
  // wins) or do not go at all (EXCLUDE), one message per area per run
  // (DIGEST) of at most max_msg_size bytes of text a part, and how many
  // hours a release whose files are not all there waits for them (HOLD;
  // 0: it does not wait).
  ShortText<80> to_name;
  ShortText<80> from_name;
  ShortText<80> subject_template;
  bool have_to_name = false;
  bool have_from_name = false;
  bool have_subject = false;
  std::vector<Route> routes;
  std::vector<ShortText<80>> excludes;
  bool digest = false;
  std::int16_t max_msg_size = 15000;
  bool have_max_msg_size = false;
  std::int16_t hold_hours = 0;
  bool have_hold = false;
};

// True when the run itself keeps what it announced from being announced
// again: it then holds off the stop signals while it publishes and moves.
inline bool RecordsAnnounced(const Settings& settings) {
  return !settings.done_dir.empty() || !settings.history_file.empty();
}

inline constexpr int kAnnouncementSlots = 251;  // slots 0 to 250

// The slots of an announcement's text, 0 to kAnnouncementSlots - 1. A slot
// not written since the last Clear reads empty. Only the slots written take
// room: all of them together are 20 KiB, which a run would otherwise touch
// page by page to make before its first announcement, and clear again for
// each release.
class AnnouncementLines {
 public:
  AnnouncementLines() = default;
  AnnouncementLines(const AnnouncementLines& other) { *this = other; }
  AnnouncementLines& operator=(const AnnouncementLines& other) {
    if (this != &other) {
      Reserve();
      slots_.assign(other.slots_.begin(), other.slots_.end());
    }
    return *this;
  }
  AnnouncementLines(AnnouncementLines&&) = default;
  AnnouncementLines& operator=(AnnouncementLines&&) = default;

  // The slot, made empty first when it was not written. A reference stays
  // good while later slots are made.
  ShortText<80>& operator[](std::size_t slot) {
    if (slot >= slots_.size()) {
      Reserve();
      slots_.resize(slot + 1);
    }
    return slots_[slot];
  }
  const ShortText<80>& operator[](std::size_t slot) const {
    static const ShortText<80> kEmpty;
    return slot < slots_.size() ? slots_[slot] : kEmpty;
  }
  // Every slot empty again.
  void Clear() { slots_.clear(); }

 private:
  // Room for every slot at once, so that no slot moves; the pages of the
  // room not written are never touched.
  void Reserve() { slots_.reserve(kAnnouncementSlots); }

  std::vector<ShortText<80>> slots_;
};

struct AnnouncementText {
  AnnouncementLines lines;
  std::uint16_t last_line = 0;
  // The text is UTF-8 (a TIC's that holds a character of more bytes), not
  // code page 437; the message's character set line says so.
  bool utf8 = false;
};

inline constexpr int kListingRows = 10;  // rows 1 to 10

// The file echo of a release described by an .SDA file, for the masks and
// the subject.
inline constexpr std::string_view kSdaFileEcho = "SDN";

struct FileListing {
  std::array<ShortText<75>, kListingRows + 1> rows;  // rows[0] unused
  std::uint8_t row_count = 0;
  // A name too long for the rows' name field (a TIC's long file name):
  // the line of its own above the first row; empty for none.
  Text long_name;
  // What the header fields, the routes and a digest know of the release:
  // its file echo (a TIC's area; kSdaFileEcho for an .SDA release), the
  // name of its first listed file (empty: none has come), and the sum of
  // the sizes of its listed files.
  std::string file_echo;
  std::string first_file;
  std::int64_t bytes = 0;
  // The .SDA or .TIC file's name as the inbound holds it: the subject's
  // file when no release file has come.
  std::string description_file;
};

// Month names for months 1 to 12; entry 0 unused.
using MonthNames = std::array<ShortText<3>, 13>;

// An inbound file that one of the run's messages announces: the .SDA file
// or the .TIC file, by the name the inbound holds.
struct AnnouncedFile {
  std::string entry_name;
  bool tic = false;
  // Not announced: the history holds it already, or EXCLUDE names its file
  // echo. It is handled all the same, moved with DONE.
  bool repeat = false;
  bool moved = false;  // into the DONE directory, or left there by KEEPTIC
};

struct RunState;

// Appends a line to the activity log. The log lives above the subsystems
// that write to it, so the driver hands its writer down in the run state.
using LogWriter = void (*)(RunState& state, const Text& text);
// Makes the activity log ready for lines (see MakeLogReady).
using LogOpener = void (*)(RunState& state);

struct RunState {
  // The process's command line, program name excluded.
  std::vector<std::string> arguments;

  // The activity log's writer (activity_log::LogLine once the run has
  // started); a state never started, a unit test's, logs nothing.
  LogWriter log_writer = nullptr;
  // Opens the log, creating it, before the run writes what it will log
  // (activity_log::OpenLogForLines); null in a state never started.
  LogOpener log_opener = nullptr;
  bool log_ready = false;

  Settings settings;
  AnnouncementText announcement;
  FileListing listing;
  MonthNames month_names;

  // Takes, in place of the console and the log, the console line of each
  // inbound file the run does not announce or holds back (see
  // announce::ReportRefusal): a preview shows them at its end. Unset,
  // each line goes to the console and its log line to the log.
  std::function<void(const std::string& console_line)> refusal_sink;

  // Set when a fatal report begins; never cleared.
  bool report_in_progress = false;
  // --check: the configuration is read and checked, and nothing is
  // written, the verified mark included.
  bool check_only = false;
  // --preview: the run reads the configuration and the inbound and shows
  // what it would write, and writes nothing (see WritesNothing).
  bool preview = false;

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

  // What each message the run wrote announces, in the order written (see
  // WrittenMessage in fidonet/writer_state.h).
  std::vector<AnnouncedFile> announced;

  // Called right before messages take their names, and right after (with
  // whether that ended early): the driver keeps the history's record in
  // step with what was published. Unset, nothing is done.
  std::function<void()> before_publishing;
  std::function<void(bool ended_early)> after_publishing;
};

// True for a run that must leave every file as it found it, its time
// stamps and the log included: --check and --preview.
inline bool WritesNothing(const RunState& state) {
  return state.check_only || state.preview;
}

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

// Before the run writes a file whose log line follows once the file has
// its name: opens the log once a run, creating it, so that a log that can
// be neither created nor appended to ends the run before anything is
// written, as a log line would have. Raises FatalEnd as the log does.
inline void MakeLogReady(RunState& state) {
  if (state.log_opener == nullptr || state.log_ready) return;
  state.log_opener(state);
  state.log_ready = true;
}

// Clears the announcement text to zero bytes, last_line 0.
inline void ClearAnnouncement(AnnouncementText& text) {
  text.lines.Clear();
  text.last_line = 0;
  text.utf8 = false;
}

// Clears the file listing to zero bytes, row_count 0.
inline void ClearListing(FileListing& listing) {
  for (auto& row : listing.rows) row.Clear();
  listing.row_count = 0;
  listing.long_name.Clear();
  listing.file_echo.clear();
  listing.first_file.clear();
  listing.bytes = 0;
  listing.description_file.clear();
}

}  // namespace toval
