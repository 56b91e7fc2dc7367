// The kept directory listings behind platform/dir_cache.h, in two halves.
// dir_listing.cc keeps and indexes the names the same way on every system
// and makes no system call; each system's dir_listing file reads a
// directory's names and asks the file system about one entry, since only
// those differ. Used only inside platform/.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_cache.h"
#include "platform/dir_search.h"
#include "platform/dos_name.h"

namespace toval::platform {

// In dir_listing.cc.

// One directory's names, read once and indexed by their beginnings raised
// to upper case, so that a case-blind lookup or a pattern with a fixed
// beginning touches only the names that can match.
class Listing {
 public:
  // `names`: every name of the directory, each followed by a NUL.
  Listing(std::string key, std::string names);

  // The ListingKey of the directory.
  const std::string& key() const { return key_; }

  // Calls `visit` with each listed DOS name that `pattern` matches.
  void ForEachMatch(std::string_view pattern,
                    const std::function<void(std::string_view)>& visit) const;

  // The first listed name in byte order equal to `name` without regard to
  // case for which `exists` holds; failing that, for a name without
  // wildcards, the first such listed DOS name that `name` taken as a
  // pattern matches; empty when there is none.
  std::string FirstIgnoringCase(
      std::string_view name,
      const std::function<bool(std::string_view)>& exists) const;

  // Lists `name`, unless an entry of exactly that name is listed (of that
  // name in any case when `any_case`).
  void Add(std::string_view name, bool any_case);

 private:
  struct IndexEntry {
    std::uint64_t key;
    std::uint32_t offset;  // of the name in names_
  };

  std::string_view NameAt(const IndexEntry& at) const;
  template <typename Visit>
  void ForEachBeginning(const std::string& raised, Visit visit) const;

  std::string key_;
  std::string names_;               // every name followed by a NUL
  std::vector<IndexEntry> index_;   // by raised name, then stored bytes
};

// The listings of the run, kept while `holders` RunListings live.
struct KeptListings {
  int holders = 0;
  std::vector<std::unique_ptr<Listing>> listings;
};
KeptListings& Kept();

// The kept listing of the directory with ListingKey `key`, or null.
Listing* KeptListing(const std::string& key);

// In each system's dir_listing file.

// `path` taken apart by SplitSearchPath, with the directory then in the
// form this system's calls take.
bool SplitNativePath(std::string_view path, SearchParts& parts);

// The one key a directory's listing is kept under, however the directory
// (as SplitNativePath gives it) is written.
std::string ListingKey(const std::string& directory);

// Every name of `directory` that its listing keeps, each followed by a
// NUL, in no set order; false when the directory cannot be read.
bool ReadNames(const std::string& directory, std::string& names);

// True and `entry` when `name` in `directory` exists now and `mask` admits
// it: the size and attributes a search gives for it.
bool NativeEntry(const std::string& directory, const std::string& name,
                 std::uint8_t mask, DirEntry& entry);

// FindSpelling for `name`, a DOS name without wildcards, in `directory`.
Spelling SpellingIn(const std::string& directory, const std::string& name,
                    std::uint8_t mask, DirEntry& entry);

}  // namespace toval::platform
