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

// The newest living RunListings's state; set and reset by RunListings
// alone.
KeptListings* g_active = nullptr;

// The endings ListOnlyEndings asked to keep of the directory `key`.
KeptEndings EndingsToKeep(const KeptListings& run, const std::string& key) {
  for (const auto& [known, endings] : run.kept_endings) {
    if (known == key) return endings;
  }
  return {};
}

// Reads `directory` and keeps its listing under `key`, calling `visit`
// with each name `matcher` takes (every name when it is null) as it is
// read. Null when the directory cannot be read, with `error` set as
// ReadNames sets it.
const Listing* ReadAndKeep(KeptListings& run, const std::string& directory,
                           std::string key, const NameMatcher* matcher,
                           const Visit& visit, int* error = nullptr) {
  std::string names;
  KeptEndings kept = EndingsToKeep(run, key);
  if (!ReadNames(directory, &names, matcher, visit, error, &kept)) {
    return nullptr;
  }
  run.listings.push_back(std::make_unique<Listing>(
      std::move(key), std::move(names), std::move(kept)));
  return run.listings.back().get();
}

// Calls `visit` with each name of the directory's kept listing that
// `matcher` takes. When the directory has no listing yet, it is read and
// kept now if `list_new`, and the names are
// matched as they are read. False when there is no listing and none was
// made, or the directory cannot be read (with `error` set as ReadNames
// sets it).
bool VisitListed(KeptListings& run, const std::string& directory,
                 const NameMatcher& matcher, bool list_new, const Visit& visit,
                 int* error = nullptr) {
  std::string buffer;
  const std::string& key = ListingKey(directory, buffer);
  if (const Listing* listing = KeptListing(run, key)) {
    if (!listing->kept().Covers(matcher)) {
      return ReadNames(directory, nullptr, &matcher, visit, error);
    }
    listing->ForEachMatch(matcher, visit);
    return true;
  }
  if (!list_new) return false;
  return ReadAndKeep(run, directory, key, &matcher, visit, error) != nullptr;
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

// The kept listing of `directory` in `run`, read and kept now when it has
// none; null when the directory cannot be read.
const Listing* ListingIn(KeptListings& run, const std::string& directory) {
  std::string buffer;
  const std::string& key = ListingKey(directory, buffer);
  if (const Listing* listing = KeptListing(run, key)) return listing;
  return ReadAndKeep(run, directory, key, nullptr, [](std::string_view) {});
}

// RunListings::FindFirst of `run`; while none lives (null), a search
// afresh.
bool FindFirstIn(KeptListings* run, std::string_view path, std::uint8_t mask,
                 DirSearch& search, DirEntry& entry, bool list_new) {
  search = DirSearch{};
  SearchParts parts;
  if (!SplitNativePath(path, parts)) return false;
  const NameMatcher matcher(parts.pattern);
  int error = kOk;
  const bool listed =
      run != nullptr &&
      VisitListed(
          *run, parts.directory, matcher, list_new,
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
    if (list_new && run != nullptr) {
      return LookUpUnlisted(parts, mask, search, entry);
    }
    if (FindFirst(path, mask, search, entry)) return true;
    return LookUpUnlisted(parts, mask, search, entry);
  }
  SortByName(search);
  return FindNext(search, entry);
}

// RunListings::ForEachNameOnce of `run`; while none lives (null), of the
// directory read afresh.
int ForEachNameOnceIn(
    const KeptListings* run, const std::vector<std::string>& paths,
    const std::function<void(std::size_t, std::string_view)>& visit) {
  std::vector<NameMatcher> matchers;
  matchers.reserve(paths.size());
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
  std::string buffer;
  const Listing* listing =
      run == nullptr ? nullptr
                     : KeptListing(*run, ListingKey(directory, buffer));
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

// RunListings::ScanNumbersOnce of `run`; while none lives (null), of the
// directory read afresh.
numbered_names::NumberScan ScanNumbersOnceIn(
    const KeptListings* run, const std::vector<std::string>& paths,
    int& error) {
  error = kOk;
  std::vector<std::string> patterns;
  patterns.reserve(paths.size());
  std::string directory;
  for (const std::string& path : paths) {
    SearchParts parts;
    if (!SplitNativePath(path, parts)) {
      patterns.clear();
      break;
    }
    if (patterns.empty()) directory = parts.directory;
    patterns.push_back(parts.pattern);
  }
  // No pattern can be split: a scan of nothing, which takes no name.
  if (patterns.empty()) {
    numbered_names::NumberScan none({std::string()});
    return none;
  }
  numbered_names::NumberScan scan(patterns);
  std::string buffer;
  const Listing* listing =
      run == nullptr ? nullptr
                     : KeptListing(*run, ListingKey(directory, buffer));
  for (const NameMatcher& matcher : scan.matchers()) {
    if (listing != nullptr && !listing->kept().Covers(matcher)) {
      listing = nullptr;
    }
  }
  if (listing != nullptr) {
    listing->ForEachName([&](std::string_view name) { scan.Take(name); });
  } else {
    ScanNames(directory, scan, &error);
  }
  return scan;
}

}  // namespace

void RunListings::ListOnlyEndings(
    std::string_view path, const std::vector<std::string>& endings) const {
  SearchParts parts;
  if (!SplitNativePath(path, parts)) return;
  std::string buffer;
  const std::string& key = ListingKey(parts.directory, buffer);
  auto& all = kept_->kept_endings;
  auto at = std::find_if(all.begin(), all.end(),
                         [&](const auto& kept) { return kept.first == key; });
  if (at == all.end()) at = all.insert(all.end(), {key, KeptEndings{}});
  for (const std::string& ending : endings) at->second.Add(ending);
}

const Listing* ListingOf(const std::string& directory) {
  if (g_active == nullptr) return nullptr;
  return ListingIn(*g_active, directory);
}

RunListings::RunListings()
    : kept_(std::make_unique<KeptListings>()), outer_(g_active) {
  // A run resolves each directory of its configuration and those on the
  // way to them: room for them all at once.
  constexpr std::size_t kUsualDirectories = 16;
  kept_->resolved_directories.reserve(kUsualDirectories);
  // The owners of the directories it locks and writes in.
  constexpr std::size_t kUsualOwners = 4;
  kept_->directory_owners.reserve(kUsualOwners);
  g_active = kept_.get();
}

RunListings::~RunListings() { g_active = outer_; }

bool RunListings::FindFirst(std::string_view path, std::uint8_t mask,
                            DirSearch& search, DirEntry& entry,
                            bool list_new) const {
  return FindFirstIn(kept_.get(), path, mask, search, entry, list_new);
}

void RunListings::ForEachName(std::string_view path, const Visit& visit) const {
  SearchParts parts;
  if (!SplitNativePath(path, parts)) return;
  const NameMatcher matcher(parts.pattern);
  VisitListed(*kept_, parts.directory, matcher, true, visit);
}

int RunListings::ForEachNameOnce(
    const std::vector<std::string>& paths,
    const std::function<void(std::size_t, std::string_view)>& visit) const {
  return ForEachNameOnceIn(kept_.get(), paths, visit);
}

numbered_names::NumberScan RunListings::ScanNumbersOnce(
    const std::vector<std::string>& paths, int& error) const {
  return ScanNumbersOnceIn(kept_.get(), paths, error);
}

bool RunListings::KeepsListingOf(std::string_view path) const {
  SearchParts parts;
  std::string buffer;
  return SplitNativePath(path, parts) &&
         KeptListing(*kept_, ListingKey(parts.directory, buffer)) != nullptr;
}

bool FindFirstKnown(std::string_view path, std::uint8_t mask, DirSearch& search,
                    DirEntry& entry) {
  return FindFirstIn(g_active, path, mask, search, entry, false);
}

void RunListings::ForEachUnsearchableName(std::string_view path,
                                          const Visit& visit) const {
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
  if (const Listing* listing = ListingIn(*kept_, parts.directory)) {
    listing->ForEachName(take);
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

bool RunListings::FindNamedEntry(std::string_view path, std::uint8_t mask,
                                 DirEntry& entry) const {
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
  if (const Listing* listing = ListingIn(*kept_, parts.directory)) {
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

KeptListings* ActiveListings() { return g_active; }

Listing* KeptListing(const KeptListings& kept, const std::string& key) {
  for (const auto& listing : kept.listings) {
    if (listing->key() == key) return listing.get();
  }
  return nullptr;
}

Listing* KeptListing(const std::string& key) {
  return g_active == nullptr ? nullptr : KeptListing(*g_active, key);
}

const std::string* ResolvedDirectory(std::string_view spelled) {
  if (g_active == nullptr) return nullptr;
  for (const auto& [known, resolved] : g_active->resolved_directories) {
    if (known == spelled) return &resolved;
  }
  return nullptr;
}

namespace {

// One key for a directory however a caller ends it.
std::string_view OwnerKey(std::string_view native) {
  while (native.size() > 1 && native.back() == '/') native.remove_suffix(1);
  return native;
}

}  // namespace

const DirectoryOwner* KnownDirectoryOwner(const std::string& native) {
  if (g_active == nullptr) return nullptr;
  const std::string_view key = OwnerKey(native);
  for (const auto& [directory, owner] : g_active->directory_owners) {
    if (directory == key) return &owner;
  }
  return nullptr;
}

void NoteDirectoryOwner(const std::string& native, DirectoryOwner owner) {
  if (g_active == nullptr || KnownDirectoryOwner(native) != nullptr) return;
  g_active->directory_owners.emplace_back(std::string(OwnerKey(native)), owner);
}

void KeepResolvedDirectory(std::string spelled, std::string resolved) {
  if (g_active == nullptr) return;
  auto& kept = g_active->resolved_directories;
  // The stored spelling names the same directory: the configured paths
  // usually give it so.
  if (resolved == spelled || ResolvedDirectory(resolved) != nullptr) {
    kept.emplace_back(std::move(spelled), std::move(resolved));
    return;
  }
  kept.emplace_back(std::move(spelled), resolved);
  kept.emplace_back(resolved, resolved);
}

}  // namespace toval::platform
