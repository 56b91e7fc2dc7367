/*
 * Resolves both names to the entries they mean, refuses a target that is no plain file, then moves
 * one over the other. The kept listing learns the new name only after the move has succeeded.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "platform/dos_error.h"
#include "platform/native-win32.h"
#include "platform/replace_file.h"
#include "support/dos_name.h"

namespace toval::platform {
namespace {

// Missing counts as replaceable; a directory or device in the way does not.
bool IsPlainFileOrMissing(const std::wstring& native) {
  const DWORD attributes = GetFileAttributesW(native.c_str());
  // Any failure to read the attributes passes here, not absence alone; the move then decides.
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                        FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

}  // namespace

int RenameReplacing(std::string_view from, std::string_view to) {
  const std::wstring old_native = win32::PathForOpen(from);
  if (old_native.empty()) return kFileNotFound;
  if (!dos_name::IsCreatableName(to, win32::kSeparators)) return kPathNotFound;
  const std::wstring new_native = win32::PathForOpen(to);
  if (!IsPlainFileOrMissing(new_native)) return kAccessDenied;
  // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of becoming a copy.
  if (!MoveFileExW(old_native.c_str(), new_native.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return win32::LastMoveError();
  }
  win32::NoteNewName(to);
  return kOk;
}

}  // namespace toval::platform
