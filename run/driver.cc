#include "run/driver.h"

#include <string>

#include "announce/file_listing.h"
#include "announce/sda_reader.h"
#include "announce/tic_reader.h"
#include "config/config_reader.h"
#include "config/config_review.h"
#include "core/console.h"
#include "core/run_end.h"
#include "fidonet/packet.h"
#include "fidonet/stored_message.h"
#include "platform/console.h"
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

// Writes the announcement that the listing and the text hold, through the
// run's one writer, then clears the text.
void WriteAnnouncement(RunState& state, const std::string& entry_name) {
  if (state.settings.PacketMode) {
    fidonet::WritePacketMessage(state);
  } else {
    fidonet::WriteStoredMessage(state, Text(entry_name));
  }
  ClearAnnouncement(state.announcement);
}

void AnnounceEntry(RunState& state, const std::string& entry_name) {
  state.AnyProcessed = true;
  ClearListing(state.listing);
  state.SdaPath = state.settings.InboundDir + "\\" + entry_name;
  state.PatternSource = PatternSourceOf(entry_name);
  announce::BuildFileListing(state, state.PatternSource);
  announce::ReadAnnouncement(state.settings, state.announcement, state.SdaPath);
  WriteAnnouncement(state, entry_name);
}

// A TIC file that is not to be announced has said why and writes nothing.
void AnnounceTic(RunState& state, const std::string& entry_name) {
  ClearListing(state.listing);
  state.SdaPath = state.settings.InboundDir + "\\" + entry_name;
  if (!announce::ReadTicAnnouncement(state, state.SdaPath, Text(entry_name))) {
    return;
  }
  state.AnyProcessed = true;
  WriteAnnouncement(state, entry_name);
}

// Announces each ordinary file *.EXTENSION of the inbound directory, in the
// order of the search.
void ScanInbound(RunState& state, const char* extension,
                 void (*announce_one)(RunState&, const std::string&)) {
  const Text pattern = state.settings.InboundDir + "\\*." + extension;
  platform::DirSearch search;
  platform::DirEntry entry;
  bool found = platform::FindFirst(pattern.view(), platform::kAttrArchive,
                                   search, entry);
  while (found) {
    announce_one(state, entry.name);
    found = platform::FindNext(search, entry);
  }
}

}  // namespace

void StartUp(RunState& state) {
  state.stored_header = {};
  state.packet_header = {};
  state.packed_header = {};
  state.settings.Version = "1.11";
  state.announcement.LastLine = 0;
  state.settings.PacketMode = false;
  state.settings.HaveArea = false;
  state.settings.HaveOrigin = false;
  state.AnyProcessed = false;

  console::WriteLine("");
  console::WriteLine(("TOVAL v" + state.settings.Version + kBanner).view());

  ClearAnnouncement(state.announcement);
  state.settings.ConfigPath = "TOVAL.CFG";
  state.log_writer = activity_log::LogLine;
  for (int month = 1; month <= 12; ++month) {
    state.month_names[month] = kMonths[month - 1];
  }
}

int Run(RunState& state) {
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
    state.CheckOnly = true;
    config::ReviewConfig(state.arguments, state.settings);
    return 0;
  }
  config::ReadConfig(state.arguments, state.settings);
  run_lock::LockRun(state.settings, state.locks);
  fidonet::ChoosePacketPath(state);
  console::WriteLine(
      ("Checking for .SDA files in: " + state.settings.InboundDir + "\\")
          .view());

  ScanInbound(state, "SDA", AnnounceEntry);
  if (state.settings.Tic) {
    console::WriteLine(
        ("Checking for .TIC files in: " + state.settings.InboundDir + "\\")
            .view());
    ScanInbound(state, "TIC", AnnounceTic);
  }

  if (state.settings.PacketMode && state.AnyProcessed) {
    fidonet::FinishPacket(state);
  }
  fidonet::PublishStoredMessages(state);
  run_storage::FinishRun(state);
  return 0;
}

// After an early end: what is whole takes its name, as it would have, and
// the log tells why the run ended. Never fails.
void EndEarly(RunState& state, const std::string& why, int code) {
  fidonet::SavePacketOnEarlyEnd(state);
  try {
    fatal_report::ReportFatalEnd(
        state, [&state] { fidonet::PublishStoredMessages(state); });
  } catch (const IoFailure&) {
    fidonet::DiscardStoredMessages(state);
  } catch (const RunEnd&) {
    fidonet::DiscardStoredMessages(state);
  }
  if (!why.empty()) {
    activity_log::LogRunEnd(state,
                            why + " (exit " + std::to_string(code) + ")");
  }
  run_storage::SyncChanged(state);  // as much as can still be kept
}

int RunToExitCode(RunState& state) {
  try {
    int code = 0;
    fatal_report::ReportFatalEnd(state, [&] { code = Run(state); });
    return code;
  } catch (const RunEnd& end) {
    EndEarly(state, state.end_message, end.code);
    return end.code;
  } catch (const IoFailure& failure) {
    const std::string why = "Runtime error " + std::to_string(failure.code) +
                            " at " + failure.place + ".";
    // nothing more can be done if this fails
    platform::WriteConsole(why + "\r\n");
    EndEarly(state, why, failure.code);
    return failure.code;
  }
}

}  // namespace toval::driver
