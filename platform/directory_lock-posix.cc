#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <tuple>

#include "platform/clock.h"
#include "platform/directory_lock.h"
#include "platform/native-posix.h"
#include "platform/native.h"

namespace toval::platform {
namespace {

struct OpenDirectory {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
};

// The directory of `path` opened for locking, or fd -1.
OpenDirectory Open(const std::string& path) {
  OpenDirectory dir;
  dir.path = path;
  const std::string native = path.empty() ? "." : posix::NativePath(path);
  dir.fd = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat status;
  if (dir.fd >= 0 && fstat(dir.fd, &status) == 0) {
    dir.device = status.st_dev;
    dir.inode = status.st_ino;
  } else if (dir.fd >= 0) {
    close(dir.fd);
    dir.fd = -1;
  }
  return dir;
}

enum class Taken { kHeld, kBusy, kNoLocks };

// Waits for the lock, polling at growing intervals: a run lasts
// milliseconds, so the wait is short. `left` is the time still to wait in
// all; it counts the pauses slept rather than reading a clock, so that a
// clock stopped or set back cannot make the wait endless.
Taken Take(int fd, std::int64_t& left) {
  int pause = 1;
  while (true) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Taken::kHeld;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return Taken::kNoLocks;
    if (left <= 0) return Taken::kBusy;
    const int nap = static_cast<int>(std::min<std::int64_t>(pause, left));
    SleepMilliseconds(nap);
    left -= nap;
    pause = std::min(pause * 2, 50);
  }
}

}  // namespace

bool TakeLocks(const std::vector<std::string>& paths, int wait_milliseconds,
               DirectoryLocks& taken, std::string& busy) {
  std::vector<OpenDirectory> dirs;
  for (const std::string& path : paths) {
    OpenDirectory dir = Open(path);
    if (dir.fd >= 0) dirs.push_back(dir);
  }
  auto identity = [](const OpenDirectory& d) {
    return std::tie(d.device, d.inode);
  };
  std::sort(dirs.begin(), dirs.end(), [&](const auto& a, const auto& b) {
    return identity(a) < identity(b);
  });
  std::int64_t left = wait_milliseconds;
  bool all = true;
  bool last_held = false;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    // The same directory under two names is locked once.
    if (i > 0 && identity(dirs[i]) == identity(dirs[i - 1])) {
      close(dirs[i].fd);
      if (last_held) taken.held.push_back(dirs[i].path);
      continue;
    }
    const Taken result = all ? Take(dirs[i].fd, left) : Taken::kNoLocks;
    if (result == Taken::kBusy) {
      busy = dirs[i].path;
      all = false;
    }
    last_held = result == Taken::kHeld;
    if (last_held) {
      taken.handles.push_back(dirs[i].fd);
      taken.held.push_back(dirs[i].path);
    } else {
      close(dirs[i].fd);
    }
  }
  return all;
}

void ReleaseLock(std::intptr_t handle) { close(static_cast<int>(handle)); }

}  // namespace toval::platform
