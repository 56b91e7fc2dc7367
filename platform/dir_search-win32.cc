#include <string_view>
#include <utility>
#include <vector>

#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/native-win32.h"
#include "platform/native.h"
#include "support/dos_name.h"

namespace toval::platform {

bool FindFirst(std::string_view path, std::uint8_t mask, DirSearch& search,
               DirEntry& entry) {
  search = DirSearch{};
  SearchParts parts;
  if (!SplitNativePath(path, parts)) return false;
  // Windows matches its own wildcards against long and short names alike;
  // the DOS rules are applied here to the 8.3 view instead.
  std::vector<DirEntry> view;
  win32::DirectoryView(parts.directory, view, &search.error);
  for (DirEntry& found : view) {
    if (!MatchesPattern(parts.pattern, found.name)) continue;
    if (!MaskAdmits(mask, found.attributes)) continue;
    search.entries.push_back(std::move(found));
  }
  SortByName(search);
  return FindNext(search, entry);
}

}  // namespace toval::platform
