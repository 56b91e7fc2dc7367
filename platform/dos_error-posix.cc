/*
 * Turns errno values into DOS numbers and remembers the last failure, so that the system's words
 * for it can be asked for later. DosErrorFromNative sets both remembered values together;
 * LastNotedDosError and LastErrorText read them back.
 */
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos_error.h"

namespace toval::platform {
namespace {

int last_native_error = 0;
int last_dos_error = 0;

int OpenError(int native_error) {
  switch (native_error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    default:
      // DOS refuses every other open or create as access denied: no
      // permission, a read-only disk, a directory, a full directory.
      return kAccessDenied;
  }
}

int DosNumberOf(int native_error, Operation operation) {
  if (native_error == 0) return kOk;
  // Tested before the operation, so a bad descriptor gives 103 even for an open.
  if (native_error == EBADF) return kFileNotOpen;
  if (operation == Operation::kOpen) return OpenError(native_error);
  switch (native_error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return kAccessDenied;
    default:
      // ENOSPC on a write gives 101, EIO on a read 100.
      return operation == Operation::kRead ? kDiskReadError : kDiskWriteError;
  }
}

}  // namespace

int DosErrorFromNative(int native_error, Operation operation) {
  const int dos_error = DosNumberOf(native_error, operation);
  // A zero code leaves the earlier failure remembered.
  if (dos_error != kOk) {
    last_native_error = native_error;
    last_dos_error = dos_error;
  }
  return dos_error;
}

int LastNotedDosError() { return last_dos_error; }

std::string LastErrorText() {
  if (last_native_error == 0) return std::string();
  return std::strerror(last_native_error);
}

}  // namespace toval::platform
