#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_cache_state.h"
#include "platform/environment.h"
#include "support/ascii.h"

namespace toval::platform {
namespace {

constexpr std::size_t kPathVariableLength = 255;

std::string CurrentDirectory() {
  // Room for the usual path at once; a deeper directory is asked again.
  std::array<char, 4096> first;
  if (getcwd(first.data(), first.size()) != nullptr) return first.data();
  if (errno != ERANGE) return {};
  std::vector<char> buffer(first.size() * 2);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Splits `path` at "/" and "\" and resolves "." and ".." against the parts
// kept so far; ".." at the root stays at the root.
void AddParts(std::string_view path, std::vector<std::string>& parts) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    // Steps over the separator, and past the end after the last part, which stops the loop.
    start = end + 1;
  }
}

// Keeps, for the rest of the run, each directory on the way to
// `directory` (absolute, ending in "/", found on the system as spelled) as
// what its upper-case form names: a DOS path shows directories in upper
// case, and each lookup of such a path would otherwise ask the system for
// the spellings of every component.
void KeepDirectories(const std::string& directory) {
  const std::string raised_whole = ascii::Raised(directory);
  for (std::size_t slash = directory.find('/', 1); slash != std::string::npos;
       slash = directory.find('/', slash + 1)) {
    const std::string_view raised =
        std::string_view(raised_whole).substr(0, slash + 1);
    if (ResolvedDirectory(raised) == nullptr) {
      KeepResolvedDirectory(std::string(raised),
                            directory.substr(0, slash + 1));
    }
  }
}

// `path` made absolute from the current directory, "." and ".." resolved
// textually, in its own case. With `keep_current`, the directories of the
// current directory (as the system spells them) are kept (KeepDirectories).
std::string FullSpelling(std::string_view path, bool keep_current) {
  if (path.empty()) return {};
  std::vector<std::string> parts;
  constexpr std::size_t kUsualDepth = 16;
  parts.reserve(kUsualDepth);
  if (!IsSeparator(path[0])) {
    const std::string current = CurrentDirectory();
    if (current.empty()) return {};
    if (keep_current && current != "/") KeepDirectories(current + "/");
    AddParts(current, parts);
  }
  AddParts(path, parts);
  std::size_t size = 1;  // a closing separator
  for (const std::string& part : parts) size += 1 + part.size();
  std::string full;
  full.reserve(size);
  for (const std::string& part : parts) {
    full += '/';
    full += part;
  }
  // A trailing separator still names a directory's contents, not the file.
  if (full.empty() || IsSeparator(path.back())) full += "/";
  return full;
}

}  // namespace

std::string DosPathVariable() {
  const char* value = std::getenv("PATH");
  if (value == nullptr) return {};
  // Works on a copy because getenv's string belongs to the environment. The cut can fall inside an
  // entry.
  std::string dos_form = std::string(value).substr(0, kPathVariableLength);
  for (char& c : dos_form) {
    if (c == ':') c = ';';
  }
  return dos_form;
}

std::string FullPath(std::string_view path) {
  return ascii::Raised(FullSpelling(path, /*keep_current=*/true));
}

void NoteTypedPath(std::string_view typed) {
  const std::string full = FullSpelling(typed, /*keep_current=*/false);
  const std::size_t slash = full.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  struct stat status;
  if (stat(full.substr(0, slash).c_str(), &status) != 0 ||
      !S_ISDIR(status.st_mode)) {
    return;
  }
  KeepDirectories(full.substr(0, slash + 1));
}

std::string EnvironmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace toval::platform
