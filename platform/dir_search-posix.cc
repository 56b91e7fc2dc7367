#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dir_cache-posix.h"
#include "platform/dir_search.h"
#include "platform/native_path-posix.h"

namespace toval::platform {
namespace {

constexpr std::int64_t kLargestSize = 2147483647;

// The bits a file server keeps beside the file, except the kind of the
// entry, which comes from the system itself.
std::uint8_t StoredAttributes(const std::string& native) {
  return posix::StoredDosAttributes(native) & ~(kAttrVolume | kAttrDirectory);
}

// Gives the attributes of a plain file or directory. Anything else (FIFO,
// socket, device) is a system file, so that an ordinary search never hands
// out something that could block when opened.
std::uint8_t KindAttributes(const struct stat& status) {
  std::uint8_t bits = 0;
  if (S_ISDIR(status.st_mode)) {
    bits = kAttrDirectory;
  } else if (S_ISREG(status.st_mode)) {
    bits = kAttrArchive;
  } else {
    bits = kAttrSystem | kAttrArchive;
  }
  if ((status.st_mode & S_IWUSR) == 0) bits |= kAttrReadOnly;
  return bits;
}

// Fills `entry` from the status of `name`; false when the mask keeps it out.
bool EntryOf(const struct stat& status, const std::string& native_directory,
             const std::string& name, std::uint8_t mask, DirEntry& entry) {
  entry.name = name;
  entry.attributes = KindAttributes(status) |
                     StoredAttributes(native_directory + name);
  if (!MaskAdmits(mask, entry.attributes)) return false;
  entry.size = 0;
  if (S_ISREG(status.st_mode)) {
    entry.size = static_cast<std::int32_t>(
        std::min<std::int64_t>(status.st_size, kLargestSize));
  }
  return true;
}

// Adds the entry `name` of the directory to the search when the system can
// tell what it is (a dangling link cannot) and the mask admits it.
void AddEntry(int directory_fd, const std::string& native_directory,
              const std::string& name, std::uint8_t mask, DirSearch& search) {
  struct stat status;
  if (fstatat(directory_fd, name.c_str(), &status, 0) != 0) return;
  DirEntry entry;
  if (EntryOf(status, native_directory, name, mask, entry)) {
    search.entries.push_back(std::move(entry));
  }
}

void ReadDirectory(const std::string& native_directory,
                   std::string_view pattern, std::uint8_t mask,
                   DirSearch& search) {
  const char* opened =
      native_directory.empty() ? "." : native_directory.c_str();
  const int fd = open(opened, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return;
  }
  while (const dirent* native_entry = readdir(dir)) {
    const std::string name = native_entry->d_name;
    if (!IsDosName(name) || !MatchesPattern(pattern, name)) continue;
    AddEntry(dirfd(dir), native_directory, name, mask, search);
  }
  closedir(dir);
}

}  // namespace

namespace posix {

bool SplitSearchPath(std::string_view path, SearchPath& parts) {
  path = path.substr(0, std::min(path.size(), kMaxSearchPath));
  path = path.substr(0, path.find('\0'));
  const std::size_t separator = path.find_last_of("\\/");
  const std::size_t name_start =
      separator == std::string_view::npos ? 0 : separator + 1;
  parts.pattern = std::string(path.substr(name_start));
  parts.native_directory.clear();
  if (parts.pattern.empty()) return false;
  if (name_start > 0) {
    parts.native_directory = NativePath(path.substr(0, name_start));
  }
  return true;
}

bool NativeEntry(const std::string& native_directory, const std::string& name,
                 std::uint8_t mask, DirEntry& entry) {
  struct stat status;
  if (stat((native_directory + name).c_str(), &status) != 0) return false;
  return EntryOf(status, native_directory, name, mask, entry);
}

void SortByName(DirSearch& search) {
  std::sort(search.entries.begin(), search.entries.end(),
            [](const DirEntry& a, const DirEntry& b) {
              return a.name < b.name;  // std::string compares bytes unsigned
            });
}

}  // namespace posix

bool FindFirst(std::string_view path, std::uint8_t mask, DirSearch& search,
               DirEntry& entry) {
  search = DirSearch{};
  posix::SearchPath parts;
  if (!posix::SplitSearchPath(path, parts)) return false;
  ReadDirectory(parts.native_directory, parts.pattern, mask, search);
  posix::SortByName(search);
  return FindNext(search, entry);
}

}  // namespace toval::platform
