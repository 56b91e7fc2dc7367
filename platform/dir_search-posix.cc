/*
 * Reads a whole directory at once and keeps the entries that a DOS pattern and attribute mask
 * admit. FindFirst splits the path, has ReadDirectory and AddEntry fill the search, sorts it and
 * leaves the answer to FindNext. Failures other than a missing directory are noted in
 * `search.error`.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/native-posix.h"
#include "platform/native.h"
#include "support/dos_name.h"

namespace toval::platform {
namespace {

// Adds the entry `name` of the directory to the search when the system can
// tell what it is (a dangling link cannot) and the mask admits it.
void AddEntry(int directory_fd, const std::string& native_directory,
              const std::string& name, std::uint8_t mask, DirSearch& search) {
  struct stat status;
  if (fstatat(directory_fd, name.c_str(), &status, 0) != 0) return;
  DirEntry entry;
  if (posix::EntryOf(status, posix::JoinedPath(native_directory, name).c_str(),
                     name, mask, entry)) {
    search.entries.push_back(std::move(entry));
  }
}

void ReadDirectory(const std::string& native_directory,
                   std::string_view pattern, std::uint8_t mask,
                   DirSearch& search) {
  const char* opened =
      native_directory.empty() ? "." : native_directory.c_str();
  const int fd = open(opened, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // A missing directory counts as one without a match, so no error is noted; EACCES, for one,
    // becomes 5.
    if (errno != ENOENT) {
      search.error = DosErrorFromNative(errno, Operation::kOpen);
    }
    return;
  }
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    search.error = DosErrorFromNative(errno, Operation::kOpen);
    // fdopendir takes the descriptor over only on success, so it is closed here, after errno has
    // been read.
    close(fd);
    return;
  }
  const DosPattern prepared(pattern);
  errno = 0;
  while (const dirent* native_entry = readdir(dir)) {
    if (prepared.MatchesDosName(native_entry->d_name)) {
      AddEntry(dirfd(dir), native_directory, native_entry->d_name, mask,
               search);
    }
    // readdir gives null both at the end and on failure, and only errno tells which. A dangling
    // link leaves ENOENT behind from fstatat, which would pass for a read error if it came last.
    errno = 0;
  }
  if (errno != 0) search.error = DosErrorFromNative(errno, Operation::kRead);
  closedir(dir);
}

}  // namespace

bool FindFirst(std::string_view path, std::uint8_t mask, DirSearch& search,
               DirEntry& entry) {
  search = DirSearch{};
  SearchParts parts;
  if (!SplitNativePath(path, parts)) return false;
  ReadDirectory(parts.directory, parts.pattern, mask, search);
  SortByName(search);
  return FindNext(search, entry);
}

}  // namespace toval::platform
