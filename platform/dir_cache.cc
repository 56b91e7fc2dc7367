#include "platform/dir_cache.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dir_cache_state.h"
#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/native.h"
#include "support/ascii.h"
#include "support/dos_name.h"

namespace toval::platform {
namespace {

using Visit = std::function<void(std::string_view)>;

// The endings ListOnlyEndings asked to keep of the directory `key`.
KeptEndings EndingsToKeep(const std::string& key) {
  for (const auto& [known, endings] : Kept().kept_endings) {
    if (known == key) return endings;
  }
  return {};
}

// Reads `directory` and keeps its listing under `key`, calling `visit`
// with each name `matcher` takes (every name when it is null) as it is
// read. Null when the directory cannot be read, with `error` set as
// ReadNames sets it.
const Listing* ReadAndKeep(const std::string& directory, std::string key,
                           const NameMatcher* matcher, const Visit& visit,
                           int* error = nullptr) {
  std::string names;
  KeptEndings kept = EndingsToKeep(key);
  if (!ReadNames(directory, &names, matcher, visit, error, &kept)) {
    return nullptr;
  }
  Kept().listings.push_back(std::make_unique<Listing>(
      std::move(key), std::move(names), std::move(kept)));
  return Kept().listings.back().get();
}

// Calls `visit` with each name of the directory's kept listing that
// `matcher` takes. When the directory has no listing yet, it is read and
// kept now if a RunListings lives and `list_new`, and the names are
// matched as they are read. False when there is no listing and none was
// made, or the directory cannot be read (with `error` set as ReadNames
// sets it).
bool VisitListed(const std::string& directory, const NameMatcher& matcher,
                 bool list_new, const Visit& visit, int* error = nullptr) {
  const std::string key = ListingKey(directory);
  if (const Listing* listing = KeptListing(key)) {
    if (!listing->kept().Covers(matcher)) {
      return ReadNames(directory, nullptr, &matcher, visit, error);
    }
    listing->ForEachMatch(matcher, visit);
    return true;
  }
  if (!list_new || Kept().holders == 0) return false;
  return ReadAndKeep(directory, key, &matcher, visit, error) != nullptr;
}

// A directory of mode 0711, say, cannot be listed but answers a name
// without wildcards: the search gives what a lookup finds.
bool LookUpUnlisted(const SearchParts& parts, std::uint8_t mask,
                    DirSearch& search, DirEntry& entry) {
  if (search.error != kAccessDenied || !IsDosName(parts.pattern) ||
      parts.pattern.find_first_of("*?") != std::string::npos ||
      !Enterable(parts.directory)) {
    return false;
  }
  search = DirSearch{};
  DirEntry found;
  if (SpellingIn(parts.directory, parts.pattern, mask, found) ==
      Spelling::kFound) {
    search.entries.push_back(std::move(found));
  }
  return FindNext(search, entry);
}

}  // namespace

void ListOnlyEndings(std::string_view path,
                     const std::vector<std::string>& endings) {
  SearchParts parts;
  if (Kept().holders == 0 || !SplitNativePath(path, parts)) return;
  const std::string key = ListingKey(parts.directory);
  auto& all = Kept().kept_endings;
  auto at = std::find_if(all.begin(), all.end(),
                         [&](const auto& kept) { return kept.first == key; });
  if (at == all.end()) at = all.insert(all.end(), {key, KeptEndings{}});
  for (const std::string& ending : endings) at->second.Add(ending);
}

const Listing* ListingOf(const std::string& directory) {
  const std::string key = ListingKey(directory);
  if (const Listing* listing = KeptListing(key)) return listing;
  if (Kept().holders == 0) return nullptr;
  return ReadAndKeep(directory, key, nullptr, [](std::string_view) {});
}

RunListings::RunListings() {
  ++Kept().holders;
  Kept().listings.clear();
  Kept().resolved_directories.clear();
  Kept().kept_endings.clear();
}

RunListings::~RunListings() {
  if (--Kept().holders == 0) {
    Kept().listings.clear();
    Kept().resolved_directories.clear();
    Kept().kept_endings.clear();
  }
}

bool FindFirstListed(std::string_view path, std::uint8_t mask,
                     DirSearch& search, DirEntry& entry, bool list_new) {
  search = DirSearch{};
  SearchParts parts;
  if (!SplitNativePath(path, parts)) return false;
  const NameMatcher matcher(parts.pattern);
  int error = kOk;
  const bool listed = VisitListed(
      parts.directory, matcher, list_new,
      [&](std::string_view name) {
        DirEntry found;
        if (NativeEntry(parts.directory, std::string(name), mask, found)) {
          search.entries.push_back(std::move(found));
        }
      },
      &error);
  if (!listed) {
    search = DirSearch{};
    search.error = error;
    // A listing was to be made: the directory cannot be read.
    if (list_new && Kept().holders > 0) {
      return LookUpUnlisted(parts, mask, search, entry);
    }
    if (FindFirst(path, mask, search, entry)) return true;
    return LookUpUnlisted(parts, mask, search, entry);
  }
  SortByName(search);
  return FindNext(search, entry);
}

void ForEachListedName(std::string_view path, const Visit& visit) {
  SearchParts parts;
  if (!SplitNativePath(path, parts)) return;
  const NameMatcher matcher(parts.pattern);
  if (VisitListed(parts.directory, matcher, true, visit)) return;
  // Without a run's listings the names are not kept.
  if (Kept().holders == 0) {
    ReadNames(parts.directory, nullptr, &matcher, visit);
  }
}

int ForEachNameOnce(
    const std::vector<std::string>& paths,
    const std::function<void(std::size_t, std::string_view)>& visit) {
  std::vector<NameMatcher> matchers;
  std::string directory;
  for (const std::string& path : paths) {
    SearchParts parts;
    if (!SplitNativePath(path, parts)) return kOk;
    if (matchers.empty()) directory = parts.directory;
    matchers.emplace_back(parts.pattern);
  }
  if (matchers.empty()) return kOk;
  // The index of the first matcher that takes `name`, or their count.
  const auto first_taking = [&](std::string_view name) {
    std::size_t which = 0;
    while (which < matchers.size() && !matchers[which].Matches(name)) ++which;
    return which;
  };
  const Listing* listing = KeptListing(ListingKey(directory));
  for (const NameMatcher& matcher : matchers) {
    if (listing != nullptr && !listing->kept().Covers(matcher)) {
      listing = nullptr;
    }
  }
  if (listing != nullptr) {
    for (std::size_t which = 0; which < matchers.size(); ++which) {
      listing->ForEachMatch(matchers[which], [&](std::string_view name) {
        if (first_taking(name) == which) visit(which, name);
      });
    }
    return kOk;
  }
  int error = kOk;
  ReadNames(
      directory, nullptr, nullptr,
      [&](std::string_view name) {
        const std::size_t which = first_taking(name);
        if (which < matchers.size()) visit(which, name);
      },
      &error);
  return error;
}

void ForEachUnsearchableName(std::string_view path, const Visit& visit) {
  SearchParts parts;
  if (!SplitNativePath(path, parts)) return;
  const std::size_t dot = parts.pattern.rfind('.');
  if (dot == std::string::npos) return;
  const std::string ending = ascii::Raised(parts.pattern.substr(dot));
  std::vector<std::string> names;
  const auto take = [&](std::string_view name) {
    if (name.size() >= ending.size() && !IsDosName(name) &&
        ascii::SameIgnoringCase(name.substr(name.size() - ending.size()),
                                ending)) {
      names.emplace_back(name);
    }
  };
  if (const Listing* listing = ListingOf(parts.directory)) {
    listing->ForEachName(take);
  } else if (Kept().holders == 0) {
    ReadNames(parts.directory, nullptr, nullptr, take);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) visit(name);
}

bool ListedEntry(std::string_view path, const std::string& name,
                 std::uint8_t mask, DirEntry& entry) {
  SearchParts parts;
  if (!SplitNativePath(path, parts)) return false;
  return NativeEntry(parts.directory, name, mask, entry);
}

bool FindNamedEntry(std::string_view path, std::uint8_t mask, DirEntry& entry) {
  SearchParts parts;
  if (!SplitNativePath(path, parts)) return false;
  const std::string& name = parts.pattern;
  const auto admitted = [&](std::string_view candidate) {
    DirEntry found;
    return NativeEntry(parts.directory, std::string(candidate), mask, found);
  };
  // The names as stored: a system that finds any case would give the
  // spelling asked for.
  std::string stored;
  if (const Listing* listing = ListingOf(parts.directory)) {
    stored = listing->FirstIgnoringCase(name, admitted);
  } else {
    ReadNames(parts.directory, nullptr, nullptr, [&](std::string_view seen) {
      if (ascii::SameIgnoringCase(seen, name) &&
          (stored.empty() || seen < stored) && admitted(seen)) {
        stored = seen;
      }
    });
  }
  // The listing falls back on names that DOS would cut this one to; a
  // file made since the directory was read is found by its exact name.
  if (stored.empty() || !ascii::SameIgnoringCase(stored, name)) stored = name;
  return NativeEntry(parts.directory, stored, mask, entry);
}

Spelling FindSpelling(std::string_view path, std::uint8_t mask,
                      DirEntry& entry) {
  SearchParts parts;
  if (!SplitNativePath(path, parts) || !IsDosName(parts.pattern)) {
    return Spelling::kUndecided;
  }
  return SpellingIn(parts.directory, parts.pattern, mask, entry);
}

KeptListings& Kept() {
  static KeptListings kept;
  return kept;
}

Listing* KeptListing(const std::string& key) {
  for (const auto& listing : Kept().listings) {
    if (listing->key() == key) return listing.get();
  }
  return nullptr;
}

const std::string* ResolvedDirectory(const std::string& spelled) {
  for (const auto& [known, resolved] : Kept().resolved_directories) {
    if (known == spelled) return &resolved;
  }
  return nullptr;
}

void KeepResolvedDirectory(const std::string& spelled,
                           const std::string& resolved) {
  if (Kept().holders == 0) return;
  Kept().resolved_directories.emplace_back(spelled, resolved);
  // The stored spelling names the same directory: the configured paths
  // usually give it so.
  if (resolved != spelled && ResolvedDirectory(resolved) == nullptr) {
    Kept().resolved_directories.emplace_back(resolved, resolved);
  }
}

}  // namespace toval::platform
