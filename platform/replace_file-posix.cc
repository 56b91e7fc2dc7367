#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/dos_error.h"
#include "platform/native-posix.h"
#include "platform/replace_file.h"

namespace toval::platform {
namespace {

// A directory, device or link in the way is left alone: only a plain file
// is replaced.
bool IsPlainFile(const std::string& native) {
  struct stat status;
  return lstat(native.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

int RenameReplacing(std::string_view from, std::string_view to) {
  const std::string old_native = posix::NativePath(from);
  if (old_native.empty()) return kFileNotFound;
  std::string new_native;
  bool exists = false;
  if (!posix::NativePathForCreate(to, new_native, exists)) return kPathNotFound;
  if (exists && !IsPlainFile(new_native)) return kAccessDenied;
  if (std::rename(old_native.c_str(), new_native.c_str()) == 0) return kOk;
  const int native_error = errno;
  if (native_error == ENOENT) return posix::MissingPathError(old_native);
  return DosErrorFromNative(native_error, Operation::kWrite);
}

}  // namespace toval::platform
