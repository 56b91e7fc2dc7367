// The Windows half of the kept listings: the names of a directory's 8.3
// view, since the file system finds names without regard to case.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dir_cache.h"
#include "platform/dir_listing_io.h"
#include "platform/dir_search.h"
#include "platform/environment.h"
#include "platform/native_path-win32.h"

namespace toval::platform {
namespace listing_io {

bool SplitPath(std::string_view path, ListingPath& parts) {
  win32::SearchParts native;
  if (!win32::SplitSearchPath(path, native)) return false;
  parts.directory = std::move(native.directory);
  parts.pattern = std::move(native.pattern);
  return true;
}

// One directory has one key however it is written: "IN\", "in/" and
// "C:\BBS\IN\" seen from C:\BBS are the same listing.
std::string ListingKey(const std::string& directory) {
  return FullPath(directory.empty() ? "." : directory + ".");
}

bool ReadNames(const std::string& directory,
               const std::function<void(std::string_view)>& add) {
  std::vector<DirEntry> view;
  if (!win32::DirectoryView(directory, view)) return false;
  for (const DirEntry& entry : view) add(entry.name);
  return true;
}

bool NativeEntry(const std::string& directory, const std::string& name,
                 std::uint8_t mask, DirEntry& entry) {
  return win32::NativeEntry(directory, name, mask, entry);
}

void SortByName(DirSearch& search) { win32::SortByName(search); }

Spelling SpellingIn(const std::string& directory, const std::string& name,
                    std::uint8_t mask, DirEntry& entry) {
  // The file system finds a name in every case at once, by its short name
  // too, just as the search's 8.3 view shows it.
  switch (win32::LookUp(directory, name, mask, entry)) {
    case win32::LookUpResult::kAdmitted:
      return Spelling::kFound;
    case win32::LookUpResult::kMissing:
    case win32::LookUpResult::kKeptOut:
      return Spelling::kMissing;
    default:
      return Spelling::kUndecided;
  }
}

}  // namespace listing_io

namespace win32 {

void NoteNewName(std::string_view path) {
  SearchParts parts;
  if (!SplitSearchPath(path, parts) || !IsDosName(parts.pattern)) return;
  // The file system finds an existing entry of the name in any case, and
  // the program has just opened that one.
  listing_io::AddListedName(parts.directory, parts.pattern, true);
}

}  // namespace win32
}  // namespace toval::platform
