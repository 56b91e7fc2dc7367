#include "config/config_check.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/verified_mark.h"
#include "core/console.h"
#include "core/dos_path.h"
#include "core/run_end.h"
#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/same_volume.h"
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

// The keyword and its value as the sysop wrote it, quoted so that blanks
// show, for a detail.
std::string Shown(const char* keyword, const Text& value) {
  std::string shown = keyword;
  shown += " \"";
  shown += value.view();
  shown += '"';
  return shown;
}

// Why the file `path` could not be opened or created with `error`: a
// directory that is not there, a name no search could see, else the
// system's words.
std::string OpenProblem(const Text& path, int error) {
  const Text directory = dos_path::DirectoryOf(path);
  if (!directory.empty()) {
    const std::string missing = platform::EntryProblem(directory.view());
    if (!missing.empty()) return "its directory: " + missing;
  }
  const std::string_view view = path.view();
  const std::size_t separator = view.find_last_of("\\/:");
  const std::string_view name =
      separator == std::string_view::npos ? view : view.substr(separator + 1);
  if (!platform::IsDosName(name)) {
    return "not an 8.3 name: " + std::string(name);
  }
  return platform::ErrorTextFor(error);
}

// The log file must be writable later, so it is opened or created now; an
// existing one is only opened, never emptied. Gives why not, empty when it
// can.
std::string FileProblem(const Text& path, Probing probing) {
  if (text::TextPosition(".", path) == 0) return "no \".\" in the name";
  platform::File file;
  int opened = 0;
  if (dos_path::FileExists(path)) {
    opened = platform::OpenRead(path.view(), file);
  } else if (probing == Probing::kLookOnly) {
    opened = platform::ProbeCreate(path.view());
    if (opened == 0) return std::string();
  } else {
    opened = platform::CreateForAppend(path.view(), file);
  }
  if (opened != 0) return OpenProblem(path, opened);
  const int closed = platform::CloseFile(file);
  return closed == 0 ? std::string() : platform::ErrorTextFor(closed);
}

std::string ProblemOf(PathKind kind, const Text& path, Probing probing) {
  if (kind == PathKind::kFile) return FileProblem(path, probing);
  return dos_path::FileExists(path) ? std::string()
                                    : dos_path::SearchProblem(path);
}

// Packets cannot be addressed to an area without both lines, so this holds
// even for a configuration that passed the check before.
bool PassesPacketRule(const Settings& s) {
  return s.output_mode != OutputMode::kPacket || (s.have_area && s.have_origin);
}

std::string PacketRuleDetail(const Settings& s) {
  if (!s.have_area && !s.have_origin) {
    return "PACKET is set without AREANAME and ORIGIN";
  }
  return s.have_area ? "PACKET is set without ORIGIN"
                     : "PACKET is set without AREANAME";
}

// A path check's detail: the keyword, its value and why it fails; empty
// when it passes.
std::string PathDetail(const char* keyword, PathKind kind, const Text& path,
                       Probing probing) {
  const std::string problem = ProblemOf(kind, path, probing);
  return problem.empty() ? problem : Shown(keyword, path) + ": " + problem;
}

// Gives empty when the settings pass, else the detail of the failure.
struct ValueCheck {
  std::string (*problem)(const Settings&, Probing);
  const char* message;
};

// Why a TICLINK line does not hold an address and a password; empty when
// every one does. The line itself is not shown: it holds a password.
std::string LinkProblem(const Settings& s) {
  for (std::size_t i = 0; i < s.tic_links.size(); ++i) {
    fido_address::Address address;
    std::string_view password;
    if (!fido_address::ParseLink(s.tic_links[i].view(), address, password)) {
      return "TICLINK line " + std::to_string(i + 1) +
             " of the file is not an address and a password";
    }
  }
  return std::string();
}

// Checked on every run, right after the PACKET rule: a DONE directory gone
// since the check would leave every release announced and not moved.
constexpr std::array<ValueCheck, 3> kEveryRunChecks{{
    {[](const Settings& s, Probing p) {
       return s.done_dir.empty()
                  ? std::string()
                  : PathDetail("DONE", PathKind::kDirectory, s.done_dir, p);
     },
     "Invalid DONE specified in Config File"},
    // The files are moved by a rename, which never crosses file systems.
    {[](const Settings& s, Probing) {
       // Either missing is its own check's failure.
       return s.done_dir.empty() || !dos_path::FileExists(s.done_dir) ||
                      !dos_path::FileExists(s.inbound_dir) ||
                      platform::OnOneVolume(s.done_dir.view(),
                                            s.inbound_dir.view())
                  ? std::string()
                  : Shown("DONE", s.done_dir) + ": not on the file system of " +
                        Shown("INBOUND", s.inbound_dir);
     },
     "DONE not on the disk of INBOUND in Config File"},
    // Without the history a .TIC file kept in the inbound is announced
    // again at every run.
    {[](const Settings& s, Probing) {
       return !s.keep_tic || !s.history_file.empty()
                  ? std::string()
                  : std::string("KEEPTIC is set without a HISTORY line");
     },
     "KEEPTIC needs HISTORY in Config File"},
}};

std::string NumberDetail(const char* keyword, int value) {
  return keyword + std::string(" is ") + std::to_string(value) +
         ": a missing line, or a value that is no number";
}

// A message of this many bytes of text and more fits every reader and
// tosser; the text of a part stays within what a stored message takes.
constexpr int kSmallestMessageSize = 2000;
constexpr int kLargestMessageSize = 30000;
// A release waits at most a month for its late files.
constexpr int kFewestHoldHours = 1;
constexpr int kMostHoldHours = 720;
// The longest area tag a tosser takes.
constexpr std::size_t kLongestRouteTag = 35;

std::string NoTextDetail(const char* keyword, bool given,
                         const ShortText<80>& text) {
  return given && text.empty() ? std::string(keyword) + " has no text"
                               : std::string();
}

std::string RangeDetail(const char* keyword, int value, int low, int high) {
  if (value >= low && value <= high) return std::string();
  return keyword + std::string(" is ") + std::to_string(value) + ", not " +
         std::to_string(low) + " to " + std::to_string(high);
}

std::string RouteName(std::size_t index) {
  return "ROUTE line " + std::to_string(index + 1) + " of the file";
}

// Why a ROUTE line lacks its mask or tag, or holds a tag longer than an
// area tag may be or with a control byte; empty when every one is sound.
std::string RouteProblem(const Settings& s) {
  for (std::size_t i = 0; i < s.routes.size(); ++i) {
    const Route& route = s.routes[i];
    if (route.mask.empty() || route.tag.empty()) {
      return RouteName(i) + " is not a mask and an area tag";
    }
    if (route.extra_words) {
      return RouteName(i) +
             " has more than a mask, an area tag and a directory";
    }
    if (route.tag.size() > kLongestRouteTag) {
      return RouteName(i) + ": the tag \"" + route.tag.str() +
             "\" is longer than 35 characters";
    }
    // The tag is written as given into the area line, which a control
    // byte would break.
    for (const char c : route.tag.view()) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) {
        return RouteName(i) + ": the tag holds a control byte (" +
               std::to_string(byte) + ")";
      }
    }
  }
  return std::string();
}

// A directory as it names itself whatever the case and the separators.
std::string SameDirectoryKey(const Text& dir) {
  std::string key = text::UpperText(dir).str();
  for (char& c : key) {
    if (c == '/') c = '\\';
  }
  while (key.size() > 1 && key.back() == '\\') key.pop_back();
  return key;
}

// In stored mode each route writes its own numbered messages, so it needs
// a directory of its own that exists; in packet mode the directory is
// not used.
std::string RouteDirectoryProblem(const Settings& s, Probing p) {
  if (s.output_mode == OutputMode::kPacket) return std::string();
  for (std::size_t i = 0; i < s.routes.size(); ++i) {
    const Route& route = s.routes[i];
    if (route.dir.empty()) {
      return RouteName(i) + " names no directory, which stored messages need";
    }
    std::string problem =
        PathDetail("ROUTE", PathKind::kDirectory, route.dir, p);
    if (!problem.empty()) return RouteName(i) + ": " + problem;
  }
  return std::string();
}

// Two writers numbering messages in one directory would take each other's
// numbers.
std::string RouteSharingProblem(const Settings& s) {
  if (s.output_mode == OutputMode::kPacket) return std::string();
  for (std::size_t i = 0; i < s.routes.size(); ++i) {
    const std::string key = SameDirectoryKey(s.routes[i].dir);
    if (key.empty()) continue;  // told by the directory check
    if (key == SameDirectoryKey(s.output_dir)) {
      return RouteName(i) + ": " + Shown("ROUTE", s.routes[i].dir) +
             " is the OUTPUT directory";
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (key == SameDirectoryKey(s.routes[j].dir)) {
        return RouteName(i) + ": " + Shown("ROUTE", s.routes[i].dir) +
               " is the directory of " + RouteName(j);
      }
    }
  }
  return std::string();
}

// In this order; the first value that fails is the one reported.
constexpr std::array<ValueCheck, 23> kValueChecks{{
    {[](const Settings& s, Probing) {
       return s.sysop_name.empty() ? std::string("no SYSOP name")
                                   : std::string();
     },
     "SYSOP not defined in Config File"},
    {[](const Settings& s, Probing) {
       return s.net != 0 ? std::string() : NumberDetail("NET", s.net);
     },
     "Invalid NET specified in Config File"},
    {[](const Settings& s, Probing) {
       return s.next_net != 0 ? std::string()
                              : NumberDetail("NEXTNET", s.next_net);
     },
     "Invalid NEXTNET specified in Config File"},
    // Zones count from 1; a negative one could never be addressed.
    {[](const Settings& s, Probing) {
       return !s.have_zone || s.zone > 0 ? std::string()
                                         : "ZONE is " + std::to_string(s.zone) +
                                               ", and zones count from 1";
     },
     "Invalid ZONE specified in Config File"},
    {[](const Settings& s, Probing) {
       return !s.kludges || s.have_zone ? std::string()
                                        : std::string("no ZONE line");
     },
     "KLUDGES needs ZONE in Config File"},
    // Only the TICs of a link are announced: without one, none would be.
    {[](const Settings& s, Probing) {
       return !s.tic || !s.tic_links.empty()
                  ? std::string()
                  : std::string("TIC is set without a TICLINK line");
     },
     "TIC needs a TICLINK in Config File"},
    {[](const Settings& s, Probing) { return LinkProblem(s); },
     "Invalid TICLINK specified in Config File"},
    // A TICAREA without a mask would match no area at all.
    {[](const Settings& s, Probing) {
       for (const ShortText<80>& mask : s.tic_areas) {
         if (mask.empty()) return std::string("a TICAREA line without a mask");
       }
       return std::string();
     },
     "Invalid TICAREA specified in Config File"},
    {[](const Settings& s, Probing p) {
       return PathDetail("LOGFILE", PathKind::kFile, s.log_file, p);
     },
     "Invalid LOGFILE specified in Config File"},
    {[](const Settings& s, Probing p) {
       return PathDetail("OUTPUT", PathKind::kDirectory, s.output_dir, p);
     },
     "Invalid OUTPUT specified in Config File"},
    {[](const Settings& s, Probing p) {
       return PathDetail("INBOUND", PathKind::kDirectory, s.inbound_dir, p);
     },
     "Invalid INBOUND specified in Config File"},
    {[](const Settings& s, Probing p) {
       return PathDetail("SDN_DIR", PathKind::kDirectory, s.sdn_dir, p);
     },
     "Invalid SDN_DIR specified in Config File"},
    // The record of announced releases is opt-in; when named, it must be
    // a file the run can read and replace, as the log must.
    {[](const Settings& s, Probing p) {
       return s.history_file.empty()
                  ? std::string()
                  : PathDetail("HISTORY", PathKind::kFile, s.history_file, p);
     },
     "Invalid HISTORY specified in Config File"},
    {[](const Settings& s, Probing) {
       return s.history_days >= kFewestHistoryDays &&
                      s.history_days <= kMostHistoryDays
                  ? std::string()
                  : "HISTORYDAYS is " + std::to_string(s.history_days) +
                        ", not 1 to 3650";
     },
     "Invalid HISTORYDAYS specified in Config File"},
    {[](const Settings& s, Probing) { return RouteProblem(s); },
     "Invalid ROUTE specified in Config File"},
    {[](const Settings& s, Probing p) { return RouteDirectoryProblem(s, p); },
     "Invalid ROUTE directory specified in Config File"},
    {[](const Settings& s, Probing) { return RouteSharingProblem(s); },
     "ROUTE directory shared in Config File"},
    {[](const Settings& s, Probing) {
       for (const ShortText<80>& mask : s.excludes) {
         if (mask.empty()) return std::string("an EXCLUDE line without a mask");
         if (text::WordCount(mask) > 1) {
           return Shown("EXCLUDE", mask) + " is more than one mask";
         }
       }
       return std::string();
     },
     "Invalid EXCLUDE specified in Config File"},
    {[](const Settings& s, Probing) {
       return RangeDetail("MAXMSGSIZE", s.max_msg_size, kSmallestMessageSize,
                          kLargestMessageSize);
     },
     "Invalid MAXMSGSIZE specified in Config File"},
    {[](const Settings& s, Probing) {
       return s.have_hold ? RangeDetail("HOLD", s.hold_hours, kFewestHoldHours,
                                        kMostHoldHours)
                          : std::string();
     },
     "Invalid HOLD specified in Config File"},
    // A header text given without a text would leave its field empty.
    {[](const Settings& s, Probing) {
       return NoTextDetail("TONAME", s.have_to_name, s.to_name);
     },
     "Invalid TONAME specified in Config File"},
    {[](const Settings& s, Probing) {
       return NoTextDetail("FROMNAME", s.have_from_name, s.from_name);
     },
     "Invalid FROMNAME specified in Config File"},
    {[](const Settings& s, Probing) {
       return NoTextDetail("SUBJECT", s.have_subject, s.subject_template);
     },
     "Invalid SUBJECT specified in Config File"},
}};

// What --check asks beyond a run's check, as the user who runs it: whether
// the paths that pass can be used as a run uses them. A run learns it only
// when it fails there, after the check has passed.
struct UseCheck {
  const char* keyword;
  ShortText<80> Settings::*path;
  platform::Use use;
  const char* message;
};

// Whether INBOUND and SDN_DIR can be listed is --check's own review (an
// SDN_DIR that can only be entered still serves a run).
constexpr std::array<UseCheck, 2> kUseChecks{{
    {"LOGFILE", &Settings::log_file, platform::Use::kAppendOrMake,
     "LOGFILE cannot be written by this user"},
    {"OUTPUT", &Settings::output_dir, platform::Use::kWriteInto,
     "OUTPUT cannot be written by this user"},
}};

}  // namespace

bool ProbePath(PathKind kind, const Text& path, Probing probing) {
  return ProblemOf(kind, path, probing).empty();
}

std::vector<CheckFailure> FailedChecks(const Settings& settings) {
  std::vector<CheckFailure> failed;
  if (!PassesPacketRule(settings)) {
    failed.push_back({kPacketRuleMessage, PacketRuleDetail(settings)});
  }
  for (const ValueCheck& check : kEveryRunChecks) {
    std::string detail = check.problem(settings, Probing::kLookOnly);
    if (!detail.empty()) failed.push_back({check.message, std::move(detail)});
  }
  for (const ValueCheck& check : kValueChecks) {
    std::string detail = check.problem(settings, Probing::kLookOnly);
    if (!detail.empty()) failed.push_back({check.message, std::move(detail)});
  }
  for (const UseCheck& check : kUseChecks) {
    const Text& path = settings.*check.path;
    if (!ProbePath(check.use == platform::Use::kAppendOrMake
                       ? PathKind::kFile
                       : PathKind::kDirectory,
                   path, Probing::kLookOnly)) {
      continue;  // told above
    }
    const std::string problem = platform::UseProblem(path.view(), check.use);
    if (!problem.empty()) {
      failed.push_back(
          {check.message, Shown(check.keyword, path) + ": " + problem});
    }
  }
  // A route's directory takes stored messages as OUTPUT does.
  for (std::size_t i = 0; settings.output_mode != OutputMode::kPacket &&
                          i < settings.routes.size();
       ++i) {
    const Text& dir = settings.routes[i].dir;
    if (dir.empty() ||
        !ProbePath(PathKind::kDirectory, dir, Probing::kLookOnly)) {
      continue;  // told above
    }
    const std::string problem =
        platform::UseProblem(dir.view(), platform::Use::kWriteInto);
    if (!problem.empty()) {
      failed.push_back(
          {"ROUTE directory cannot be written by this user",
           RouteName(i) + ": " + Shown("ROUTE", dir) + ": " + problem});
    }
  }
  return failed;
}

void CheckConfig(const Settings& settings) {
  if (!PassesPacketRule(settings)) {
    throw FatalEnd{kPacketRuleMessage, PacketRuleDetail(settings)};
  }
  for (const ValueCheck& check : kEveryRunChecks) {
    std::string detail = check.problem(settings, Probing::kLookOnly);
    if (!detail.empty()) throw FatalEnd{check.message, std::move(detail)};
  }
  if (!CheckPending(settings.config_path, settings.config_verified)) return;

  console::WriteLine("       Config File updated, Verifying information.....");
  // The first value that fails ends the run, before a later probe could
  // create the log file.
  for (const ValueCheck& check : kValueChecks) {
    std::string detail = check.problem(settings, Probing::kCreate);
    if (!detail.empty()) throw FatalEnd{check.message, std::move(detail)};
  }
}

}  // namespace toval::config
