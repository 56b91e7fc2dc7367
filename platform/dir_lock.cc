/*
 * Adds directory locks to the caller's set, keeping nothing of a failed attempt. TakeLocks fills a
 * separate set, which joins the caller's only on success; UnlockDirectories gives back either one.
 */
#include "platform/dir_lock.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/native.h"

namespace toval::platform {

bool LockDirectories(const std::vector<std::string>& paths,
                     int wait_milliseconds, DirectoryLocks& locks,
                     std::string& busy, bool* refused) {
  DirectoryLocks taken;
  bool was_refused = false;
  if (!TakeLocks(paths, wait_milliseconds, taken, busy, was_refused)) {
    // A failed call can leave locks it got before the busy directory in `taken`; those already in
    // `locks` stay held.
    UnlockDirectories(taken);
    if (refused != nullptr) *refused = was_refused;
    return false;
  }
  // Holding nothing yet, the new locks are the whole set.
  if (locks.handles.empty() && locks.held.empty()) {
    locks = std::move(taken);
    return true;
  }
  locks.handles.insert(locks.handles.end(), taken.handles.begin(),
                       taken.handles.end());
  locks.held.insert(locks.held.end(),
                    std::make_move_iterator(taken.held.begin()),
                    std::make_move_iterator(taken.held.end()));
  return true;
}

// Compares spellings only: a directory locked as "OUT" is not found as "./OUT".
bool HoldsLock(const DirectoryLocks& locks, const std::string& path) {
  return std::find(locks.held.begin(), locks.held.end(), path) !=
         locks.held.end();
}

void UnlockDirectories(DirectoryLocks& locks) {
  for (const std::intptr_t handle : locks.handles) ReleaseLock(handle);
  // Emptied so that a second call releases no handle twice.
  locks.handles.clear();
  locks.held.clear();
}

}  // namespace toval::platform
