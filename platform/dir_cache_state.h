// What the run's directory cache (platform/dir_cache.h) holds while a
// RunListings lives. Used only inside platform/.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/dir_listing.h"

namespace toval::platform {

using dir_listing::KeptEndings;
using dir_listing::Listing;

// The listings of the run, kept while `holders` RunListings live, and the
// directories whose every component the run found, as spelled (ending in
// the separator) and as resolved on the system: the configured paths are
// used again and again, each use asking the system for each component.
struct KeptListings {
  int holders = 0;
  std::vector<std::unique_ptr<Listing>> listings;
  std::vector<std::pair<std::string, std::string>> resolved_directories;
  // ListOnlyEndings: the endings kept of each directory, by ListingKey.
  std::vector<std::pair<std::string, KeptEndings>> kept_endings;
};
KeptListings& Kept();

// The directory `spelled` as resolved earlier in the run, or null.
const std::string* ResolvedDirectory(const std::string& spelled);

// Keeps `resolved` as what `spelled` names for the rest of the run; nothing
// is kept while no RunListings lives.
void KeepResolvedDirectory(const std::string& spelled,
                           const std::string& resolved);

// The kept listing of the directory with ListingKey `key`, or null.
Listing* KeptListing(const std::string& key);

}  // namespace toval::platform
