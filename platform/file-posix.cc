#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/native-posix.h"
#include "platform/native.h"
#include "platform/time_zone-posix.h"
#include "support/dos_name.h"

namespace toval::platform {
namespace {

constexpr mode_t kNewFileMode = 0666;  // the umask takes its share
constexpr int kCommonFlags = O_CLOEXEC | O_NOCTTY;

int OpenFailure(const std::string& native) {
  const int native_error = errno;
  if (native_error == ENOENT) return posix::MissingPathError(native);
  return DosErrorFromNative(native_error, Operation::kOpen);
}

// DOS keeps a read-only file read-only even for the system's owner: the
// owner's write bit, or the read-only bit a file server keeps beside it.
bool IsDosReadOnly(const std::string& native, const struct stat& status) {
  if ((status.st_mode & S_IWUSR) == 0) return true;
  return (posix::StoredDosAttributes(native) & kAttrReadOnly) != 0;
}

// 0 when `native`, whose status is `status`, may be written as a file:
// neither a directory nor read-only.
int CheckWritable(const std::string& native, const struct stat& status) {
  // Told as the system would, so that the failure's words say why.
  if (S_ISDIR(status.st_mode)) {
    return DosErrorFromNative(EISDIR, Operation::kOpen);
  }
  if (IsDosReadOnly(native, status)) return kAccessDenied;
  return kOk;
}

// 0 when `native` may be written as a file: missing, or neither a
// directory nor read-only.
int CheckWritable(const std::string& native) {
  struct stat status;
  if (stat(native.c_str(), &status) != 0) return kOk;
  return CheckWritable(native, status);
}

// Opens `path` with `flags` (open's own, O_NOCTTY and O_CLOEXEC added)
// under its name as spelled first, and under the spelling NativePath finds
// only when that name is missing: an existing file costs no look-up of
// its own. Gives the descriptor or -1 with errno set, and in `native` the
// path opened or last tried.
int OpenExisting(std::string_view path, int flags, std::string& native) {
  native = posix::SpelledPath(path);
  if (native.empty()) {
    errno = ENOENT;
    return -1;
  }
  // The mode is passed even where no file is made: open then stays the
  // call itself, not the fortified check of its flags.
  const int fd = open(native.c_str(), flags | kCommonFlags, kNewFileMode);
  if (fd >= 0 || errno != ENOENT) return fd;
  std::string other = posix::NativePath(path);
  if (other == native) {
    errno = ENOENT;
    return -1;
  }
  native = std::move(other);
  return open(native.c_str(), flags | kCommonFlags, kNewFileMode);
}

// Takes the descriptor `fd` just opened without waiting for the other end
// of a FIFO into `file`, made blocking again for plain reads and writes;
// on a regular file the flag changes nothing, and is left. A directory is
// refused.
int TakeOpened(int fd, File& file, bool writable,
               std::int64_t* size = nullptr) {
  struct stat status;
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    close(fd);
    return DosErrorFromNative(EISDIR, Operation::kOpen);
  }
  if (!S_ISREG(status.st_mode)) {
    const int status_flags = fcntl(fd, F_GETFL);
    if (status_flags >= 0) fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK);
  }
  file.handle = fd;
  file.writable = writable;
  file.device = static_cast<std::uint64_t>(status.st_dev);
  file.inode = static_cast<std::uint64_t>(status.st_ino);
  if (size != nullptr) *size = status.st_size;
  return kOk;
}

// Opens `native` as TakeOpened wants it.
int OpenNative(const std::string& native, int flags, File& file, bool writable,
               std::int64_t* size = nullptr) {
  const int fd =
      open(native.c_str(), flags | kCommonFlags | O_NONBLOCK, kNewFileMode);
  if (fd < 0) return OpenFailure(native);
  return TakeOpened(fd, file, writable, size);
}

// GiveToDirectoryOwner for the native path of the file just created.
void GiveToOwnerOfDirectoryOf(File& file, const std::string& native) {
  const std::size_t slash = native.find_last_of('/');
  posix::GiveToNativeDirectoryOwner(
      file, slash == std::string::npos ? "." : native.substr(0, slash + 1));
}

// Opens `path` for writing with `flags`, created when no entry of the name
// exists (any case); an existing one must be writable.
int CreateWritable(std::string_view path, int flags, File& file) {
  std::string native;
  bool exists = false;
  if (!posix::NativePathForCreate(path, native, exists)) return kPathNotFound;
  if (exists) {
    const int refused = CheckWritable(native);
    if (refused != kOk) return refused;
  }
  // The search saw no file of this name, so a link found here leads
  // nowhere: it is not followed to create whatever it names.
  const int opened =
      OpenNative(native, flags | O_CREAT | O_NOFOLLOW, file, true);
  if (opened == kOk && !exists) GiveToOwnerOfDirectoryOf(file, native);
  return opened;
}

int Descriptor(const File& file) { return static_cast<int>(file.handle); }

int ErrorOf(Operation operation) {
  return DosErrorFromNative(errno, operation);
}

bool Unsupported(int native_error) {
  return native_error == EINVAL || native_error == ENOSYS ||
         native_error == ENOTSUP || native_error == EOPNOTSUPP ||
         native_error == EPERM;
}

// Gives `from` the name `to` unless an entry of that name exists; gives 0
// or the native error. A file system that refuses the rename which never
// replaces gets a second name made and the first dropped; one without
// second names either gets a plain rename once the name is seen free.
int NameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (!Unsupported(errno)) return errno;
  if (link(from.c_str(), to.c_str()) == 0) {
    // Should the old name stay, it is only a second name of the complete
    // file: the next message made under it starts by dropping it.
    unlink(from.c_str());
    return 0;
  }
  if (!Unsupported(errno)) return errno;
  struct stat status;
  if (lstat(to.c_str(), &status) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

int OpenRead(std::string_view path, File& file) {
  std::string native;
  const int fd = OpenExisting(path, O_RDONLY | O_NONBLOCK, native);
  if (fd < 0) return native.empty() ? kFileNotFound : OpenFailure(native);
  return TakeOpened(fd, file, false);
}

int OpenRegularFile(std::string_view path, File& file) {
  std::string native;
  const int fd = OpenExisting(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, native);
  if (native.empty()) return kFileNotFound;
  if (fd < 0) {
    // A link gives ELOOP; a socket gives ENXIO.
    if (errno == ELOOP || errno == ENXIO) return kNotRegularFile;
    return OpenFailure(native);
  }
  struct stat status;
  if (fstat(fd, &status) != 0) {
    const int error = ErrorOf(Operation::kOpen);
    close(fd);
    return error;
  }
  if (!S_ISREG(status.st_mode)) {
    close(fd);
    return kNotRegularFile;
  }
  file.handle = fd;
  file.writable = false;
  file.device = static_cast<std::uint64_t>(status.st_dev);
  file.inode = static_cast<std::uint64_t>(status.st_ino);
  return kOk;
}

int CreateFile(std::string_view path, File& file) {
  return CreateWritable(path, O_WRONLY | O_TRUNC, file);
}

int CreateNewFile(std::string_view path, File& file) {
  std::string native;
  bool exists = false;
  if (!posix::NativePathForCreate(path, native, exists)) return kPathNotFound;
  if (exists) return kAccessDenied;
  const int opened =
      OpenNative(native, O_WRONLY | O_CREAT | O_EXCL, file, true);
  if (opened == kOk) GiveToOwnerOfDirectoryOf(file, native);
  return opened;
}

void GiveToDirectoryOwner(File& file, std::string_view directory) {
  posix::GiveToNativeDirectoryOwner(
      file, directory.empty() ? "." : posix::NativePath(directory));
}

int CreateForAppend(std::string_view path, File& file) {
  return CreateWritable(path, O_RDWR | O_APPEND, file);
}

int ProbeCreate(std::string_view path) {
  if (!IsCreatableName(path, "/\\")) return kPathNotFound;
  const std::string native = posix::NativePath(path);
  if (native.empty()) return kPathNotFound;
  struct stat status;
  if (lstat(native.c_str(), &status) == 0) {
    // CreateFile follows no link.
    if (S_ISLNK(status.st_mode)) return kPathNotFound;
    return CheckWritable(native);
  }
  if (errno != ENOENT) return DosErrorFromNative(errno, Operation::kOpen);
  const std::size_t slash = native.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? "." : native.substr(0, slash + 1);
  if (stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return kPathNotFound;
  }
  // The system's own answer: permissions, a read-only mount, a sandbox.
  if (access(directory.c_str(), W_OK | X_OK) != 0) {
    return DosErrorFromNative(errno, Operation::kOpen);
  }
  return kOk;
}

int OpenAppend(std::string_view path, File& file, std::int64_t* size) {
  // The name as spelled first: when it exists, it is what NativePath finds.
  std::string native = posix::SpelledPath(path);
  if (native.empty()) return kFileNotFound;
  struct stat status;
  int refused = kOk;
  if (stat(native.c_str(), &status) == 0) {
    refused = CheckWritable(native, status);
  } else {
    native = posix::NativePath(path);
    refused = CheckWritable(native);
  }
  if (refused != kOk) return refused;
  // Every write goes to the end (O_APPEND): the position is not moved.
  return OpenNative(native, O_RDWR | O_APPEND, file, true, size);
}

int ReadFile(File& file, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  if (!file.is_open()) return kFileNotOpen;
  while (true) {
    const ssize_t n = read(Descriptor(file), buffer, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return kOk;
    }
    if (errno != EINTR) return ErrorOf(Operation::kRead);
  }
}

int WriteFile(File& file, const char* buffer, std::size_t size) {
  if (!file.is_open()) return kFileNotOpen;
  if (!file.writable) return kFileNotOpenForOutput;
  while (size > 0) {
    const ssize_t n = write(Descriptor(file), buffer, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorOf(Operation::kWrite);
    }
    if (n == 0) return kDiskWriteError;
    buffer += n;
    size -= static_cast<std::size_t>(n);
  }
  return kOk;
}

int NativeFileSize(File& file, std::int64_t& size) {
  struct stat status;
  if (fstat(Descriptor(file), &status) != 0) return ErrorOf(Operation::kRead);
  size = status.st_size;
  return kOk;
}

int ReadOnceAt(File& file, std::int64_t offset, char* buffer, std::size_t size,
               std::size_t& read) {
  while (true) {
    const ssize_t n =
        pread(Descriptor(file), buffer, size, static_cast<off_t>(offset));
    if (n >= 0) {
      read = static_cast<std::size_t>(n);
      return kOk;
    }
    if (errno != EINTR) return ErrorOf(Operation::kRead);
  }
}

int TruncateFile(File& file, std::int64_t size) {
  if (!file.is_open()) return kFileNotOpen;
  if (!file.writable) return kFileNotOpenForOutput;
  while (ftruncate(Descriptor(file), static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return ErrorOf(Operation::kWrite);
  }
  // As on Windows, the next write goes at the new end, leaving no hole.
  if (lseek(Descriptor(file), static_cast<off_t>(size), SEEK_SET) < 0) {
    return ErrorOf(Operation::kWrite);
  }
  return kOk;
}

int CloseFile(File& file) {
  if (!file.is_open()) return kFileNotOpen;
  const int fd = Descriptor(file);
  file = {};
  // On this system the descriptor is gone even when close reports EINTR.
  if (close(fd) != 0 && errno != EINTR) return ErrorOf(Operation::kWrite);
  return kOk;
}

void StartWriteback(File& file) {
  // Only a hint: the sync that follows reports any failure.
  if (file.is_open()) {
    sync_file_range(Descriptor(file), 0, 0, SYNC_FILE_RANGE_WRITE);
  }
}

int SyncFile(File& file) {
  if (!file.is_open()) return kFileNotOpen;
  while (fsync(Descriptor(file)) != 0) {
    if (errno == EINTR) continue;
    // A device or pipe keeps nothing to sync.
    if (errno == EINVAL) return kOk;
    return ErrorOf(Operation::kWrite);
  }
  return kOk;
}

bool EntryExists(std::string_view path) { return posix::EntryExists(path); }

std::string EntryProblem(std::string_view path) {
  const std::string native = posix::NativePath(path);
  if (native.empty()) return "No such file or directory";
  struct stat status;
  if (lstat(native.c_str(), &status) == 0) return std::string();
  return std::strerror(errno);
}

std::string UseProblem(std::string_view path, Use use) {
  const std::string native = posix::NativePath(path);
  if (native.empty()) return "No such file or directory";
  int wanted = R_OK | X_OK;
  std::string checked = native;
  if (use == Use::kWriteInto) wanted = W_OK | X_OK;
  if (use == Use::kAppendOrMake) {
    wanted = W_OK;
    struct stat status;
    if (stat(native.c_str(), &status) != 0) {
      if (errno != ENOENT) return std::strerror(errno);
      // A missing file is made in its directory.
      const std::size_t slash = native.find_last_of('/');
      checked = slash == std::string::npos ? "." : native.substr(0, slash + 1);
      wanted = W_OK | X_OK;
    }
  }
  // The system's own answer for the real user, who runs the program:
  // permissions, a read-only mount.
  if (access(checked.c_str(), wanted) == 0) return std::string();
  return std::strerror(errno);
}

bool NamesOpenFile(std::string_view path, File& file, std::int64_t* size) {
  if (!file.is_open()) return false;
  // The name as spelled first: when it exists, it is what NativePath finds.
  std::string native = posix::SpelledPath(path);
  struct stat named;
  struct stat open;
  if (native.empty()) return false;
  if (stat(native.c_str(), &named) != 0) {
    if (errno != ENOENT) return false;
    native = posix::NativePath(path);
    if (stat(native.c_str(), &named) != 0) return false;
  }
  // The name's own status tells the size of the file it names.
  if (file.inode != 0) {
    if (static_cast<std::uint64_t>(named.st_dev) != file.device ||
        static_cast<std::uint64_t>(named.st_ino) != file.inode) {
      return false;
    }
  } else if (fstat(Descriptor(file), &open) != 0 ||
             named.st_dev != open.st_dev || named.st_ino != open.st_ino) {
    return false;
  }
  if (size != nullptr) *size = named.st_size;
  return true;
}

int RemoveFile(std::string_view path) {
  const std::string native = posix::NativePath(path);
  if (native.empty()) return kFileNotFound;
  if (unlink(native.c_str()) == 0) return kOk;
  return DosErrorFromNative(errno, Operation::kOpen);
}

int NameNewFile(std::string_view from, std::string_view to) {
  const std::string old_native = posix::NativePath(from);
  if (old_native.empty()) return kFileNotFound;
  std::string new_native;
  bool exists = false;
  bool asked = false;
  if (!posix::NativePathForCreate(to, new_native, exists, &asked)) {
    return kPathNotFound;
  }
  // The run's listing of the directory may be older than an entry another
  // program made meanwhile in another case: unless every spelling was just
  // asked for, the directory is read again.
  if (exists || (!asked && posix::EntryExists(to, /*afresh=*/true))) {
    return kAccessDenied;
  }
  const int native_error = NameWithoutReplacing(old_native, new_native);
  if (native_error == EEXIST) return kAccessDenied;
  if (native_error == ENOENT) return posix::MissingPathError(old_native);
  return DosErrorFromNative(native_error, Operation::kWrite);
}

int MoveIntoDirectory(std::string_view from, std::string_view directory,
                      std::string_view name) {
  const std::string old_native = posix::NativePath(from);
  if (old_native.empty()) return kFileNotFound;
  std::string new_native = posix::NativePath(directory);
  if (new_native.empty()) return kPathNotFound;
  new_native += '/';
  new_native += name;
  const int native_error = NameWithoutReplacing(old_native, new_native);
  if (native_error == 0) return kOk;
  if (native_error == EEXIST) return kAccessDenied;
  if (native_error == ENOENT) return posix::MissingPathError(old_native);
  return DosErrorFromNative(native_error, Operation::kWrite);
}

int GetFileStamp(File& file, DosStamp& stamp) {
  if (!file.is_open()) return kFileNotOpen;
  struct stat status;
  if (fstat(Descriptor(file), &status) != 0) return ErrorOf(Operation::kRead);
  posix::ReadTimeZone();
  struct tm local;
  if (localtime_r(&status.st_mtim.tv_sec, &local) == nullptr) {
    return kDiskReadError;
  }
  stamp = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
           local.tm_hour,        local.tm_min,     local.tm_sec & ~1};
  return kOk;
}

int GetFileModifiedSeconds(File& file, std::int64_t& seconds) {
  if (!file.is_open()) return kFileNotOpen;
  struct stat status;
  if (fstat(Descriptor(file), &status) != 0) return ErrorOf(Operation::kRead);
  seconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
  return kOk;
}

int SetFileStamp(File& file, const DosStamp& stamp) {
  if (!file.is_open()) return kFileNotOpen;
  struct tm local = {};
  local.tm_year = stamp.year - 1900;
  local.tm_mon = stamp.month - 1;
  local.tm_mday = stamp.day;
  local.tm_hour = stamp.hour;
  local.tm_min = stamp.minute;
  local.tm_sec = stamp.second;
  local.tm_isdst = -1;
  const time_t when = mktime(&local);
  if (when == static_cast<time_t>(-1)) return kDiskWriteError;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = when;
  times[1].tv_nsec = 0;
  if (futimens(Descriptor(file), times) != 0) {
    return ErrorOf(Operation::kWrite);
  }
  return kOk;
}

}  // namespace toval::platform
