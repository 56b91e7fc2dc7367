// The Windows half of the kept listings: the names of a directory's 8.3
// view, since the file system finds names without regard to case.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_cache.h"
#include "platform/dir_cache_state.h"
#include "platform/dir_search.h"
#include "platform/environment.h"
#include "platform/native-win32.h"
#include "platform/native.h"
#include "support/dos_name.h"

namespace toval::platform {

// One directory has one key however it is written: "IN\", "in/" and
// "C:\BBS\IN\" seen from C:\BBS are the same listing.
const std::string& ListingKey(const std::string& directory,
                              std::string& buffer) {
  buffer = FullPath(directory.empty() ? "." : directory + ".");
  return buffer;
}

bool ReadNames(const std::string& directory, std::string* names,
               const NameMatcher* matcher,
               const std::function<void(std::string_view)>& visit, int* error,
               const KeptEndings* kept) {
  std::vector<DirEntry> view;
  if (!win32::DirectoryView(directory, view, error)) return false;
  for (const DirEntry& entry : view) {
    if (names != nullptr && (kept == nullptr || kept->Keeps(entry.name))) {
      AppendListedName(*names, entry.name);
    }
    if (matcher == nullptr || matcher->Matches(entry.name)) visit(entry.name);
  }
  return true;
}

bool ScanNames(const std::string& directory, numbered_names::NumberScan& scan,
               int* error) {
  std::vector<DirEntry> view;
  if (!win32::DirectoryView(directory, view, error)) return false;
  for (const DirEntry& entry : view) scan.Take(entry.name);
  return true;
}

bool Enterable(const std::string& directory) {
  constexpr std::uint8_t kEveryEntry = 0x3F;
  DirEntry entry;
  return win32::LookUp(directory, ".", kEveryEntry, entry) ==
         win32::LookUpResult::kAdmitted;
}

bool NativeEntry(const std::string& directory, const std::string& name,
                 std::uint8_t mask, DirEntry& entry) {
  return win32::LookUp(directory, name, mask, entry) ==
         win32::LookUpResult::kAdmitted;
}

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

namespace win32 {

void NoteNewName(std::string_view path) {
  SearchParts parts;
  if (!SplitNativePath(path, parts) || !IsDosName(parts.pattern)) return;
  // The file system finds an existing entry of the name in any case, and
  // the program has just opened that one.
  std::string buffer;
  if (Listing* listing = KeptListing(ListingKey(parts.directory, buffer))) {
    listing->Add(parts.pattern, true);
  }
}

}  // namespace win32
}  // namespace toval::platform
