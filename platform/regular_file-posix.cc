/*
 * Opens the entry first and judges it afterwards by its descriptor, so the type checked is that of
 * the very file handed to the caller, even if the name changes meanwhile.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_error.h"
#include "platform/native-posix.h"
#include "platform/regular_file.h"

namespace toval::platform {

int OpenRegularFile(std::string_view path, File& file) {
  const std::string native = posix::NativePath(path);
  if (native.empty()) return kFileNotFound;
  // O_NONBLOCK makes the open of a FIFO without a writer return at once, so that the type check
  // below can refuse it.
  const int fd = open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK |
                                          O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int native_error = errno;
    if (native_error == ENOENT) return posix::MissingPathError(native);
    // O_NOFOLLOW refuses a link as its last component with ELOOP.
    if (native_error == ELOOP) return kAccessDenied;
    return DosErrorFromNative(native_error, Operation::kOpen);
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return kAccessDenied;
  }
  // Only the open needed O_NONBLOCK; the caller gets a descriptor with ordinary blocking reads.
  const int status_flags = fcntl(fd, F_GETFL);
  if (status_flags >= 0) fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK);
  file.handle = fd;
  file.writable = false;
  return kOk;
}

}  // namespace toval::platform
