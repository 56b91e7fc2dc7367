#include "run/driver.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "announce/file_listing.h"
#include "announce/not_announced.h"
#include "announce/sda_reader.h"
#include "announce/tic_reader.h"
#include "config/config_check.h"
#include "config/config_reader.h"
#include "config/config_review.h"
#include "core/console.h"
#include "core/dos_path.h"
#include "core/run_end.h"
#include "core/version.h"
#include "fidonet/digest_output.h"
#include "fidonet/fido_date.h"
#include "fidonet/message.h"
#include "fidonet/output.h"
#include "fidonet/packet_name.h"
#include "fidonet/packet_output.h"
#include "fidonet/preview_output.h"
#include "fidonet/routed_stored_output.h"
#include "fidonet/stored_output.h"
#include "platform/dir_cache.h"
#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "platform/utc_clock.h"
#include "run/activity_log.h"
#include "run/done_move.h"
#include "run/fatal_report.h"
#include "run/release_history.h"
#include "run/release_hold.h"
#include "run/release_recorder.h"
#include "run/release_route.h"
#include "run/run_lock.h"
#include "run/run_storage.h"
#include "run/usage.h"
#include "support/text.h"

namespace toval::driver {
namespace {

constexpr char kBanner[] =
    " - SDN Announcement Generator - Freeware by the TOVAL team, "
    "Rev. 07/06/89";
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The pattern of the release's SDN file: the name raised, its last
// character made "N" (NAME.SDA gives NAME.SDN).
ShortText<65> PatternSourceOf(const std::string& entry_name) {
  ShortText<65> source = text::UpperText(Text(entry_name));
  source.Set(source.size(), 'N');
  return source;
}

// The message of the announcement that the listing and the text hold,
// dated now. The offset from UTC is asked for only by a message that
// writes it.
fidonet::Message ComposeAnnouncement(const RunState& state) {
  const int offset = state.settings.kludges ? platform::UtcOffsetMinutes() : 0;
  return fidonet::ComposeMessage(
      state.settings, state.listing, state.announcement,
      fidonet::FidoDateText(state.month_names), offset);
}

// Writes the announcement of the inbound file `entry_name` at `path` that
// the listing and the text hold, through the run's one output, then clears
// the text.
void WriteAnnouncement(RunState& state, fidonet::Output& output,
                       const std::string& entry_name,
                       const ShortText<80>& path) {
  state.listing.description_file = entry_name;
  fidonet::Message message = ComposeAnnouncement(state);
  message.route =
      release_route::ChooseArea(state.settings, state.listing.file_echo).route;
  const fidonet::MessageSource source{Text(entry_name), path};
  output.Add(message, {&source, 1});
  ClearAnnouncement(state.announcement);
}

// Notes that the message about to be written announces the inbound file
// `entry_name` (a repeat or an excluded release: that it is handled
// without one) and, with a history, which release it is.
void NoteAnnounced(RunState& state, release_recorder::Recorder& recorder,
                   const std::string& entry_name, bool tic, bool repeat,
                   release_history::Release release) {
  AnnouncedFile file;
  file.entry_name = entry_name;
  file.tic = tic;
  file.repeat = repeat;
  state.announced.push_back(file);
  if (!repeat) recorder.Note(state, std::move(release));
}

// A release of a file echo that EXCLUDE names is handled without a
// message: said so, moved with DONE, and not recorded in HISTORY, which
// holds only what was announced. Decided before the history is asked, so
// that an excluded release is never announced nor its files read for the
// record. Gives true when the release at `path` is excluded.
bool HandleExcluded(RunState& state, release_recorder::Recorder& recorder,
                    const std::string& entry_name, const ShortText<80>& path,
                    bool tic) {
  if (!release_route::ChooseArea(state.settings, state.listing.file_echo)
           .excluded) {
    return false;
  }
  ClearListing(state.listing);
  ClearAnnouncement(state.announcement);
  announce::ReportNotAnnounced(state, path, Text(entry_name), "excluded");
  NoteAnnounced(state, recorder, entry_name, tic, true, {});
  return true;
}

// True, after the lines that say so, when the release the state's listing
// holds waits for its late files (HOLD): its table would show no file and
// its description file `file` (the .SDA or .TIC file `entry_name`, shown
// as `path`) is not older than the hours given. Nothing of it is written,
// moved or recorded: a later run announces it.
bool WaitsForLateFiles(RunState& state, const Text& file,
                       const ShortText<80>& path,
                       const std::string& entry_name) {
  const Settings& settings = state.settings;
  if (!settings.have_hold || state.listing.row_count > 0) return false;
  const std::optional<std::int64_t> stamp =
      release_hold::DescriptionStamp(file);
  if (!stamp ||
      !release_hold::HeldForLateFiles(settings.hold_hours, true, *stamp,
                                      platform::UnixSeconds())) {
    return false;
  }
  announce::ReportRefusal(state, "        Waiting for files: " + entry_name,
                          "TOVAL - Waiting for files: " + path);
  ClearListing(state.listing);
  ClearAnnouncement(state.announcement);
  return true;
}

// Announces the .SDA file `entry_name` unless it is not a regular file,
// is excluded, waits for its files or the history holds its release; gives
// true when it did.
bool AnnounceEntry(RunState& state, fidonet::Output& output,
                   release_recorder::Recorder& recorder,
                   const std::string& entry_name) {
  ClearListing(state.listing);
  // The file is opened by its whole path; the lines that show it cut it.
  const Text sda_file =
      dos_path::Join(state.settings.inbound_dir.view(), entry_name);
  const ShortText<80> sda_path = sda_file;
  const ShortText<65> pattern_source = PatternSourceOf(entry_name);
  announce::BuildFileListing(state.settings, state.listings, pattern_source,
                             state.listing);
  // A link or a FIFO is left alone: not read, not moved, not recorded.
  if (!announce::ReadAnnouncement(state.settings, state.announcement,
                                  sda_file)) {
    ClearAnnouncement(state.announcement);
    announce::ReportNotAnnounced(state, sda_path, Text(entry_name),
                                 "not a regular file");
    return false;
  }
  if (HandleExcluded(state, recorder, entry_name, sda_path, false)) {
    return false;
  }
  if (WaitsForLateFiles(state, sda_file, sda_path, entry_name)) return false;
  release_history::Release release;
  if (recorder.active()) {
    release = release_recorder::SdaRelease(state.settings, state.listings,
                                           entry_name, pattern_source);
    if (recorder.IsRepeat(state, entry_name, release)) {
      ClearListing(state.listing);
      ClearAnnouncement(state.announcement);
      NoteAnnounced(state, recorder, entry_name, false, true, {});
      return false;
    }
  }
  NoteAnnounced(state, recorder, entry_name, false, false, std::move(release));
  WriteAnnouncement(state, output, entry_name, sda_path);
  return true;
}

// Announces the TIC file `entry_name`; gives false when it is not to be
// announced or waits for its file, which it has said, having written
// nothing.
bool AnnounceTic(RunState& state, fidonet::Output& output,
                 release_recorder::Recorder& recorder,
                 const std::string& entry_name) {
  ClearListing(state.listing);
  const Text tic_file =
      dos_path::Join(state.settings.inbound_dir.view(), entry_name);
  const ShortText<80> tic_path = tic_file;
  if (!announce::ReadTicAnnouncement(state, tic_file, Text(entry_name))) {
    return false;
  }
  if (HandleExcluded(state, recorder, entry_name, tic_path, true)) return false;
  if (WaitsForLateFiles(state, tic_file, tic_path, entry_name)) return false;
  release_history::Release release;
  if (recorder.active()) {
    release =
        release_recorder::TicRelease(state.settings, state.listings, tic_file);
    if (recorder.IsRepeat(state, entry_name, release)) {
      ClearListing(state.listing);
      ClearAnnouncement(state.announcement);
      NoteAnnounced(state, recorder, entry_name, true, true, {});
      return false;
    }
  }
  NoteAnnounced(state, recorder, entry_name, true, false, std::move(release));
  WriteAnnouncement(state, output, entry_name, tic_path);
  return true;
}

using AnnounceOne = bool (*)(RunState&, fidonet::Output&,
                             release_recorder::Recorder&, const std::string&);

// The name as the log and the console may show it: a name from the
// network may hold any byte, and a line end or a control byte in it would
// break the line it stands in.
Text ShownName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return Text(shown);
}

// Says of each *.EXTENSION entry of the inbound that no search can find,
// for its name, that it is not announced: a release skipped without a word
// would wait for ever.
void ReportUnsearchable(RunState& state, const Text& pattern) {
  state.listings.ForEachUnsearchableName(
      pattern.view(), [&](std::string_view name) {
        const Text shown = ShownName(name);
        constexpr char kReason[] = "not an 8.3 name";
        // Padded as the other refusals, but never cut: a long name is
        // what the sysop must see whole.
        std::string line = "        Not announced: " + shown.str();
        line.append(shown.size() < 14 ? 14 - shown.size() : 0, ' ');
        announce::ReportRefusal(state, line + " (" + kReason + ")",
                                "TOVAL - Not announcing " +
                                    state.settings.inbound_dir + "\\" + shown +
                                    "  (" + kReason + ")");
      });
}

// Announces each ordinary file *.EXTENSION of the inbound directory, in the
// order of the search.
void ScanInbound(RunState& state, fidonet::Output& output,
                 release_recorder::Recorder& recorder, const char* extension,
                 AnnounceOne announce_one) {
  const Text pattern = state.settings.inbound_dir + "\\*." + extension;
  // A search cuts a longer path, and the cut one would find nothing.
  if (pattern.size() > platform::kMaxSearchPath) {
    throw IoFailure{platform::kPathNotFound, "ScanInbound"};
  }
  platform::DirSearch search;
  platform::DirEntry entry;
  // The inbound is read once a run: the releases' files are looked up in
  // the same listing.
  bool found = state.listings.FindFirst(pattern.view(), platform::kAttrArchive,
                                        search, entry);
  // An inbound that cannot be read is not an empty one.
  CheckIo(search.error, "ScanInbound");
  // The SDN directory is asked only for the releases' .SDN files; told so
  // once there is a release, as a run without one never looks there.
  if (found && !state.settings.tic) {
    state.listings.ListOnlyEndings((state.settings.sdn_dir + "\\*.SDN").view(),
                                   {".SDN"});
  }
  while (found) {
    announce_one(state, output, recorder, entry.name);
    found = platform::FindNext(search, entry);
  }
  ReportUnsearchable(state, pattern);
}

std::unique_ptr<fidonet::Output> MakeWriterOutput(RunState& state,
                                                  fidonet::WriterState& writer);

// The run's one output. A new output is its class and a line here; with
// DIGEST the releases go through the digest into it.
std::unique_ptr<fidonet::Output> MakeOutput(RunState& state,
                                            fidonet::WriterState& writer) {
  std::unique_ptr<fidonet::Output> output = MakeWriterOutput(state, writer);
  if (!state.settings.digest) return output;
  return std::make_unique<fidonet::DigestOutput>(state, std::move(output));
}

std::unique_ptr<fidonet::Output> MakeWriterOutput(
    RunState& state, fidonet::WriterState& writer) {
  // The preview shows what the writer would write, digests included.
  if (state.preview) {
    return std::make_unique<fidonet::PreviewOutput>(state, writer);
  }
  switch (state.settings.output_mode) {
    case OutputMode::kPacket:
      return std::make_unique<fidonet::PacketOutput>(state, writer);
    case OutputMode::kStored:
      break;
  }
  // Each route's messages go into its own directory.
  if (!state.settings.routes.empty()) {
    return std::make_unique<fidonet::RoutedStoredOutput>(state, writer);
  }
  return std::make_unique<fidonet::StoredOutput>(state, writer);
}

// --preview: the run shows what it would write and writes nothing: no
// log line (the log's writer and opener unset), no verified mark, no lock,
// message, serial, record or move (see WritesNothing).
void EnterPreview(RunState& state) {
  state.preview = true;
  state.log_writer = nullptr;
  state.log_opener = nullptr;
}

// Checks the configuration and takes what the run needs before it writes:
// its locks, the history, the packet's name. A preview checks every value
// without marking the file, takes no lock (which could leave a lock file
// behind) and no packet name, and its history only answers.
void PrepareRun(RunState& state, fidonet::WriterState& writer,
                release_recorder::Recorder& recorder) {
  if (state.preview) {
    config::CheckForPreview(state.settings, state.listings);
    recorder.Start(state, writer);
    return;
  }
  config::CheckConfig(state.settings);
  run_lock::LockRun(state.settings, state.locks);
  recorder.Start(state, writer);
  fidonet::ChoosePacketPath(state.settings, writer, state.listings,
                            state.locks);
}

// The line that tells which files the run looks for. A preview leaves it
// out: its lines are the messages and the releases not announced alone,
// so that two previews compare line by line.
void ShowScan(const RunState& state, const char* extension) {
  if (state.preview) return;
  console::WriteLine(("Checking for ." + Text(extension) +
                      " files in: " + state.settings.inbound_dir + "\\")
                         .view());
}

constexpr int kRefusedExitCode = 100;

// --require-packet: a batch step that tosses the run's packet would lose
// stored messages written where nothing reads them. Ends the run before
// the configuration is checked (which may mark it or create the log) and
// before the inbound is read.
void RequirePacket(const Settings& settings) {
  if (settings.output_mode == OutputMode::kPacket) return;
  console::Complain(settings.config_path.str() +
                    ": PACKET is not set, but --require-packet asks for a "
                    "packet; nothing announced");
  throw RunEnd{kRefusedExitCode};
}

// --require-keeptic: a batch step whose file processor runs after toval
// would find the .TIC files moved away into DONE, and the files they bring
// would never enter the file areas. Ends the run as RequirePacket does.
void RequireKeepTic(const Settings& settings) {
  if (!settings.tic || settings.keep_tic) return;
  console::Complain(settings.config_path.str() +
                    ": TIC is set without KEEPTIC, but --require-keeptic "
                    "asks for the .TIC files to stay; nothing announced");
  throw RunEnd{kRefusedExitCode};
}

}  // namespace

void StartUp(RunState& state) {
  state.settings.version = kVersion;
  state.announcement.last_line = 0;
  state.settings.output_mode = OutputMode::kStored;
  state.settings.have_area = false;
  state.settings.have_origin = false;

  // The empty line and the banner in one write.
  console::WriteRaw(
      "\r\n" +
      std::string(("TOVAL v" + state.settings.version + kBanner).view()) +
      "\r\n");

  ClearAnnouncement(state.announcement);
  state.settings.config_path = "TOVAL.CFG";
  state.log_writer = activity_log::LogLine;
  state.log_opener = activity_log::OpenLogForLines;
  for (int month = 1; month <= 12; ++month) {
    state.month_names[static_cast<std::size_t>(month)] = kMonths[month - 1];
  }
}

int Run(RunState& state, fidonet::WriterState& writer,
        std::unique_ptr<fidonet::Output>& output,
        release_recorder::Recorder& recorder) {
  CheckIo(platform::OpenConsole(), "Console");
  platform::FailWritesBeyondSizeLimit();
  const usage::CommandLine command_line =
      usage::ParseCommandLine(state.arguments);
  // A mistyped option (-h) must not run the announcements it did not ask for.
  if (!command_line.unknown.empty()) {
    usage::RefuseUnknownOption(command_line.unknown);
  }
  // --help and --version answer without a run: no banner, no file read.
  if (usage::AnswerRequest(state.arguments)) return 0;
  const bool check_only = command_line.request == usage::Request::kCheck;
  // The arguments beside the options are read as a run reads its command
  // line.
  state.arguments = command_line.rest;
  StartUp(state);
  if (check_only) {
    // A fatal report of a check leaves the verified mark alone.
    state.check_only = true;
    config::ReviewConfig(state.arguments, state.settings, state.listings);
    return 0;
  }
  if (command_line.request == usage::Request::kPreview) EnterPreview(state);
  config::ReadConfigFile(state.arguments, state.settings, nullptr);
  if (command_line.require_packet) RequirePacket(state.settings);
  if (command_line.require_keeptic) RequireKeepTic(state.settings);
  PrepareRun(state, writer, recorder);
  output = MakeOutput(state, writer);
  ShowScan(state, "SDA");

  if (!state.settings.tic) {
    // Without TIC files the run asks the inbound only for its .SDA files
    // and the releases' .SDN files: its other names are not kept.
    state.listings.ListOnlyEndings(
        (state.settings.inbound_dir + "\\*.SDA").view(), {".SDA", ".SDN"});
  }
  ScanInbound(state, *output, recorder, "SDA", AnnounceEntry);
  if (state.settings.tic) {
    ShowScan(state, "TIC");
    ScanInbound(state, *output, recorder, "TIC", AnnounceTic);
  }

  // A packet only when a message was added to it.
  output->Finish();
  if (state.preview) return 0;
  activity_log::FinishLog(state);
  run_storage::FinishRun(state.written_paths, state.appended_paths);
  done_move::MoveHandled(state, writer);
  return 0;
}

// After an early end: what is whole takes its name, as it would have, and
// the log tells why the run ended. Never fails.
void EndEarly(RunState& state, fidonet::WriterState& writer,
              fidonet::Output* output, const std::string& why, int code) {
  try {
    fatal_report::ReportFatalEnd(state, [&] {
      if (output != nullptr) output->SaveOnEarlyEnd();
    });
  } catch (const IoFailure&) {
    if (output != nullptr) output->Discard();
  } catch (const RunEnd&) {
    if (output != nullptr) output->Discard();
  }
  if (!why.empty()) {
    activity_log::LogRunEnd(state,
                            why + " (exit " + std::to_string(code) + ")");
  }
  if (state.preview) return;
  // as much as can be kept; what was published is moved only once its
  // names are durable
  if (run_storage::SyncChanged(state.written_paths, state.appended_paths) !=
      0) {
    return;
  }
  try {
    done_move::MoveHandled(state, writer);
  } catch (const IoFailure&) {  // the files left are announced again
  }
}

int RunToExitCode(RunState& state) {
  fidonet::WriterState writer;
  // Chosen once the run holds its locks; unset before.
  std::unique_ptr<fidonet::Output> output;
  // Outlives Run: the early end still publishes through its hooks.
  release_recorder::Recorder recorder;
  try {
    int code = 0;
    fatal_report::ReportFatalEnd(
        state, [&] { code = Run(state, writer, output, recorder); });
    return code;
  } catch (const RunEnd& end) {
    EndEarly(state, writer, output.get(), state.end_message, end.code);
    return end.code;
  } catch (const IoFailure& failure) {
    const std::string why = "Runtime error " + std::to_string(failure.code) +
                            " at " + failure.place + ".";
    // nothing more can be done if this fails
    std::ignore = platform::WriteConsole(why + "\r\n");
    console::Complain(why + " (" +
                      (failure.detail.empty()
                           ? platform::ErrorTextFor(failure.code)
                           : failure.detail) +
                      ")");
    EndEarly(state, writer, output.get(), why, failure.code);
    return failure.code;
  }
}

}  // namespace toval::driver
