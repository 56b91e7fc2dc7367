#include <cerrno>

#include "platform/dos_error.h"

namespace toval::platform {
namespace {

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

}  // namespace

int DosErrorFromNative(int native_error, Operation operation) {
  if (native_error == 0) return kOk;
  if (native_error == EBADF) return kFileNotOpen;
  if (operation == Operation::kOpen) return OpenError(native_error);
  switch (native_error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return kAccessDenied;
    default:
      return operation == Operation::kRead ? kDiskReadError : kDiskWriteError;
  }
}

}  // namespace toval::platform
