#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <tuple>
#include <utility>

#include "platform/clock.h"
#include "platform/dir_lock.h"
#include "platform/native-posix.h"
#include "platform/native.h"

namespace toval::platform {
namespace {

// The lock file's name: hidden, and no DOS name, so no search shows it.
constexpr char kLockFileName[] = ".toval.lock";
constexpr mode_t kLockFileMode = 0600;

struct OpenDirectory {
  int fd = -1;    // the lock file, or the directory itself
  int error = 0;  // errno of a lock that cannot be had, when fd is -1
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
};

// A lock file made by root is given to the directory's owner, and one
// that others could open is closed to them, so that the next run (as the
// owner) can open it and nobody else can.
void MakePrivate(int fd, const struct stat& directory,
                 const struct stat& lock) {
  if (posix::RunsAsSuperuser() &&
      (lock.st_uid != directory.st_uid || lock.st_gid != directory.st_gid)) {
    if (fchown(fd, directory.st_uid, directory.st_gid) != 0) return;
  }
  if ((lock.st_mode & 07777) != kLockFileMode) fchmod(fd, kLockFileMode);
}

// The lock file of the open directory `dir_fd`, opened (made when missing)
// without following a link or waiting on a FIFO; -1 with errno set.
int OpenLockFile(int dir_fd, const struct stat& directory) {
  constexpr int kFlags =
      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  // The file stays from run to run: it is opened as it is first, since an
  // open that may create takes the directory's own lock (several times
  // the cost of the plain open here).
  int fd = openat(dir_fd, kLockFileName, kFlags, kLockFileMode);
  if (fd < 0 && errno == ENOENT) {
    fd = openat(dir_fd, kLockFileName, kFlags | O_CREAT, kLockFileMode);
  }
  if (fd < 0) return -1;
  struct stat lock = {};
  if (fstat(fd, &lock) != 0 || !S_ISREG(lock.st_mode)) {
    // A directory of the name is refused as the open that may create
    // refuses it.
    const bool directory_there = S_ISDIR(lock.st_mode);
    close(fd);
    errno = directory_there ? EISDIR : EINVAL;
    return -1;
  }
  MakePrivate(fd, directory, lock);
  return fd;
}

// Whether the open directory `dir_fd` holds an entry of the lock file's
// name, of any kind.
bool LockFileThere(int dir_fd) {
  const int saved = errno;
  struct stat entry;
  const bool there =
      fstatat(dir_fd, kLockFileName, &entry, AT_SYMLINK_NOFOLLOW) == 0;
  errno = saved;
  return there;
}

// The directory of `path` opened for locking: its lock file, or the
// directory itself when this user may not make files in it and there is
// no lock file. fd -1 when
// the directory is missing (error 0) or its lock cannot be had.
OpenDirectory Open(const std::string& path) {
  OpenDirectory dir;
  dir.path = path;
  constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  // The directory as spelled first: when it is there, the open answers
  // for the look-up too.
  std::string native = path.empty() ? "." : posix::SpelledPath(path);
  int dir_fd = open(native.c_str(), kDirectoryFlags);
  if (dir_fd >= 0) {
    if (!path.empty()) posix::KeepOpenedDirectory(path, native);
  } else if (errno == ENOENT && !path.empty()) {
    std::string other = posix::NativePath(path);
    if (other != native) {
      native = std::move(other);
      dir_fd = open(native.c_str(), kDirectoryFlags);
    }
  }
  struct stat status;
  if (dir_fd < 0 || fstat(dir_fd, &status) != 0) {
    // A missing directory, or a file where it should be, has nothing to
    // guard: the run fails where it uses it.
    if (errno != ENOENT && errno != ENOTDIR) dir.error = errno;
    if (dir_fd >= 0) close(dir_fd);
    return dir;
  }
  dir.device = status.st_dev;
  dir.inode = status.st_ino;
  posix::NoteNativeDirectoryOwner(native, status);
  dir.fd = OpenLockFile(dir_fd, status);
  if (dir.fd >= 0) {
    close(dir_fd);
  } else if ((errno == EACCES || errno == EPERM || errno == EROFS) &&
             !LockFileThere(dir_fd)) {
    // No lock file, and none can be made: the directory itself is locked.
    dir.fd = dir_fd;
  } else {
    // A lock file this user cannot open is another user's: locking the
    // directory instead would not keep that user's runs out.
    dir.error = errno;
    close(dir_fd);
  }
  return dir;
}

enum class Taken { kHeld, kBusy, kRefused };

// Waits for the lock, polling at growing intervals: a run lasts
// milliseconds, so the wait is short. `left` is the time still to wait in
// all; it counts the pauses slept rather than reading a clock, so that a
// clock stopped or set back cannot make the wait endless.
Taken Take(int fd, std::int64_t& left) {
  int pause = 1;
  while (true) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Taken::kHeld;
    if (errno == EINTR) continue;
    // Any other failure (a file system without locks) leaves the
    // directory unguarded: the run must not go on as if it were locked.
    if (errno != EWOULDBLOCK) return Taken::kRefused;
    if (left <= 0) return Taken::kBusy;
    const int nap = static_cast<int>(std::min<std::int64_t>(pause, left));
    SleepMilliseconds(nap);
    left -= nap;
    pause = std::min(pause * 2, 50);
  }
}

}  // namespace

bool TakeLocks(const std::vector<std::string>& paths, int wait_milliseconds,
               DirectoryLocks& taken, std::string& busy, bool& refused) {
  std::vector<OpenDirectory> dirs;
  dirs.reserve(paths.size());
  taken.handles.reserve(paths.size());
  taken.held.reserve(paths.size());
  for (const std::string& path : paths) {
    OpenDirectory dir = Open(path);
    if (dir.fd >= 0) {
      dirs.push_back(std::move(dir));
    } else if (dir.error != 0 && !refused) {
      busy = path;
      refused = true;
    }
  }
  if (refused) {
    for (const OpenDirectory& dir : dirs) close(dir.fd);
    return false;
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
      if (last_held) taken.held.push_back(std::move(dirs[i].path));
      continue;
    }
    const Taken result = all ? Take(dirs[i].fd, left) : Taken::kBusy;
    if (all && result != Taken::kHeld) {
      busy = dirs[i].path;
      refused = result == Taken::kRefused;
      all = false;
    }
    last_held = result == Taken::kHeld;
    if (last_held) {
      taken.handles.push_back(dirs[i].fd);
      taken.held.push_back(std::move(dirs[i].path));
    } else {
      close(dirs[i].fd);
    }
  }
  return all;
}

void ReleaseLock(std::intptr_t handle) { close(static_cast<int>(handle)); }

}  // namespace toval::platform
