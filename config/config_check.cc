#include "config/config_check.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "config/verified_mark.h"
#include "core/console.h"
#include "core/run_end.h"
#include "platform/file.h"
#include "platform/same_volume.h"
#include "support/dos_path.h"
#include "support/fido_address.h"
#include "support/text.h"

namespace toval::config {
namespace {

// An entry of the release history is kept at least a day and at most
// about ten years.
constexpr int kFewestHistoryDays = 1;
constexpr int kMostHistoryDays = 3650;

constexpr char kPacketRuleMessage[] =
    "AREA and/or ORIGIN not found with PACKET enabled.";

// The log file must be writable later, so it is opened or created now; an
// existing one is only opened, never emptied.
bool ProbeFile(const Text& path, Probing probing) {
  if (text::TextPosition(".", path) == 0) return false;
  platform::File file;
  int opened = 0;
  if (dos_path::FileExists(path)) {
    opened = platform::OpenRead(path.view(), file);
  } else if (probing == Probing::kLookOnly) {
    return platform::ProbeCreate(path.view()) == 0;
  } else {
    opened = platform::CreateForAppend(path.view(), file);
  }
  if (opened != 0) return false;
  return platform::CloseFile(file) == 0;
}

// Packets cannot be addressed to an area without both lines, so this holds
// even for a configuration that passed the check before.
bool PassesPacketRule(const Settings& s) {
  return !s.packet_mode || (s.have_area && s.have_origin);
}

struct ValueCheck {
  bool (*passes)(const Settings&, Probing);
  const char* message;
};

// True when every TICLINK holds an address and a password.
bool LinksAreWhole(const Settings& s) {
  for (const ShortText<80>& link : s.tic_links) {
    fido_address::Address address;
    std::string_view password;
    if (!fido_address::ParseLink(link.view(), address, password)) return false;
  }
  return true;
}

// Checked on every run, right after the PACKET rule: a DONE directory gone
// since the check would leave every release announced and not moved.
constexpr std::array<ValueCheck, 3> kEveryRunChecks{{
    {[](const Settings& s, Probing) {
       return s.done_dir.empty() || ProbePath(PathKind::kDirectory, s.done_dir);
     },
     "Invalid DONE specified in Config File"},
    // The files are moved by a rename, which never crosses file systems.
    {[](const Settings& s, Probing) {
       // Either missing is its own check's failure.
       return s.done_dir.empty() || !dos_path::FileExists(s.done_dir) ||
              !dos_path::FileExists(s.inbound_dir) ||
              platform::OnOneVolume(s.done_dir.view(), s.inbound_dir.view());
     },
     "DONE not on the disk of INBOUND in Config File"},
    // Without the history a .TIC file kept in the inbound is announced
    // again at every run.
    {[](const Settings& s, Probing) {
       return !s.keep_tic || !s.history_file.empty();
     },
     "KEEPTIC needs HISTORY in Config File"},
}};

// In this order; the first value that fails is the one reported.
constexpr std::array<ValueCheck, 14> kValueChecks{{
    {[](const Settings& s, Probing) { return !s.sysop_name.empty(); },
     "SYSOP not defined in Config File"},
    {[](const Settings& s, Probing) { return s.net != 0; },
     "Invalid NET specified in Config File"},
    {[](const Settings& s, Probing) { return s.next_net != 0; },
     "Invalid NEXTNET specified in Config File"},
    // Zones count from 1; a negative one could never be addressed.
    {[](const Settings& s, Probing) { return !s.have_zone || s.zone > 0; },
     "Invalid ZONE specified in Config File"},
    {[](const Settings& s, Probing) { return !s.kludges || s.have_zone; },
     "KLUDGES needs ZONE in Config File"},
    // Only the TICs of a link are announced: without one, none would be.
    {[](const Settings& s, Probing) { return !s.tic || !s.tic_links.empty(); },
     "TIC needs a TICLINK in Config File"},
    {[](const Settings& s, Probing) { return LinksAreWhole(s); },
     "Invalid TICLINK specified in Config File"},
    // A TICAREA without a mask would match no area at all.
    {[](const Settings& s, Probing) {
       for (const ShortText<80>& mask : s.tic_areas) {
         if (mask.empty()) return false;
       }
       return true;
     },
     "Invalid TICAREA specified in Config File"},
    {[](const Settings& s, Probing p) {
       return ProbePath(PathKind::kFile, s.log_file, p);
     },
     "Invalid LOGFILE specified in Config File"},
    {[](const Settings& s, Probing) {
       return ProbePath(PathKind::kDirectory, s.output_dir);
     },
     "Invalid OUTPUT specified in Config File"},
    {[](const Settings& s, Probing) {
       return ProbePath(PathKind::kDirectory, s.inbound_dir);
     },
     "Invalid INBOUND specified in Config File"},
    {[](const Settings& s, Probing) {
       return ProbePath(PathKind::kDirectory, s.sdn_dir);
     },
     "Invalid SDN_DIR specified in Config File"},
    // The record of announced releases is opt-in; when named, it must be
    // a file the run can read and replace, as the log must.
    {[](const Settings& s, Probing p) {
       return s.history_file.empty() ||
              ProbePath(PathKind::kFile, s.history_file, p);
     },
     "Invalid HISTORY specified in Config File"},
    {[](const Settings& s, Probing) {
       return s.history_days >= kFewestHistoryDays &&
              s.history_days <= kMostHistoryDays;
     },
     "Invalid HISTORYDAYS specified in Config File"},
}};

}  // namespace

bool ProbePath(PathKind kind, const Text& path, Probing probing) {
  if (kind == PathKind::kFile) return ProbeFile(path, probing);
  return dos_path::FileExists(path);
}

std::vector<std::string> FailedChecks(const Settings& settings) {
  std::vector<std::string> failed;
  if (!PassesPacketRule(settings)) failed.emplace_back(kPacketRuleMessage);
  for (const ValueCheck& check : kEveryRunChecks) {
    if (!check.passes(settings, Probing::kLookOnly)) {
      failed.emplace_back(check.message);
    }
  }
  for (const ValueCheck& check : kValueChecks) {
    if (!check.passes(settings, Probing::kLookOnly)) {
      failed.emplace_back(check.message);
    }
  }
  return failed;
}

void CheckConfig(const Settings& settings) {
  if (!PassesPacketRule(settings)) throw FatalEnd{kPacketRuleMessage};
  for (const ValueCheck& check : kEveryRunChecks) {
    if (!check.passes(settings, Probing::kLookOnly)) {
      throw FatalEnd{check.message};
    }
  }
  if (!CheckPending(settings.config_path)) return;

  console::WriteLine("       Config File updated, Verifying information.....");
  // The first value that fails ends the run, before a later probe could
  // create the log file.
  for (const ValueCheck& check : kValueChecks) {
    if (!check.passes(settings, Probing::kCreate)) {
      throw FatalEnd{check.message};
    }
  }
}

}  // namespace toval::config
