#include "run/driver.h"

#include <string>

#include "announce/file_listing.h"
#include "announce/sda_reader.h"
#include "announce/tic_reader.h"
#include "config/config_reader.h"
#include "config/config_review.h"
#include "core/console.h"
#include "core/run_end.h"
#include "core/version.h"
#include "fidonet/packet.h"
#include "fidonet/stored_message.h"
#include "platform/console.h"
#include "platform/dir_cache.h"
#include "platform/dir_search.h"
#include "run/activity_log.h"
#include "run/fatal_report.h"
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

// Writes the announcement of the inbound file `entry_name` at `path` that
// the listing and the text hold, through the run's one writer, then clears
// the text.
void WriteAnnouncement(RunState& state, fidonet::WriterState& writer,
                       const std::string& entry_name,
                       const ShortText<80>& path) {
  if (state.settings.packet_mode) {
    fidonet::WritePacketMessage(state, writer, path);
  } else {
    fidonet::WriteStoredMessage(state, writer, Text(entry_name));
  }
  ClearAnnouncement(state.announcement);
}

// Announces the .SDA file `entry_name`; gives true.
bool AnnounceEntry(RunState& state, fidonet::WriterState& writer,
                   const std::string& entry_name) {
  ClearListing(state.listing);
  const ShortText<80> sda_path = state.settings.inbound_dir + "\\" + entry_name;
  announce::BuildFileListing(state.settings, PatternSourceOf(entry_name),
                             state.listing);
  announce::ReadAnnouncement(state.settings, state.announcement, sda_path);
  WriteAnnouncement(state, writer, entry_name, sda_path);
  return true;
}

// Announces the TIC file `entry_name`; gives false when it is not to be
// announced, which it has said why, having written nothing.
bool AnnounceTic(RunState& state, fidonet::WriterState& writer,
                 const std::string& entry_name) {
  ClearListing(state.listing);
  const ShortText<80> tic_path = state.settings.inbound_dir + "\\" + entry_name;
  if (!announce::ReadTicAnnouncement(state, tic_path, Text(entry_name))) {
    return false;
  }
  WriteAnnouncement(state, writer, entry_name, tic_path);
  return true;
}

using AnnounceOne = bool (*)(RunState&, fidonet::WriterState&,
                             const std::string&);

// Announces each ordinary file *.EXTENSION of the inbound directory, in the
// order of the search; gives true when any was announced.
bool ScanInbound(RunState& state, fidonet::WriterState& writer,
                 const char* extension, AnnounceOne announce_one) {
  const Text pattern = state.settings.inbound_dir + "\\*." + extension;
  platform::DirSearch search;
  platform::DirEntry entry;
  // The inbound is read once a run: the releases' files are looked up in
  // the same listing.
  bool found = platform::FindFirstListed(pattern.view(), platform::kAttrArchive,
                                         search, entry);
  // The SDN directory is asked only for the releases' .SDN files; told so
  // once there is a release, as a run without one never looks there.
  if (found && !state.settings.tic) {
    platform::ListOnlyEndings((state.settings.sdn_dir + "\\*.SDN").view(),
                              {".SDN"});
  }
  bool any_announced = false;
  while (found) {
    if (announce_one(state, writer, entry.name)) any_announced = true;
    found = platform::FindNext(search, entry);
  }
  return any_announced;
}

}  // namespace

void StartUp(RunState& state) {
  state.settings.version = kVersion;
  state.announcement.last_line = 0;
  state.settings.packet_mode = false;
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
  for (int month = 1; month <= 12; ++month) {
    state.month_names[static_cast<std::size_t>(month)] = kMonths[month - 1];
  }
}

int Run(RunState& state, fidonet::WriterState& writer) {
  CheckIo(platform::OpenConsole(), "Console");
  // --help and --version answer without a run: no banner, no file read.
  if (usage::AnswerRequest(state.arguments)) return 0;
  const bool check_only =
      usage::RequestOf(state.arguments) == usage::Request::kCheck;
  // What follows --check is read as a run reads its command line.
  if (check_only) state.arguments.erase(state.arguments.begin());
  StartUp(state);
  if (check_only) {
    // A fatal report of a check leaves the verified mark alone.
    state.check_only = true;
    config::ReviewConfig(state.arguments, state.settings);
    return 0;
  }
  config::ReadConfig(state.arguments, state.settings);
  run_lock::LockRun(state.settings, state.locks);
  fidonet::ChoosePacketPath(state.settings, writer, state.locks);
  console::WriteLine(
      ("Checking for .SDA files in: " + state.settings.inbound_dir + "\\")
          .view());

  if (!state.settings.tic) {
    // Without TIC files the run asks the inbound only for its .SDA files
    // and the releases' .SDN files: its other names are not kept.
    platform::ListOnlyEndings((state.settings.inbound_dir + "\\*.SDA").view(),
                              {".SDA", ".SDN"});
  }
  bool any_announced = ScanInbound(state, writer, "SDA", AnnounceEntry);
  if (state.settings.tic) {
    console::WriteLine(
        ("Checking for .TIC files in: " + state.settings.inbound_dir + "\\")
            .view());
    if (ScanInbound(state, writer, "TIC", AnnounceTic)) any_announced = true;
  }

  if (state.settings.packet_mode && any_announced) {
    fidonet::FinishPacket(state.settings, writer);
  }
  fidonet::PublishStoredMessages(state, writer);
  activity_log::FinishLog(state);
  run_storage::FinishRun(state.written_paths, state.appended_paths);
  return 0;
}

// After an early end: what is whole takes its name, as it would have, and
// the log tells why the run ended. Never fails.
void EndEarly(RunState& state, fidonet::WriterState& writer,
              const std::string& why, int code) {
  fidonet::SavePacketOnEarlyEnd(state.settings, writer);
  try {
    fatal_report::ReportFatalEnd(
        state, [&] { fidonet::PublishStoredMessages(state, writer); });
  } catch (const IoFailure&) {
    fidonet::DiscardStoredMessages(writer);
  } catch (const RunEnd&) {
    fidonet::DiscardStoredMessages(writer);
  }
  if (!why.empty()) {
    activity_log::LogRunEnd(state,
                            why + " (exit " + std::to_string(code) + ")");
  }
  // As much as can be kept.
  run_storage::SyncChanged(state.written_paths, state.appended_paths);
}

int RunToExitCode(RunState& state) {
  fidonet::WriterState writer;
  try {
    int code = 0;
    fatal_report::ReportFatalEnd(state, [&] { code = Run(state, writer); });
    return code;
  } catch (const RunEnd& end) {
    EndEarly(state, writer, state.end_message, end.code);
    return end.code;
  } catch (const IoFailure& failure) {
    const std::string why = "Runtime error " + std::to_string(failure.code) +
                            " at " + failure.place + ".";
    // nothing more can be done if this fails
    platform::WriteConsole(why + "\r\n");
    EndEarly(state, writer, why, failure.code);
    return failure.code;
  }
}

}  // namespace toval::driver
