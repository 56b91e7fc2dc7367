#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "platform/dos_error.h"

namespace toval::platform {
namespace {

DWORD last_native_error = ERROR_SUCCESS;
int last_dos_error = 0;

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

int DosNumberOf(int native_error, Operation operation) {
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

}  // namespace

int DosErrorFromNative(int native_error, Operation operation) {
  const int dos_error = DosNumberOf(native_error, operation);
  if (dos_error != kOk) {
    last_native_error = static_cast<DWORD>(native_error);
    last_dos_error = dos_error;
  }
  return dos_error;
}

int LastNotedDosError() { return last_dos_error; }

std::string LastErrorText() {
  if (last_native_error == ERROR_SUCCESS) return std::string();
  char text[256] = {};
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, last_native_error, 0, text, sizeof text, nullptr);
  std::string shown(text, length);
  // The system's text ends in a line end, which a diagnostic line has its
  // own of.
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r' ||
                            shown.back() == ' ' || shown.back() == '.')) {
    shown.pop_back();
  }
  if (shown.empty()) {
    shown = "system error " + std::to_string(last_native_error);
  }
  return shown;
}

}  // namespace toval::platform
