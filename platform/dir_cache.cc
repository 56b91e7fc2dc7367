// The kept listings: per directory, its names once, indexed by the names
// raised to upper case, so that a case-blind lookup or a pattern with a
// fixed beginning touches only the names that can match.
#include "platform/dir_cache.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_listing_io.h"
#include "platform/dir_search.h"

namespace toval::platform {
namespace {

using listing_io::ListingPath;
using listing_io::SplitPath;

constexpr std::size_t kNameField = 8;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

std::string Raised(std::string_view name) {
  std::string raised(name);
  for (char& c : raised) c = Upper(c);
  return raised;
}

// The first eight bytes of a name raised to upper case, first byte
// highest: names in order of their keys are in order of their raised
// beginnings.
std::uint64_t KeyOf(std::string_view name) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const unsigned char c =
        i < name.size() ? static_cast<unsigned char>(Upper(name[i])) : 0;
    key = (key << 8) | c;
  }
  return key;
}

// Raised names first, then the stored bytes, as unsigned bytes.
int CompareNames(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(Upper(a[i]));
    const auto y = static_cast<unsigned char>(Upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

bool SameRaised(std::string_view name, std::string_view raised) {
  if (name.size() != raised.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (Upper(name[i]) != raised[i]) return false;
  }
  return true;
}

struct IndexEntry {
  std::uint64_t key;
  std::uint32_t offset;  // of the name in Listing::names
};

struct Listing {
  std::string key;                // listing_io::ListingKey of the directory
  std::string names;              // every name followed by a NUL
  std::vector<IndexEntry> index;  // in order of CompareNames

  std::string_view NameAt(const IndexEntry& at) const {
    return std::string_view(names.data() + at.offset);
  }
  bool Before(const IndexEntry& a, const IndexEntry& b) const {
    if (a.key != b.key) return a.key < b.key;
    return CompareNames(NameAt(a), NameAt(b)) < 0;
  }
  void Append(std::string_view name) {
    index.push_back({KeyOf(name), static_cast<std::uint32_t>(names.size())});
    names.append(name);
    names.push_back('\0');
  }
};

struct Kept {
  int holders = 0;
  std::vector<std::unique_ptr<Listing>> listings;
};

Kept& KeptListings() {
  static Kept kept;
  return kept;
}

Listing* FindListing(const std::string& directory) {
  const std::string key = listing_io::ListingKey(directory);
  for (const auto& listing : KeptListings().listings) {
    if (listing->key == key) return listing.get();
  }
  return nullptr;
}

// Reads every name of `directory`; false when it cannot be read.
bool ReadListing(const std::string& directory, Listing& listing) {
  std::size_t count = 0;
  const bool read =
      listing_io::ReadNames(directory, [&](std::string_view name) {
        listing.names.append(name);
        listing.names.push_back('\0');
        ++count;
      });
  if (!read) return false;
  listing.key = listing_io::ListingKey(directory);
  listing.names.shrink_to_fit();
  listing.index.reserve(count);
  for (std::size_t at = 0; at < listing.names.size();) {
    const std::string_view name(listing.names.data() + at);
    listing.index.push_back({KeyOf(name), static_cast<std::uint32_t>(at)});
    at += name.size() + 1;
  }
  std::sort(listing.index.begin(), listing.index.end(),
            [&listing](const IndexEntry& a, const IndexEntry& b) {
              return listing.Before(a, b);
            });
  return true;
}

Listing* ListingFor(const std::string& directory, bool list_new) {
  Listing* listing = FindListing(directory);
  if (listing != nullptr || !list_new || KeptListings().holders == 0) {
    return listing;
  }
  auto fresh = std::make_unique<Listing>();
  if (!ReadListing(directory, *fresh)) return nullptr;
  KeptListings().listings.push_back(std::move(fresh));
  return KeptListings().listings.back().get();
}

// The fixed beginning of a pattern's name field, raised: every name it
// matches begins with these characters in some case.
std::string FixedBeginning(std::string_view pattern) {
  std::string fixed;
  for (char c : pattern.substr(0, kNameField)) {
    if (c == '*' || c == '?' || c == '.' || c == ' ') break;
    fixed.push_back(Upper(c));
  }
  return fixed;
}

// Calls `visit` with each listed name that begins with `raised` in some
// case, in order of the index.
template <typename Visit>
void ForEachBeginning(const Listing& listing, const std::string& raised,
                      Visit visit) {
  const std::uint64_t low = KeyOf(raised);
  const std::size_t key_bytes = std::min<std::size_t>(raised.size(), 8);
  const std::uint64_t fixed_mask =
      key_bytes == 0 ? 0 : ~std::uint64_t{0} << (8 * (8 - key_bytes));
  auto at = std::lower_bound(
      listing.index.begin(), listing.index.end(), low,
      [](const IndexEntry& e, std::uint64_t key) { return e.key < key; });
  for (; at != listing.index.end() && (at->key & fixed_mask) == low; ++at) {
    visit(listing.NameAt(*at));
  }
}

// Calls `visit` with each listed DOS name that `pattern` matches.
template <typename Visit>
void ForEachMatch(const Listing& listing, std::string_view pattern,
                  Visit visit) {
  ForEachBeginning(listing, FixedBeginning(pattern), [&](std::string_view n) {
    if (IsDosName(n) && MatchesPattern(pattern, n)) visit(n);
  });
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
  ListingPath parts;
  if (!SplitPath(path, parts)) return false;
  const Listing* listing = FindListing(parts.directory);
  if (listing == nullptr) {
    if (!list_new || KeptListings().holders == 0) {
      return FindFirst(path, mask, search, entry);
    }
    listing = ListingFor(parts.directory, true);
    if (listing == nullptr) return false;
  }
  ForEachMatch(*listing, parts.pattern, [&](std::string_view name) {
    DirEntry found;
    if (listing_io::NativeEntry(parts.directory, std::string(name), mask,
                                found)) {
      search.entries.push_back(std::move(found));
    }
  });
  listing_io::SortByName(search);
  return FindNext(search, entry);
}

void ForEachListedName(std::string_view path,
                       const std::function<void(std::string_view)>& visit) {
  ListingPath parts;
  if (!SplitPath(path, parts)) return;
  if (const Listing* kept = ListingFor(parts.directory, true)) {
    ForEachMatch(*kept, parts.pattern, visit);
    return;
  }
  Listing once;
  if (KeptListings().holders == 0 && ReadListing(parts.directory, once)) {
    ForEachMatch(once, parts.pattern, visit);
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
  ListingPath parts;
  if (!SplitPath(path, parts)) return false;
  return listing_io::NativeEntry(parts.directory, name, mask, entry);
}

bool FindExact(std::string_view path, std::uint8_t mask, DirEntry& entry) {
  ListingPath parts;
  if (!SplitPath(path, parts) || !IsDosName(parts.pattern)) return false;
  return listing_io::NativeEntry(parts.directory, parts.pattern, mask, entry);
}

Spelling FindSpelling(std::string_view path, std::uint8_t mask,
                      DirEntry& entry) {
  ListingPath parts;
  if (!SplitPath(path, parts) || !IsDosName(parts.pattern)) {
    return Spelling::kUndecided;
  }
  return listing_io::SpellingIn(parts.directory, parts.pattern, mask, entry);
}

namespace listing_io {

bool FirstListedIgnoringCase(
    const std::string& directory, std::string_view name,
    const std::function<bool(std::string_view)>& exists, std::string& match) {
  const Listing* listing = FindListing(directory);
  if (listing == nullptr) return false;
  match.clear();
  // Only a candidate that would come first is asked about: each question
  // costs a system call.
  const auto keep_first_existing = [&](std::string_view candidate) {
    if (!match.empty() && match <= candidate) return;
    if (exists(candidate)) match = candidate;
  };
  const std::string raised = Raised(name);
  ForEachBeginning(*listing, raised, [&](std::string_view candidate) {
    if (SameRaised(candidate, raised)) keep_first_existing(candidate);
  });
  if (!match.empty() || name.find_first_of("*?") != std::string_view::npos) {
    return true;
  }
  ForEachMatch(*listing, name, keep_first_existing);
  return true;
}

void AddListedName(const std::string& directory, std::string_view name,
                   bool any_case) {
  Listing* listing = FindListing(directory);
  if (listing == nullptr || name.empty()) return;
  if (any_case) {
    const std::string raised = Raised(name);
    bool listed = false;
    ForEachBeginning(*listing, raised, [&](std::string_view candidate) {
      if (SameRaised(candidate, raised)) listed = true;
    });
    if (listed) return;
  }
  const std::uint64_t key = KeyOf(name);
  auto at =
      std::lower_bound(listing->index.begin(), listing->index.end(), key,
                       [&](const IndexEntry& e, std::uint64_t) {
                         if (e.key != key) return e.key < key;
                         return CompareNames(listing->NameAt(e), name) < 0;
                       });
  if (at != listing->index.end() && at->key == key &&
      listing->NameAt(*at) == name) {
    return;
  }
  const auto position = at - listing->index.begin();
  listing->Append(name);
  const IndexEntry added = listing->index.back();
  listing->index.pop_back();
  listing->index.insert(listing->index.begin() + position, added);
}

}  // namespace listing_io
}  // namespace toval::platform
