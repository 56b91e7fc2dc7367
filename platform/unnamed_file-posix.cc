#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_error.h"
#include "platform/native-posix.h"
#include "platform/unnamed_file.h"

namespace toval::platform {
namespace {

constexpr mode_t kNewFileMode = 0666;  // the umask takes its share

// The name through which the system lets a process link its own open
// file into a directory.
std::string ProcessPathOf(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

bool Unsupported(int native_error) {
  return native_error == EOPNOTSUPP || native_error == EISDIR ||
         native_error == EINVAL || native_error == ENOSYS;
}

}  // namespace

int CreateUnnamedFile(std::string_view directory, File& file) {
  const std::string native =
      directory.empty() ? std::string(".") : posix::NativePath(directory);
  const int fd =
      open(native.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kNewFileMode);
  if (fd < 0) {
    if (Unsupported(errno)) return kUnsupported;
    if (errno == ENOENT || errno == ENOTDIR) return kPathNotFound;
    return DosErrorFromNative(errno, Operation::kOpen);
  }
  file = {};
  file.handle = fd;
  file.writable = true;
  posix::GiveToNativeDirectoryOwner(file, native);
  return kOk;
}

namespace {

// The path to link the unnamed file to, or nothing when an entry of the
// name exists in any case (5) or the name is no creatable one (3).
int LinkPathFor(std::string_view path, bool listed_free, std::string& native) {
  if (listed_free) {
    return posix::NativePathForFreeName(path, native) ? kOk : kPathNotFound;
  }
  bool exists = false;
  bool asked = false;
  if (!posix::NativePathForCreate(path, native, exists, &asked)) {
    return kPathNotFound;
  }
  // The run's listing of the directory may be older than an entry another
  // program made meanwhile in another case: unless every spelling was just
  // asked for, the directory is read again.
  if (exists || (!asked && posix::EntryExists(path, /*afresh=*/true))) {
    return kAccessDenied;
  }
  return kOk;
}

}  // namespace

int NameUnnamedFile(File& file, std::string_view path, bool listed_free) {
  if (!file.is_open()) return kFileNotOpen;
  std::string native;
  if (const int refused = LinkPathFor(path, listed_free, native);
      refused != kOk) {
    return refused;
  }
  const std::string source = ProcessPathOf(static_cast<int>(file.handle));
  if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, native.c_str(),
             AT_SYMLINK_FOLLOW) == 0) {
    return kOk;
  }
  if (errno == EEXIST) return kAccessDenied;
  if (errno == ENOENT) {
    // Without the process's own view of its files (no /proc) the file can
    // never be named by an ordinary user: the caller copies it instead.
    struct stat status;
    if (stat(source.c_str(), &status) != 0) return kUnsupported;
    return posix::MissingPathError(native);
  }
  // Some file systems make a file without a name but cannot link it.
  if (Unsupported(errno) || errno == EPERM) return kUnsupported;
  return DosErrorFromNative(errno, Operation::kWrite);
}

}  // namespace toval::platform
