#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/dos_error.h"
#include "platform/native-win32.h"
#include "platform/regular_file.h"

namespace toval::platform {
namespace {

constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file on a disk that is neither a directory nor a link (a reparse
// point, opened as itself): devices such as NUL and pipes are not.
bool IsRegular(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return false;
  return (information.dwFileAttributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

}  // namespace

int OpenRegularFile(std::string_view path, File& file) {
  const std::wstring native = win32::PathForOpen(path);
  if (native.empty()) return kFileNotFound;
  // Backup semantics let a directory open, so that it is refused here
  // with 5 like every other entry that is no regular file.
  HANDLE handle = CreateFileW(
      native.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return win32::LastDosError(Operation::kOpen);
  }
  if (!IsRegular(handle)) {
    CloseHandle(handle);
    return kAccessDenied;
  }
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  file.writable = false;
  return kOk;
}

}  // namespace toval::platform
