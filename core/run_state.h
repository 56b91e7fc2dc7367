// The run-wide records: everything one run shares, in one place, passed by
// reference to the functions that need it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fidonet/unseen_file.h"
#include "platform/dir_cache.h"
#include "platform/directory_lock.h"
#include "platform/file.h"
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

struct StoredMessageHeader {
  ShortText<35> fromUserName;
  ShortText<35> toUserName;
  ShortText<71> subject;
  ShortText<19> dateTime;
  std::int16_t timesRead = 0;
  std::int16_t destNode = 0;
  std::int16_t origNode = 0;
  std::int16_t cost = 0;
  std::int16_t origNet = 0;
  std::int16_t destNet = 0;
  std::int16_t replyTo = 0;
  std::int16_t attribute = 0;
  std::int16_t nextReply = 0;
  ShortText<20> area;
};

struct PacketHeader {
  std::int16_t origNode = 0;
  std::int16_t destNode = 0;
  std::int16_t year = 0;
  std::int16_t month = 0;
  std::int16_t day = 0;
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t second = 0;
  std::int16_t baud = 0;
  std::int16_t origNet = 0;
  std::int16_t destNet = 0;
  std::int16_t origZone = 0;  // 0 unless a zone is configured
  std::int16_t destZone = 0;
};

struct PackedMessageHeader {
  std::int16_t origNode = 0;
  std::int16_t destNode = 0;
  std::int16_t origNet = 0;
  std::int16_t destNet = 0;
  std::int16_t attribute = 0;
  std::int16_t cost = 0;
  ShortText<19> dateTime;
  ShortText<35> toUserName;
  ShortText<35> fromUserName;
  ShortText<71> subject;
  ShortText<20> area;
};

inline constexpr std::size_t kBufferSize = 4096;

// A file written through the run's one 4096-byte output buffer.
struct OutputFile {
  platform::File file;
  std::array<char, kBufferSize> buffer{};
  std::size_t used = 0;
  // Bytes of the file known to end on a whole message: what a failure cuts
  // the file back to.
  std::int64_t committed = 0;
  std::int64_t written = 0;  // bytes handed to the file so far
  // `committed` as it stood when the file last took the whole buffer: the
  // end of a whole message known to be in the file.
  std::int64_t flushed_committed = 0;
};

// The serials of the run's message IDs. The state file has set aside the
// serials up to `last_reserved` for this run; `next` is the next to give.
struct MessageSerials {
  bool reserved = false;  // false until the run's first message ID
  std::uint32_t next = 0;
  std::uint32_t last_reserved = 0;
  std::uint32_t block = 0;  // the size of the last block set aside
};

// A whole stored message waiting for the sync that lets it take its name.
struct PendingMessage {
  fidonet::UnseenFile unseen;
  Text path;  // the N.MSG it was announced as
  ShortText<12> entry_name;  // the .SDA file it announces
};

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

  StoredMessageHeader stored_header;
  PacketHeader packet_header;
  PackedMessageHeader packed_header;

  // The output buffer; in packet mode it holds the run's open packet.
  OutputFile output;

  // Run driver state.
  ShortText<80> SdaPath;
  ShortText<65> PatternSource;
  bool AnyProcessed = false;

  // Set when a fatal report begins; never cleared.
  bool ReportInProgress = false;
  // --check: the configuration is read and checked, and nothing is
  // written, the verified mark included.
  bool CheckOnly = false;

  // The run reads each directory it searches once and keeps its names.
  platform::RunListings listings;
  // The number of the last stored message this run made; 0 before the
  // first, when the output directory is searched for the highest.
  std::int16_t LastMessageNumber = 0;

  MessageSerials serials;

  // What keeps an announcement from being seen or lost half made: the locks
  // that keep other runs out of the run's directories, the stored messages
  // that wait for their names, the packet until it has its name, and every
  // path whose file or entry the run changed, synced before it ends.
  platform::DirectoryLocks locks;
  std::vector<PendingMessage> pending_messages;
  Text packet_temporary;  // see fidonet::UnseenFile
  bool stale_temporaries_removed = false;
  std::vector<std::string> written_paths;

  // The message of the run's first fatal report, for the log's last line.
  std::string end_message;
};

// Notes that the run changed the file or entry `path` (DOS form).
inline void NoteWritten(RunState& state, const std::string& path) {
  for (const std::string& known : state.written_paths) {
    if (known == path) return;
  }
  state.written_paths.push_back(path);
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
