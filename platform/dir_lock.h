// Exclusive locks on directories, which keep runs that share an output
// directory or a log apart. The system releases a lock when the process
// that holds it ends, however it ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toval::platform {

// The locks a process holds; dropping them releases them.
struct DirectoryLocks {
  std::vector<std::intptr_t> handles;
  // The paths, as given, whose directory is locked by these handles.
  std::vector<std::string> held;
};

// True when `locks` hold the lock of the directory `path` names (as given).
bool HoldsLock(const DirectoryLocks& locks, const std::string& path);

// Takes the exclusive lock of every directory of `paths` (DOS form; an
// empty path is the current directory), waiting up to `wait_milliseconds`
// in all for processes that hold one. Directories are locked in one order
// fixed by the system's identity of each, so that two processes waiting
// for each other's directories cannot both wait. The lock is kept where no
// other user can take it: on POSIX systems a lock file of mode 0600 in the
// directory, owned by the directory's owner (a directory this user may
// not write to is locked itself). A missing directory is passed over.
// True when every lock is held; false, with no lock held by this call and
// `busy` set to the path still locked by another process when the wait ran
// out, or to the path whose lock the system refused for any other cause
// (then `refused`, when given, is set true).
[[nodiscard]] bool LockDirectories(const std::vector<std::string>& paths,
                                   int wait_milliseconds, DirectoryLocks& locks,
                                   std::string& busy, bool* refused = nullptr);

// Releases the locks.
void UnlockDirectories(DirectoryLocks& locks);

}  // namespace toval::platform
