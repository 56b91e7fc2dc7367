#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/native_path-posix.h"
#include "platform/storage_sync.h"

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

// The way without a whole-file-system sync: everything one by one.
int SyncEach(const std::vector<std::string>& natives,
             const std::vector<File*>& open_files) {
  for (File* file : open_files) {
    if (file->is_open()) {
      const int result = SyncFile(*file);
      if (result != kOk) return result;
    }
  }
  for (const std::string& native : natives) {
    int result = SyncOne(native);
    if (result == kOk) result = SyncOne(DirectoryOf(native));
    if (result != kOk) return result;
  }
  return kOk;
}

}  // namespace

int SyncStorage(const std::vector<std::string>& paths,
                const std::vector<File*>& open_files) {
  std::vector<std::string> natives;
  for (const std::string& path : paths) {
    natives.push_back(path.empty() ? std::string(".")
                                   : posix::NativePath(path));
  }
  std::vector<dev_t> synced;
  for (const std::string& native : natives) {
    const int fd =
        open(DirectoryOf(native).c_str(), kOpenFlags | O_DIRECTORY);
    if (fd < 0) continue;
    struct stat status;
    bool done = fstat(fd, &status) == 0 &&
                std::find(synced.begin(), synced.end(), status.st_dev) !=
                    synced.end();
    int result = kOk;
    if (!done && syncfs(fd) != 0) {
      result = errno == ENOSYS ? kUnsupported : WriteError();
    }
    close(fd);
    if (result == kUnsupported) return SyncEach(natives, open_files);
    if (result != kOk) return result;
    if (!done) synced.push_back(status.st_dev);
  }
  // Open files elsewhere than on those file systems are synced alone.
  for (File* file : open_files) {
    struct stat status;
    if (!file->is_open() ||
        fstat(static_cast<int>(file->handle), &status) != 0 ||
        std::find(synced.begin(), synced.end(), status.st_dev) !=
            synced.end()) {
      continue;
    }
    const int result = SyncFile(*file);
    if (result != kOk) return result;
  }
  return kOk;
}

}  // namespace toval::platform
