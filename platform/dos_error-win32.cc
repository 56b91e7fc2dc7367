#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/dos_error.h"

namespace toval::platform {
namespace {

// Windows keeps the DOS numbers for the errors DOS had; the later ones
// are folded into the nearest of those.
int OpenError(DWORD native_error) {
  switch (native_error) {
    case ERROR_FILE_NOT_FOUND:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NOT_READY:
      return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyOpenFiles;
    default:
      // DOS refuses every other open or create as access denied: no
      // permission, a file in use, a read-only disk, an existing name.
      return kAccessDenied;
  }
}

}  // namespace

int DosErrorFromNative(int native_error, Operation operation) {
  const auto error = static_cast<DWORD>(native_error);
  switch (error) {
    case ERROR_SUCCESS:
      return kOk;
    case ERROR_INVALID_HANDLE:
      return kFileNotOpen;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kDiskWriteError;
    default:
      break;
  }
  if (operation == Operation::kOpen) return OpenError(error);
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kAccessDenied;
    default:
      return operation == Operation::kRead ? kDiskReadError : kDiskWriteError;
  }
}

}  // namespace toval::platform
