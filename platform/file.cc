/*
 * Builds the checks, loops and step sequences that need no system call here on top of the native
 * functions.
 */
#include "platform/file.h"

#include <tuple>

#include "platform/dos_error.h"
#include "platform/native.h"

namespace toval::platform {

int FileSize(File& file, std::int64_t& size) {
  size = 0;
  if (!file.is_open()) return kFileNotOpen;
  return NativeFileSize(file, size);
}

int ReadAt(File& file, std::int64_t offset, char* buffer, std::size_t size,
           std::size_t& got) {
  got = 0;
  if (!file.is_open()) return kFileNotOpen;
  // One read may give fewer bytes than asked, so it goes on until the buffer is full or a read
  // gives 0, the end of the file.
  while (got < size) {
    std::size_t read = 0;
    const int result = ReadOnceAt(file, offset + static_cast<std::int64_t>(got),
                                  buffer + got, size - got, read);
    if (result != kOk) return result;
    if (read == 0) break;
    got += read;
  }
  return kOk;
}

int WriteNewFileSynced(std::string_view path, std::string_view bytes) {
  // Best effort: the create below tells.
  std::ignore = RemoveFile(path);
  File file;
  int code = CreateNewFile(path, file);
  if (code != kOk) return code;
  code = WriteFile(file, bytes.data(), bytes.size());
  if (code == kOk) code = SyncFile(file);
  // Closes after a failed write or sync too; the earlier error wins over that of the close.
  const int closed = CloseFile(file);
  return code != kOk ? code : closed;
}

}  // namespace toval::platform
