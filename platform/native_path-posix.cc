#include "platform/native_path-posix.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_cache-posix.h"
#include "platform/dir_search.h"
#include "platform/dos_error.h"

namespace toval::platform::posix {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The system calls take NUL-ended names, as DOS did: a NUL ends the path.
std::string SlashPath(std::string_view path) {
  path = path.substr(0, path.find('\0'));
  std::string slashed(path);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  return slashed;
}

void KeepFirst(std::string& best, std::string_view candidate) {
  if (best.empty() || candidate < best) best = candidate;
}

// The first entry of `directory` in byte order that matches `name` without
// regard to case; failing that, the first 8.3 entry that DOS would take the
// name for (its parts cut to 8 and 3 characters, blanks behind them
// ignored), so that opening agrees with the directory search. Empty when
// there is none or the directory cannot be read.
std::string FindIgnoringCase(const std::string& directory,
                             std::string_view name) {
  std::string listed;
  if (ListedIgnoringCase(directory, name, listed)) return listed;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return {};
  const bool plain_name = name.find_first_of("*?") == std::string_view::npos;
  std::string same;
  std::string dos_same;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (SameIgnoringCase(candidate, name)) {
      KeepFirst(same, candidate);
    } else if (plain_name && IsDosName(candidate) &&
               MatchesPattern(name, candidate)) {
      KeepFirst(dos_same, candidate);
    }
  }
  closedir(dir);
  return same.empty() ? dos_same : same;
}

// The entry that `name` means inside `prefix` (empty or ending in "/");
// `found` tells whether any entry of the name exists.
std::string ResolveComponent(const std::string& prefix, std::string_view name,
                             bool& found) {
  found = true;
  if (name == "." || name == "..") return std::string(name);
  struct stat status;
  const std::string exact = prefix + std::string(name);
  if (lstat(exact.c_str(), &status) == 0) return std::string(name);
  // Any other failure than a missing entry shows in the call that follows.
  if (errno == ENOENT) {
    std::string match = FindIgnoringCase(prefix, name);
    if (!match.empty()) return match;
  }
  found = false;
  return std::string(name);
}

// Resolves every component but the last; gives the prefix for the last
// component (empty or ending in "/") and the last component itself.
std::string ResolveDirectories(const std::string& slashed,
                               std::string& last) {
  std::string prefix = (!slashed.empty() && slashed[0] == '/') ? "/" : "";
  std::size_t start = 0;
  while (true) {
    const std::size_t end = slashed.find('/', start);
    if (end == std::string::npos) {
      last = slashed.substr(start);
      return prefix;
    }
    if (end > start) {
      bool found = false;
      prefix += ResolveComponent(
          prefix, std::string_view(slashed).substr(start, end - start), found);
      prefix += '/';
    }
    start = end + 1;
  }
}

// True when an entry exists under one of the upper- and lower-case
// spellings of `name` in `prefix`; `decided` is false when the name has too
// many letters to try them all.
bool AnySpellingExists(const std::string& prefix, std::string_view name,
                       bool& decided) {
  constexpr int kMaxLetters = 4;
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char lower = Lower(name[i]);
    if (lower >= 'a' && lower <= 'z') {
      letters.push_back(i);
    }
  }
  decided = letters.size() <= kMaxLetters;
  if (!decided) return false;
  std::string spelling(name);
  struct stat status;
  for (unsigned mask = 0; mask < (1u << letters.size()); ++mask) {
    for (std::size_t bit = 0; bit < letters.size(); ++bit) {
      const char lower = Lower(name[letters[bit]]);
      spelling[letters[bit]] =
          (mask & (1u << bit)) ? static_cast<char>(lower - 'a' + 'A') : lower;
    }
    if (lstat((prefix + spelling).c_str(), &status) == 0) return true;
  }
  return false;
}

}  // namespace

bool EntryExists(std::string_view path) {
  const std::string slashed = SlashPath(path);
  if (slashed.empty()) return false;
  std::string last;
  const std::string prefix = ResolveDirectories(slashed, last);
  if (last.empty() || last == "." || last == "..") return false;
  bool decided = false;
  if (AnySpellingExists(prefix, last, decided)) return true;
  if (decided) return false;
  return !FindIgnoringCase(prefix, last).empty();
}

std::string NativePath(std::string_view path) {
  const std::string slashed = SlashPath(path);
  if (slashed.empty()) return {};
  std::string last;
  std::string native = ResolveDirectories(slashed, last);
  if (last.empty()) return native;
  bool found = false;
  return native + ResolveComponent(native, last, found);
}

bool NativePathForCreate(std::string_view path, std::string& native,
                         bool& exists) {
  exists = false;
  const std::string slashed = SlashPath(path);
  if (slashed.empty()) return false;
  std::string last;
  native = ResolveDirectories(slashed, last);
  if (last.empty()) return true;
  const std::string directory = native;
  const std::string name = ResolveComponent(directory, last, exists);
  native += name;
  NoteNewName(directory, name);
  return true;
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

std::uint8_t StoredDosAttributes(const std::string& native) {
  constexpr const char* kName = "user.DOSATTRIB";
  constexpr ssize_t kLongest = 65536;
  // The text form comes first; file servers may add a binary record
  // behind it, so the value can be longer than the text.
  std::vector<char> value(256);
  ssize_t got = getxattr(native.c_str(), kName, value.data(), value.size());
  if (got < 0 && errno == ERANGE) {
    const ssize_t size = getxattr(native.c_str(), kName, nullptr, 0);
    if (size <= 0 || size > kLongest) return 0;
    value.resize(static_cast<std::size_t>(size));
    got = getxattr(native.c_str(), kName, value.data(), value.size());
  }
  if (got <= 0) return 0;
  return ParseDosAttrib(
      std::string_view(value.data(), static_cast<std::size_t>(got)));
}

}  // namespace toval::platform::posix
