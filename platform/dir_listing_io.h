// The two halves of the kept directory listings (platform/dir_cache.h).
// dir_cache.cc keeps, indexes and searches the names the same way on every
// system; each system's dir_cache file reads a directory's names and asks
// the file system about one entry, since only those differ. Used only by
// the dir_cache implementation files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dir_cache.h"
#include "platform/dir_search.h"

namespace toval::platform::listing_io {

// Implemented in dir_cache.cc, for the systems' own lookups.

// When `directory` has a kept listing: true, and in `match` the first
// listed name in byte order equal to `name` without regard to case for
// which `exists` holds; failing that, for a name without wildcards, the
// first such listed DOS name that `name` taken as a pattern matches; empty
// when there is none. False when there is no kept listing of `directory`.
bool FirstListedIgnoringCase(
    const std::string& directory, std::string_view name,
    const std::function<bool(std::string_view)>& exists, std::string& match);

// Adds `name` to the kept listing of `directory`, if it has one and lists
// no entry of exactly that name (of that name in any case when `any_case`).
void AddListedName(const std::string& directory, std::string_view name,
                   bool any_case);

// Implemented by each system's dir_cache file.

// A search path taken apart as FindFirst takes it: the directory in the
// form this system's calls take (empty or ending in a separator) and the
// name pattern. False when the pattern is empty.
struct ListingPath {
  std::string directory;
  std::string pattern;
};
bool SplitPath(std::string_view path, ListingPath& parts);

// The one name a directory's listing is kept under, however the directory
// (as SplitPath gives it) is written.
std::string ListingKey(const std::string& directory);

// Calls `add` with every name of `directory` that its listing keeps, in no
// set order; false when the directory cannot be read.
bool ReadNames(const std::string& directory,
               const std::function<void(std::string_view)>& add);

// True and `entry` when `name` in `directory` exists now and `mask` admits
// it: the size and attributes a search gives for it.
bool NativeEntry(const std::string& directory, const std::string& name,
                 std::uint8_t mask, DirEntry& entry);

// Puts the entries of the search in byte order of their names.
void SortByName(DirSearch& search);

// FindSpelling for `name`, a DOS name without wildcards, in `directory`.
Spelling SpellingIn(const std::string& directory, const std::string& name,
                    std::uint8_t mask, DirEntry& entry);

}  // namespace toval::platform::listing_io
