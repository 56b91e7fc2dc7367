#include "config/config_check.h"

#include <array>

#include "config/verified_mark.h"
#include "platform/file.h"
#include "run/console.h"
#include "run/fatal_report.h"
#include "support/dos_path.h"
#include "support/text.h"

namespace toval::config {
namespace {

// The log file must be writable later, so it is opened or created now; an
// existing one is only opened, never emptied.
bool ProbeFile(const Text& path) {
  if (text::TextPosition(".", path) == 0) return false;
  platform::File file;
  const int opened = dos_path::FileExists(path)
                         ? platform::OpenRead(path.view(), file)
                         : platform::CreateForAppend(path.view(), file);
  if (opened != 0) return false;
  return platform::CloseFile(file) == 0;
}

struct ValueCheck {
  bool (*passes)(const Settings&);
  const char* message;
};

// In this order; the first value that fails is the one reported.
constexpr std::array<ValueCheck, 9> kValueChecks{{
    {[](const Settings& s) { return !s.SysopName.empty(); },
     "SYSOP not defined in Config File"},
    {[](const Settings& s) { return s.Net != 0; },
     "Invalid NET specified in Config File"},
    {[](const Settings& s) { return s.NextNet != 0; },
     "Invalid NEXTNET specified in Config File"},
    // Zones count from 1; a negative one could never be addressed.
    {[](const Settings& s) { return !s.HaveZone || s.Zone > 0; },
     "Invalid ZONE specified in Config File"},
    {[](const Settings& s) { return !s.Kludges || s.HaveZone; },
     "KLUDGES needs ZONE in Config File"},
    {[](const Settings& s) { return ProbePath(PathKind::kFile, s.LogFile); },
     "Invalid LOGFILE specified in Config File"},
    {[](const Settings& s) {
       return ProbePath(PathKind::kDirectory, s.OutputDir);
     },
     "Invalid OUTPUT specified in Config File"},
    {[](const Settings& s) {
       return ProbePath(PathKind::kDirectory, s.InboundDir);
     },
     "Invalid INBOUND specified in Config File"},
    {[](const Settings& s) {
       return ProbePath(PathKind::kDirectory, s.SdnDir);
     },
     "Invalid SDN_DIR specified in Config File"},
}};

}  // namespace

bool ProbePath(PathKind kind, const Text& path) {
  if (kind == PathKind::kFile) return ProbeFile(path);
  return dos_path::FileExists(path);
}

void CheckConfig(RunState& state) {
  const Settings& settings = state.settings;
  // Packets cannot be addressed to an area without both lines, so this holds
  // even for a configuration that passed the check before.
  if (settings.PacketMode && !(settings.HaveArea && settings.HaveOrigin)) {
    fatal_report::FatalError(
        state, "AREA and/or ORIGIN not found with PACKET enabled.");
  }
  if (!CheckPending(state)) return;

  console::WriteLine(
      "       Config File updated, Verifying information.....");
  for (const ValueCheck& check : kValueChecks) {
    if (!check.passes(settings)) fatal_report::FatalError(state, check.message);
  }
}

}  // namespace toval::config
