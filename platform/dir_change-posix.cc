#include "platform/dir_change-posix.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/dir_change.h"
#include "platform/native-posix.h"

namespace toval::platform {
namespace {

enum class Stamping { kUnknown, kCoarse, kFinerAfterAsking };

// The status change time counts: a new, renamed or removed entry sets it,
// and no program can set it back.
bool StatusOf(const std::string& native, struct stat& status) {
  return stat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Since 6.13 some file systems stamp a change after a stamp was asked for
// finer than the clock's tick, and later than that stamp.
bool StampsEachChangeAfterAsking() {
  struct utsname names;
  int major = 0;
  int minor = 0;
  if (uname(&names) != 0 ||
      std::sscanf(names.release, "%d.%d", &major, &minor) != 2) {
    return false;
  }
  return major > 6 || (major == 6 && minor >= 13);
}

// How the file system of `native` stamps a change of a directory. Only the
// local file systems that stamp every change from this machine's clock
// count: a network file system stamps from its server's clock, whose tick
// and time this machine does not know. ext2 and ext3 give the number of
// ext4, and through their own drivers never stamp finer after asking, so
// that number counts as a coarse one.
Stamping StampingOf(const std::string& native) {
  struct statfs system;
  if (statfs(native.c_str(), &system) != 0) return Stamping::kUnknown;
  switch (static_cast<unsigned long>(system.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
      return Stamping::kCoarse;
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return Stamping::kFinerAfterAsking;
    default:
      return Stamping::kUnknown;
  }
}

// The coarse clock the system stamps changes from. The library's answer
// costs no call; a process whose clock is shifted behind the system's (a
// test's frozen clock) asks the system directly.
bool CoarseNow(const struct timespec& stamp, struct timespec& now) {
  if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return false;
  if (now.tv_sec + 1 >= stamp.tv_sec) return true;
  return syscall(SYS_clock_gettime, CLOCK_REALTIME_COARSE, &now) == 0;
}

}  // namespace

namespace posix {

bool LaterChangesShow(const struct timespec& stamp, const struct timespec& now,
                      bool finer_after_asking) {
  if (stamp.tv_nsec == 0) return now.tv_sec > stamp.tv_sec;
  if (stamp.tv_sec != now.tv_sec || stamp.tv_nsec != now.tv_nsec) {
    return true;
  }
  return finer_after_asking;
}

}  // namespace posix

namespace {

// Whether every later change of a directory of `native` stamped `stamp`
// gets another stamp.
bool LaterChangesShowIn(const std::string& native,
                        const struct timespec& stamp) {
  const Stamping stamping = StampingOf(native);
  if (stamping == Stamping::kUnknown) return false;
  struct timespec now;
  if (!CoarseNow(stamp, now)) return false;
  return posix::LaterChangesShow(
      stamp, now,
      stamping == Stamping::kFinerAfterAsking && StampsEachChangeAfterAsking());
}

std::string NativeDirectory(std::string_view directory) {
  return directory.empty() ? std::string(".") : posix::NativePath(directory);
}

}  // namespace

DirChange DirectoryChange(std::string_view directory) {
  DirChange change;
  const std::string native = NativeDirectory(directory);
  struct stat status;
  if (!StatusOf(native, status)) return change;
  change.seconds = status.st_ctim.tv_sec;
  change.nanoseconds = status.st_ctim.tv_nsec;
  change.device = static_cast<std::uint64_t>(status.st_dev);
  change.inode = static_cast<std::uint64_t>(status.st_ino);
  change.known = LaterChangesShowIn(native, status.st_ctim);
  return change;
}

bool UnchangedSince(const DirChange& before, std::string_view directory) {
  if (!before.known) return false;
  struct stat status;
  return StatusOf(NativeDirectory(directory), status) &&
         status.st_ctim.tv_sec == before.seconds &&
         status.st_ctim.tv_nsec == before.nanoseconds &&
         static_cast<std::uint64_t>(status.st_dev) == before.device &&
         static_cast<std::uint64_t>(status.st_ino) == before.inode;
}

}  // namespace toval::platform
