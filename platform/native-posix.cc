#include "platform/native-posix.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dir_cache.h"
#include "platform/dir_cache_state.h"
#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/native.h"
#include "support/ascii.h"
#include "support/dos_name.h"

namespace toval::platform {
namespace posix {
namespace {

constexpr std::int64_t kLargestSize = 2147483647;

// What ends the directory part of a path on this system.
constexpr std::string_view kSeparators = "/\\";

// `path` with every separator as this system writes it: `path` itself
// when it has no "\", else rewritten into a buffer of its own, on the
// stack when of the usual length. The system calls take NUL-ended names,
// as DOS did: a NUL ends the path.
class SlashedPath {
 public:
  explicit SlashedPath(std::string_view path) {
    path = path.substr(0, path.find('\0'));
    if (path.find('\\') == std::string_view::npos) {
      view_ = path;
      return;
    }
    char* start = usual_.data();
    if (path.size() > usual_.size()) {
      longer_ = path;
      start = longer_.data();
    }
    std::replace_copy(path.begin(), path.end(), start, '\\', '/');
    view_ = std::string_view(start, path.size());
  }
  SlashedPath(const SlashedPath&) = delete;
  SlashedPath& operator=(const SlashedPath&) = delete;
  std::string_view view() const { return view_; }

 private:
  std::array<char, 256> usual_;
  std::string longer_;  // a path that does not fit `usual_`
  std::string_view view_;
};

// `directory` followed by `name`, made in one allocation.
std::string Joined(std::string_view directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + name.size());
  path += directory;
  path += name;
  return path;
}

// The run's resolved form of the directory `slashed` names without its
// closing separator, or null.
const std::string* ResolvedWithoutSeparator(std::string_view slashed) {
  const KeptListings* run = ActiveListings();
  if (run == nullptr) return nullptr;
  for (const auto& [known, resolved] : run->resolved_directories) {
    if (known.size() == slashed.size() + 1 && known.back() == '/' &&
        known.starts_with(slashed)) {
      return &resolved;
    }
  }
  return nullptr;
}

void KeepFirst(std::string& best, std::string_view candidate) {
  if (best.empty() || candidate < best) best = candidate;
}

// The first entry of `directory` in byte order that matches `name` without
// regard to case; failing that, the first 8.3 entry that DOS would take the
// name for (its parts cut to 8 and 3 characters, blanks behind them
// ignored), so that opening agrees with the directory search. Empty when
// there is none or the directory cannot be read. Unless `afresh`, the
// run's listing of the directory answers, made now when it has none: such
// names are looked up again and again (the log's, every temporary name).
std::string FindIgnoringCase(const std::string& directory,
                             std::string_view name, bool afresh = false) {
  const Listing* listing = afresh ? nullptr : ListingOf(directory);
  if (listing != nullptr && listing->kept().CoversLookUp(name)) {
    return listing->FirstIgnoringCase(name, [&](std::string_view candidate) {
      struct stat status;
      return lstat(JoinedPath(directory, candidate).c_str(), &status) == 0;
    });
  }
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return {};
  const bool plain_name = name.find_first_of("*?") == std::string_view::npos;
  const DosPattern prepared(name);
  std::string same;
  std::string dos_same;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (ascii::SameIgnoringCase(candidate, name)) {
      KeepFirst(same, candidate);
    } else if (plain_name && prepared.MatchesDosName(candidate)) {
      KeepFirst(dos_same, candidate);
    }
  }
  closedir(dir);
  return same.empty() ? dos_same : same;
}

// The first spelling of the DOS name `name` in byte order that exists in
// `prefix`, asked of the system spelling by spelling: cheaper than a walk
// over a large directory's names, and it sees what others made meanwhile.
// Empty when none exists; nullopt when the name has too many letters.
// `missing` is a spelling the caller found missing just now.
std::optional<std::string> FirstSpelling(const std::string& prefix,
                                         std::string_view name,
                                         std::string_view missing) {
  std::string first;
  const Spelling spelling =
      TrySpellings(name, [&](const std::string& candidate) {
        struct stat status;
        if (candidate != missing &&
            lstat(JoinedPath(prefix, candidate).c_str(), &status) == 0) {
          KeepFirst(first, candidate);
        }
        return false;  // every spelling is asked: the first in order counts
      });
  if (spelling == Spelling::kUndecided) return std::nullopt;
  return first;
}

// The entry that `name` means inside `prefix` (empty or ending in "/");
// `found` tells whether any entry of the name exists, `afresh` whether
// the system was asked for every spelling of the name just now, rather
// than the run's listing of `prefix` read.
// `directory` (unless null) tells whether the entry was found under its
// own name and is a directory.
std::string ResolveComponent(const std::string& prefix, std::string_view name,
                             bool& found, bool& afresh,
                             bool* directory = nullptr) {
  found = true;
  afresh = true;
  if (directory != nullptr) *directory = false;
  if (name == "." || name == "..") return std::string(name);
  struct stat status;
  if (lstat(JoinedPath(prefix, name).c_str(), &status) == 0) {
    if (directory != nullptr) *directory = S_ISDIR(status.st_mode);
    return std::string(name);
  }
  // Any other failure than a missing entry shows in the call that follows.
  if (errno == ENOENT) {
    // A DOS name stands only for its own spellings.
    std::optional<std::string> match;
    if (IsDosName(name)) match = FirstSpelling(prefix, name, name);
    if (!match) {
      afresh = false;
      match = FindIgnoringCase(prefix, name);
    }
    if (!match->empty()) return *match;
  }
  found = false;
  return std::string(name);
}

std::string ResolveComponent(const std::string& prefix, std::string_view name,
                             bool& found) {
  bool afresh = false;
  return ResolveComponent(prefix, name, found, afresh);
}

// Resolves every component of `directory` (empty or ending in "/") that
// the run has not found before; gives it as found on the system. Each
// directory found whole, up to every component, is kept for the run.
std::string ResolveEachComponent(const std::string& directory) {
  // A directory found as spelled has every component as spelled: one call
  // answers for all of them.
  struct stat whole;
  if (!directory.empty() && stat(directory.c_str(), &whole) == 0 &&
      S_ISDIR(whole.st_mode)) {
    for (std::size_t end = directory.find('/', 1); end != std::string::npos;
         end = directory.find('/', end + 1)) {
      const std::string_view spelled =
          std::string_view(directory).substr(0, end + 1);
      if (ResolvedDirectory(spelled) == nullptr) {
        KeepResolvedDirectory(std::string(spelled), std::string(spelled));
      }
    }
    return directory;
  }
  std::string prefix = (!directory.empty() && directory[0] == '/') ? "/" : "";
  bool all_found = true;
  for (std::size_t start = 0, end = directory.find('/');
       end != std::string::npos;
       start = end + 1, end = directory.find('/', start)) {
    if (end == start) continue;
    const std::string spelled = directory.substr(0, end + 1);
    if (const std::string* known = ResolvedDirectory(spelled)) {
      prefix = *known;
      continue;
    }
    bool found = false;
    prefix += ResolveComponent(
        prefix, std::string_view(directory).substr(start, end - start), found);
    prefix += '/';
    all_found = all_found && found;
    if (all_found) KeepResolvedDirectory(spelled, prefix);
  }
  return prefix;
}

// Resolves every component but the last; gives the prefix for the last
// component (empty or ending in "/") and the last component itself.
// The prefix has room for the last component, which callers add to it.
std::string ResolveDirectories(std::string_view slashed, std::string& last) {
  const std::size_t slash = slashed.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view directory = slashed.substr(0, name_start);
  last = slashed.substr(name_start);
  std::string prefix;
  if (const std::string* known = ResolvedDirectory(directory)) {
    prefix.reserve(known->size() + last.size());
    prefix = *known;
    return prefix;
  }
  prefix = ResolveEachComponent(std::string(directory));
  prefix.reserve(prefix.size() + last.size());
  return prefix;
}

// The DOS attribute bits that mark an entry of this kind: a plain file or
// directory as such. Anything else (FIFO, socket, device) is a system file,
// so that an ordinary search never hands out something that could block
// when opened.
std::uint8_t KindAttributes(const struct stat& status) {
  std::uint8_t bits = 0;
  if (S_ISDIR(status.st_mode)) {
    bits = kAttrDirectory;
  } else if (S_ISREG(status.st_mode)) {
    bits = kAttrArchive;
  } else {
    bits = kAttrSystem | kAttrArchive;
  }
  if ((status.st_mode & S_IWUSR) == 0) bits |= kAttrReadOnly;
  return bits;
}

}  // namespace

bool EntryExists(std::string_view path, bool afresh) {
  const SlashedPath slashed_path(path);
  const std::string_view slashed = slashed_path.view();
  if (slashed.empty()) return false;
  std::string last;
  const std::string prefix = ResolveDirectories(slashed, last);
  if (last.empty() || last == "." || last == "..") return false;
  switch (TrySpellings(last, [&prefix](const std::string& spelling) {
    struct stat status;
    return lstat(JoinedPath(prefix, spelling).c_str(), &status) == 0;
  })) {
    case Spelling::kFound:
      return true;
    case Spelling::kMissing:
      return false;
    case Spelling::kUndecided:
      break;
  }
  return !FindIgnoringCase(prefix, last, afresh).empty();
}

namespace {

// The path `slashed` when its directories and a directory the run
// resolved before answer it whole (`native` may then be left moved from);
// else nothing, with its directories resolved in `native` and its last
// component in `last`.
std::optional<std::string> AnsweredWithoutLast(std::string_view slashed,
                                               std::string& native,
                                               std::string& last) {
  native = ResolveDirectories(slashed, last);
  if (last.empty()) return std::move(native);
  // A directory the run resolved before, named without its separator.
  if (const std::string* known = ResolvedWithoutSeparator(slashed)) {
    if (known->size() > 1) return known->substr(0, known->size() - 1);
  }
  return std::nullopt;
}

}  // namespace

std::string NativePath(std::string_view path) {
  const SlashedPath slashed_path(path);
  const std::string_view slashed = slashed_path.view();
  if (slashed.empty()) return {};
  std::string native;
  std::string last;
  if (std::optional<std::string> whole =
          AnsweredWithoutLast(slashed, native, last)) {
    return *std::move(whole);
  }
  bool found = false;
  bool afresh = false;
  bool directory = false;
  native += ResolveComponent(native, last, found, afresh, &directory);
  // A directory found as spelled is kept as resolved, as a path within it
  // would keep it: its listing and the files made in it ask nothing more.
  if (directory) {
    KeepResolvedDirectory(Joined(slashed, "/"), Joined(native, "/"));
  }
  return native;
}

std::string SpelledPath(std::string_view path) {
  const SlashedPath slashed_path(path);
  const std::string_view slashed = slashed_path.view();
  if (slashed.empty()) return {};
  std::string native;
  std::string last;
  if (std::optional<std::string> whole =
          AnsweredWithoutLast(slashed, native, last)) {
    return *std::move(whole);
  }
  native += last;
  return native;
}

bool NativePathForCreate(std::string_view path, std::string& native,
                         bool& exists, bool* afresh) {
  exists = false;
  if (afresh != nullptr) *afresh = false;
  if (!IsCreatableName(path, kSeparators)) return false;
  std::string last;
  const SlashedPath slashed(path);
  native = ResolveDirectories(slashed.view(), last);
  const std::string directory = native;
  bool asked = false;
  const std::string name = ResolveComponent(directory, last, exists, asked);
  if (afresh != nullptr) *afresh = asked;
  native += name;
  if (Listing* listing = KeptListing(directory)) listing->Add(name, false);
  return true;
}

bool NativePathForFreeName(std::string_view path, std::string& native) {
  if (!IsCreatableName(path, kSeparators)) return false;
  std::string last;
  const SlashedPath slashed(path);
  native = ResolveDirectories(slashed.view(), last);
  if (Listing* listing = KeptListing(native)) listing->Add(last, false);
  native += last;
  return true;
}

void KeepOpenedDirectory(std::string_view path, const std::string& native) {
  const SlashedPath slashed_path(path);
  const std::string_view slashed = slashed_path.view();
  if (slashed.empty() || slashed.back() == '/') return;
  if (ResolvedWithoutSeparator(slashed) == nullptr) {
    KeepResolvedDirectory(Joined(slashed, "/"), Joined(native, "/"));
  }
}

bool KnownDirectory(std::string_view path) {
  const SlashedPath slashed_path(path);
  const std::string_view slashed = slashed_path.view();
  if (slashed.empty()) return false;
  return (slashed.back() == '/' ? ResolvedDirectory(slashed)
                                : ResolvedWithoutSeparator(slashed)) != nullptr;
}

int MissingPathError(const std::string& native) {
  const std::size_t slash = native.find_last_of('/');
  if (slash == std::string::npos) return kFileNotFound;
  const std::string directory = native.substr(0, slash + 1);
  struct stat status;
  if (stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return kFileNotFound;
  }
  return kPathNotFound;
}

JoinedPath::JoinedPath(std::string_view directory, std::string_view name) {
  const std::size_t size = directory.size() + name.size();
  if (size >= usual_.size()) {
    longer_ = Joined(directory, name);
    return;
  }
  char* end = std::copy(directory.begin(), directory.end(), usual_.data());
  end = std::copy(name.begin(), name.end(), end);
  *end = '\0';
}

std::uint8_t StoredDosAttributes(const char* native) {
  constexpr const char* kName = "user.DOSATTRIB";
  constexpr ssize_t kLongest = 65536;
  // The text form comes first; file servers may add a binary record
  // behind it, so the value can be longer than the text.
  std::array<char, 256> first;
  ssize_t got = getxattr(native, kName, first.data(), first.size());
  if (got > 0) {
    return ParseDosAttrib(
        std::string_view(first.data(), static_cast<std::size_t>(got)));
  }
  if (got == 0 || errno != ERANGE) return 0;
  const ssize_t size = getxattr(native, kName, nullptr, 0);
  if (size <= 0 || size > kLongest) return 0;
  std::vector<char> value(static_cast<std::size_t>(size));
  got = getxattr(native, kName, value.data(), value.size());
  if (got <= 0) return 0;
  return ParseDosAttrib(
      std::string_view(value.data(), static_cast<std::size_t>(got)));
}

bool EntryOf(const struct stat& status, const char* native_path,
             std::string_view name, std::uint8_t mask, DirEntry& entry) {
  entry.name = name;
  // The bits a file server keeps beside the file count, except the kind of
  // the entry, which comes from the system itself.
  const int stored =
      StoredDosAttributes(native_path) & ~(kAttrVolume | kAttrDirectory);
  entry.attributes = static_cast<std::uint8_t>(KindAttributes(status) | stored);
  if (!MaskAdmits(mask, entry.attributes)) return false;
  entry.size = 0;
  if (S_ISREG(status.st_mode)) {
    entry.size = static_cast<std::int32_t>(
        std::min<std::int64_t>(status.st_size, kLargestSize));
  }
  return true;
}

}  // namespace posix

bool SplitNativePath(std::string_view path, SearchParts& parts) {
  std::string_view directory;
  std::string_view pattern;
  if (!SplitSearchPath(path, posix::kSeparators, directory, pattern)) {
    parts.directory = directory;
    parts.pattern = pattern;
    return false;
  }
  parts.directory = posix::NativePath(directory);
  parts.pattern = pattern;
  return true;
}

}  // namespace toval::platform

namespace toval::platform::posix {

bool RunsAsSuperuser() {
  // A process's effective user stays what it started as: the program
  // never changes it.
  static const bool superuser = geteuid() == 0;
  return superuser;
}

void NoteNativeDirectoryOwner(const std::string& native_directory,
                              const struct stat& status) {
  NoteDirectoryOwner(native_directory,
                     {static_cast<std::uint32_t>(status.st_uid),
                      static_cast<std::uint32_t>(status.st_gid)});
}

void GiveToNativeDirectoryOwner(const File& file,
                                const std::string& native_directory) {
  if (!file.is_open() || !RunsAsSuperuser()) return;
  // The owner the lock or an earlier file of the run found serves for
  // every file the run makes there.
  DirectoryOwner owner;
  if (const DirectoryOwner* known = KnownDirectoryOwner(native_directory)) {
    owner = *known;
  } else {
    struct stat directory;
    if (stat(native_directory.c_str(), &directory) != 0) return;
    NoteNativeDirectoryOwner(native_directory, directory);
    owner = {static_cast<std::uint32_t>(directory.st_uid),
             static_cast<std::uint32_t>(directory.st_gid)};
  }
  // A directory of the superuser's own keeps the file as it is.
  if (owner.user == 0) return;
  // Nothing more can be done when this fails: the run goes on as before.
  [[maybe_unused]] const int changed =
      fchown(static_cast<int>(file.handle), static_cast<uid_t>(owner.user),
             static_cast<gid_t>(owner.group));
}

}  // namespace toval::platform::posix
