// What the run's directory cache (platform/dir_cache.h) holds while a
// RunListings lives. Used only inside platform/.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/dir_listing.h"

namespace toval::platform {

using dir_listing::KeptEndings;
using dir_listing::Listing;

// The owner and group of a directory, as the system numbers them.
struct DirectoryOwner {
  std::uint32_t user = 0;
  std::uint32_t group = 0;
};

// What a RunListings owns: the listings of the run, and the directories
// whose every component the run found, as spelled (ending in the
// separator) and as resolved on the system: the configured paths are used
// again and again, each use asking the system for each component.
struct KeptListings {
  std::vector<std::unique_ptr<Listing>> listings;
  std::vector<std::pair<std::string, std::string>> resolved_directories;
  // ListOnlyEndings: the endings kept of each directory, by ListingKey.
  std::vector<std::pair<std::string, KeptEndings>> kept_endings;
  // The owners of directories the run looked at, by native path without
  // a closing separator: every file a run as the superuser creates in one
  // is given to its owner, who is asked once.
  std::vector<std::pair<std::string, DirectoryOwner>> directory_owners;
};

// What the newest living RunListings owns, or null. The file calls reach
// the run's resolved directories and listings through it: they resolve
// every path the program opens, and passing the listings to each of them
// would change no answer.
KeptListings* ActiveListings();

// The directory `spelled` as resolved earlier in the run, or null.
const std::string* ResolvedDirectory(std::string_view spelled);

// Keeps `resolved` as what `spelled` names for the rest of the run; nothing
// is kept while no RunListings lives.
void KeepResolvedDirectory(std::string spelled, std::string resolved);

// The owner of the directory `native` noted earlier in the run, or null.
const DirectoryOwner* KnownDirectoryOwner(const std::string& native);

// Notes `owner` as the owner of the directory `native` for the rest of the
// run; nothing is kept while no RunListings lives.
void NoteDirectoryOwner(const std::string& native, DirectoryOwner owner);

// The kept listing of the directory with ListingKey `key` in `kept`, or
// null.
Listing* KeptListing(const KeptListings& kept, const std::string& key);
// The same of the newest living RunListings; null while none lives.
Listing* KeptListing(const std::string& key);

}  // namespace toval::platform
