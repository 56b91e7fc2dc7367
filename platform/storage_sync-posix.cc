#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/native-posix.h"
#include "platform/native.h"

namespace toval::platform {
namespace {

constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

int WriteError() { return DosErrorFromNative(errno, Operation::kWrite); }

// The directory that holds `native`, or `native` itself when it is one.
std::string DirectoryOf(const std::string& native) {
  struct stat status;
  if (stat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return native;
  }
  const std::size_t slash = native.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native.substr(0, slash);
}

// Syncs what `native` names by itself; a missing entry is passed over.
int SyncOne(const std::string& native) {
  const int fd = open(native.c_str(), kOpenFlags);
  if (fd < 0) return kOk;  // missing, or not ours to open
  int result = kOk;
  while (fsync(fd) != 0) {
    if (errno == EINTR) continue;
    // Devices and pipes keep nothing to sync.
    if (errno != EINVAL) result = WriteError();
    break;
  }
  close(fd);
  return result;
}

// Syncs `native` unless it was synced already by this call.
int SyncOnce(const std::string& native, std::vector<std::string>& synced) {
  if (std::find(synced.begin(), synced.end(), native) != synced.end()) {
    return kOk;
  }
  synced.push_back(native);
  return SyncOne(native);
}

}  // namespace

// Each file by itself rather than the whole file system at once: a sync of
// the file system would wait for every other program's writes too, a
// mailer's transfer under way among them.
int SyncPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> synced;
  synced.reserve(2 * paths.size());  // each path and its directory
  for (const std::string& path : paths) {
    const std::string native =
        path.empty() ? std::string(".") : posix::NativePath(path);
    int result = SyncOnce(native, synced);
    // A directory the run found whole is its own directory: no question.
    if (result == kOk && !posix::KnownDirectory(path)) {
      result = SyncOnce(DirectoryOf(native), synced);
    }
    if (result != kOk) return result;
  }
  return kOk;
}

int SyncFilesOnly(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const int result = SyncOne(posix::NativePath(path));
    if (result != kOk) return result;
  }
  return kOk;
}

}  // namespace toval::platform
