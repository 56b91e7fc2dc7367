// The kept listings: per directory, the names of its 8.3 view once, kept
// in order of the names raised to upper case, since the file system finds
// names without regard to case.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_cache.h"
#include "platform/dir_search.h"
#include "platform/environment.h"
#include "platform/native_path-win32.h"

namespace toval::platform {
namespace {

std::string Raised(std::string_view name) {
  std::string raised(name);
  for (char& c : raised) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return raised;
}

struct Listing {
  std::string key;                 // the directory's full path, raised
  std::vector<std::string> names;  // in order of their raised forms
};

struct Kept {
  int holders = 0;
  std::vector<std::unique_ptr<Listing>> listings;
};

Kept& KeptListings() {
  static Kept kept;
  return kept;
}

// One directory has one key however it is written: "IN\", "in/" and
// "C:\BBS\IN\" seen from C:\BBS are the same listing.
std::string KeyOf(const std::string& directory) {
  return FullPath(directory.empty() ? "." : directory + ".");
}

Listing* FindListing(const std::string& directory) {
  const std::string key = KeyOf(directory);
  for (const auto& listing : KeptListings().listings) {
    if (listing->key == key) return listing.get();
  }
  return nullptr;
}

bool RaisedBefore(const std::string& a, const std::string& b) {
  return Raised(a) < Raised(b);
}

// The names of `directory`; false when it cannot be read.
bool ReadListing(const std::string& directory, Listing& listing) {
  std::vector<DirEntry> view;
  if (!win32::DirectoryView(directory, view)) return false;
  listing.key = KeyOf(directory);
  for (const DirEntry& entry : view) listing.names.push_back(entry.name);
  std::sort(listing.names.begin(), listing.names.end(), RaisedBefore);
  return true;
}

const Listing* ListingFor(const std::string& directory) {
  if (Listing* listing = FindListing(directory)) return listing;
  if (KeptListings().holders == 0) return nullptr;
  auto fresh = std::make_unique<Listing>();
  if (!ReadListing(directory, *fresh)) return nullptr;
  KeptListings().listings.push_back(std::move(fresh));
  return KeptListings().listings.back().get();
}

void VisitMatching(const Listing& listing, std::string_view pattern,
                   const std::function<void(std::string_view)>& visit) {
  for (const std::string& name : listing.names) {
    if (MatchesPattern(pattern, name)) visit(name);
  }
}

std::vector<std::string> NamesMatching(const Listing& listing,
                                       std::string_view pattern) {
  std::vector<std::string> names;
  VisitMatching(listing, pattern,
                [&](std::string_view name) { names.emplace_back(name); });
  return names;
}

}  // namespace

RunListings::RunListings() {
  Kept& kept = KeptListings();
  ++kept.holders;
  kept.listings.clear();
}

RunListings::~RunListings() {
  Kept& kept = KeptListings();
  if (--kept.holders == 0) kept.listings.clear();
}

bool FindFirstListed(std::string_view path, std::uint8_t mask,
                     DirSearch& search, DirEntry& entry, bool list_new) {
  search = DirSearch{};
  win32::SearchParts parts;
  if (!win32::SplitSearchPath(path, parts)) return false;
  const Listing* listing = FindListing(parts.directory);
  if (listing == nullptr) {
    if (!list_new || KeptListings().holders == 0) {
      return FindFirst(path, mask, search, entry);
    }
    listing = ListingFor(parts.directory);
    if (listing == nullptr) return false;
  }
  for (const std::string& name : NamesMatching(*listing, parts.pattern)) {
    DirEntry found;
    if (win32::NativeEntry(parts.directory, name, mask, found)) {
      search.entries.push_back(std::move(found));
    }
  }
  win32::SortByName(search);
  return FindNext(search, entry);
}

void ForEachListedName(std::string_view path,
                       const std::function<void(std::string_view)>& visit) {
  win32::SearchParts parts;
  if (!win32::SplitSearchPath(path, parts)) return;
  if (const Listing* kept = ListingFor(parts.directory)) {
    VisitMatching(*kept, parts.pattern, visit);
    return;
  }
  Listing once;
  if (KeptListings().holders == 0 && ReadListing(parts.directory, once)) {
    VisitMatching(once, parts.pattern, visit);
  }
}

std::vector<std::string> ListedNames(std::string_view path) {
  std::vector<std::string> names;
  ForEachListedName(path,
                    [&](std::string_view name) { names.emplace_back(name); });
  return names;
}

bool ListedEntry(std::string_view path, const std::string& name,
                 std::uint8_t mask, DirEntry& entry) {
  win32::SearchParts parts;
  if (!win32::SplitSearchPath(path, parts)) return false;
  return win32::NativeEntry(parts.directory, name, mask, entry);
}

bool FindExact(std::string_view path, std::uint8_t mask, DirEntry& entry) {
  win32::SearchParts parts;
  if (!win32::SplitSearchPath(path, parts) || !IsDosName(parts.pattern)) {
    return false;
  }
  return win32::NativeEntry(parts.directory, parts.pattern, mask, entry);
}

Spelling FindSpelling(std::string_view path, std::uint8_t mask,
                      DirEntry& entry) {
  win32::SearchParts parts;
  if (!win32::SplitSearchPath(path, parts) || !IsDosName(parts.pattern)) {
    return Spelling::kUndecided;
  }
  // The file system finds a name in every case at once, by its short name
  // too, just as the search's 8.3 view shows it.
  switch (win32::LookUp(parts.directory, parts.pattern, mask, entry)) {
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
  if (!SplitSearchPath(path, parts) || !IsDosName(parts.pattern)) return;
  Listing* listing = FindListing(parts.directory);
  if (listing == nullptr) return;
  // The file system finds an existing entry of the name in any case, and
  // the program has just opened that one.
  const std::string raised = Raised(parts.pattern);
  auto at = std::lower_bound(listing->names.begin(), listing->names.end(),
                             parts.pattern, RaisedBefore);
  if (at != listing->names.end() && Raised(*at) == raised) return;
  listing->names.insert(at, parts.pattern);
}

}  // namespace win32
}  // namespace toval::platform
