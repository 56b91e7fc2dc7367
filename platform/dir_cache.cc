#include "platform/dir_cache.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dir_listing.h"
#include "platform/dir_search.h"
#include "platform/dos_name.h"
#include "platform/native.h"

namespace toval::platform {
namespace {

// The kept listing of `directory`, read and kept now when it has none, a
// RunListings lives and `list_new`; null when it has none or cannot be read.
Listing* ListingFor(const std::string& directory, bool list_new) {
  const std::string key = ListingKey(directory);
  Listing* listing = KeptListing(key);
  if (listing != nullptr || !list_new || Kept().holders == 0) return listing;
  std::string names;
  if (!ReadNames(directory, names)) return nullptr;
  Kept().listings.push_back(std::make_unique<Listing>(key, std::move(names)));
  return Kept().listings.back().get();
}

}  // namespace

RunListings::RunListings() {
  ++Kept().holders;
  Kept().listings.clear();
  Kept().resolved_directories.clear();
}

RunListings::~RunListings() {
  if (--Kept().holders == 0) {
    Kept().listings.clear();
    Kept().resolved_directories.clear();
  }
}

bool FindFirstListed(std::string_view path, std::uint8_t mask,
                     DirSearch& search, DirEntry& entry, bool list_new) {
  search = DirSearch{};
  SearchParts parts;
  if (!SplitNativePath(path, parts)) return false;
  const Listing* listing = ListingFor(parts.directory, list_new);
  if (listing == nullptr) {
    // A listing was to be made: the directory cannot be read.
    if (list_new && Kept().holders > 0) return false;
    return FindFirst(path, mask, search, entry);
  }
  listing->ForEachMatch(parts.pattern, [&](std::string_view name) {
    DirEntry found;
    if (NativeEntry(parts.directory, std::string(name), mask, found)) {
      search.entries.push_back(std::move(found));
    }
  });
  SortByName(search);
  return FindNext(search, entry);
}

void ForEachListedName(std::string_view path,
                       const std::function<void(std::string_view)>& visit) {
  SearchParts parts;
  if (!SplitNativePath(path, parts)) return;
  if (const Listing* kept = ListingFor(parts.directory, true)) {
    kept->ForEachMatch(parts.pattern, visit);
    return;
  }
  std::string names;
  if (Kept().holders == 0 && ReadNames(parts.directory, names)) {
    Listing(std::string(), std::move(names)).ForEachMatch(parts.pattern, visit);
  }
}

bool ListedEntry(std::string_view path, const std::string& name,
                 std::uint8_t mask, DirEntry& entry) {
  SearchParts parts;
  if (!SplitNativePath(path, parts)) return false;
  return NativeEntry(parts.directory, name, mask, entry);
}

Spelling FindSpelling(std::string_view path, std::uint8_t mask,
                      DirEntry& entry) {
  SearchParts parts;
  if (!SplitNativePath(path, parts) || !IsDosName(parts.pattern)) {
    return Spelling::kUndecided;
  }
  return SpellingIn(parts.directory, parts.pattern, mask, entry);
}

}  // namespace toval::platform
