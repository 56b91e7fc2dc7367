#include "run/run_lock.h"

#include <string>
#include <utility>
#include <vector>

#include "core/dos_path.h"
#include "core/run_end.h"
#include "platform/dir_lock.h"
#include "platform/environment.h"
#include "run/release_route.h"

namespace toval::run_lock {
namespace {

constexpr int kLongestWaitSeconds = 3600;

// The wait in seconds: a whole number in range from the environment, or
// the default.
int WaitSeconds() {
  const std::string value = platform::EnvironmentValue("TOVAL_LOCK_WAIT");
  // Four digits are enough for 3600 and keep the sum at 9999 or less, so it cannot overflow.
  if (value.empty() || value.size() > 4) return kDefaultWaitSeconds;
  int seconds = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return kDefaultWaitSeconds;
    seconds = seconds * 10 + (c - '0');
  }
  return seconds <= kLongestWaitSeconds ? seconds : kDefaultWaitSeconds;
}

}  // namespace

void LockRun(const Settings& settings, platform::DirectoryLocks& locks) {
  std::vector<std::string> routes = release_route::RouteDirectories(settings);
  std::vector<std::string> dirs;
  // The output directory, the routes', the log's and the history's.
  dirs.reserve(1 + routes.size() + 2);
  dirs.push_back(settings.output_dir.str());
  // Each route's directory is numbered as the output directory is.
  for (std::string& dir : routes) dirs.push_back(std::move(dir));
  if (!settings.log_file.empty()) {
    dirs.push_back(dos_path::DirectoryOf(settings.log_file).str());
  }
  // The history is read, updated and written under the run's locks.
  if (!settings.history_file.empty()) {
    dirs.push_back(dos_path::DirectoryOf(settings.history_file).str());
  }
  std::string busy;
  bool refused = false;
  const int wait = WaitSeconds();
  if (!platform::LockDirectories(dirs, wait * 1000, locks, busy, &refused)) {
    // Unlocked, two runs could take the same message number or packet.
    if (refused) {
      throw FatalEnd{Text("Unable to lock the directory: ") + busy,
                     "its lock file cannot be opened by this user, or the "
                     "system refused the lock (a file system without locks, "
                     "such as a network one?)"};
    }
    throw FatalEnd{Text("Another TOVAL run is still using: ") + busy,
                   "still locked after " + std::to_string(wait) +
                       " seconds (TOVAL_LOCK_WAIT)"};
  }
}

}  // namespace toval::run_lock
