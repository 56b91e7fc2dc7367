#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/dos_error.h"
#include "platform/native-win32.h"
#include "platform/native.h"

namespace toval::platform {
namespace {

// Flushes the file `path` names; a directory, a missing entry or a file
// this process may not write is passed over (the file system keeps
// directory entries in its own journal).
int FlushPath(const std::string& path) {
  const std::wstring native = win32::PathForOpen(path.empty() ? "." : path);
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return kOk;
  }
  HANDLE handle =
      CreateFileW(native.c_str(), GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return kOk;
  int result = kOk;
  if (GetFileType(handle) == FILE_TYPE_DISK && !FlushFileBuffers(handle)) {
    result = win32::LastDosError(Operation::kWrite);
  }
  CloseHandle(handle);
  return result;
}

}  // namespace

int SyncPaths(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const int result = FlushPath(path);
    if (result != kOk) return result;
  }
  return kOk;
}

// Directories keep no entries of their own to flush here.
int SyncFilesOnly(const std::vector<std::string>& paths) {
  return SyncPaths(paths);
}

}  // namespace toval::platform
