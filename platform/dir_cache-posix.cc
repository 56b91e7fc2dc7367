// The POSIX half of the kept listings: every name a directory holds is
// kept, not only its DOS names, since the path lookup finds a stored name
// in any case through them.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dir_cache.h"
#include "platform/dir_search.h"
#include "platform/dos_name.h"
#include "platform/native-posix.h"
#include "platform/native.h"

namespace toval::platform {

// The directory in its native form already names one listing.
std::string ListingKey(const std::string& directory) { return directory; }

bool ReadNames(const std::string& directory, std::string& names) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return false;
  while (const dirent* entry = readdir(dir)) {
    names.append(entry->d_name);
    names.push_back('\0');
  }
  closedir(dir);
  return true;
}

bool NativeEntry(const std::string& directory, const std::string& name,
                 std::uint8_t mask, DirEntry& entry) {
  struct stat status;
  if (stat((directory + name).c_str(), &status) != 0) return false;
  return posix::EntryOf(status, directory, name, mask, entry);
}

// The system finds only the exact name, so each spelling is asked for.
Spelling SpellingIn(const std::string& directory, const std::string& name,
                    std::uint8_t mask, DirEntry& entry) {
  const Spelling spelling =
      TrySpellings(name, [&](const std::string& candidate) {
        return NativeEntry(directory, candidate, mask, entry);
      });
  if (spelling != Spelling::kUndecided) return spelling;
  return NativeEntry(directory, name, mask, entry) ? Spelling::kFound
                                                   : Spelling::kUndecided;
}

}  // namespace toval::platform
