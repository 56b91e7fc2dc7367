// The POSIX half of the kept listings: every name a directory holds is
// kept, not only its DOS names, since the path lookup finds a stored name
// in any case through them.
#include "platform/dir_cache-posix.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dir_cache.h"
#include "platform/dir_listing_io.h"
#include "platform/dir_search.h"

namespace toval::platform {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

}  // namespace

namespace listing_io {

bool SplitPath(std::string_view path, ListingPath& parts) {
  posix::SearchPath native;
  if (!posix::SplitSearchPath(path, native)) return false;
  parts.directory = std::move(native.native_directory);
  parts.pattern = std::move(native.pattern);
  return true;
}

// The directory in its native form already names one listing.
std::string ListingKey(const std::string& directory) { return directory; }

bool ReadNames(const std::string& directory,
               const std::function<void(std::string_view)>& add) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return false;
  while (const dirent* entry = readdir(dir)) add(entry->d_name);
  closedir(dir);
  return true;
}

bool NativeEntry(const std::string& directory, const std::string& name,
                 std::uint8_t mask, DirEntry& entry) {
  return posix::NativeEntry(directory, name, mask, entry);
}

void SortByName(DirSearch& search) { posix::SortByName(search); }

// The system finds only the exact name, so each spelling is asked for.
Spelling SpellingIn(const std::string& directory, const std::string& name,
                    std::uint8_t mask, DirEntry& entry) {
  constexpr int kMostLetters = 4;
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (Upper(name[i]) != Lower(name[i])) letters.push_back(i);
  }
  if (letters.size() > kMostLetters) {
    return posix::NativeEntry(directory, name, mask, entry)
               ? Spelling::kFound
               : Spelling::kUndecided;
  }
  std::string spelling = name;
  for (unsigned bits = 0; bits < (1u << letters.size()); ++bits) {
    for (std::size_t k = 0; k < letters.size(); ++k) {
      const char c = name[letters[k]];
      spelling[letters[k]] = ((bits >> k) & 1u) != 0 ? Lower(c) : Upper(c);
    }
    if (posix::NativeEntry(directory, spelling, mask, entry)) {
      return Spelling::kFound;
    }
  }
  return Spelling::kMissing;
}

}  // namespace listing_io

namespace posix {

bool ListedIgnoringCase(const std::string& directory, std::string_view name,
                        std::string& match) {
  return listing_io::FirstListedIgnoringCase(
      directory, name,
      [&directory](std::string_view candidate) {
        struct stat status;
        return lstat((directory + std::string(candidate)).c_str(), &status) ==
               0;
      },
      match);
}

void NoteNewName(const std::string& directory, std::string_view name) {
  listing_io::AddListedName(directory, name, false);
}

}  // namespace posix
}  // namespace toval::platform
