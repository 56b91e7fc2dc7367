#include "core/dos_path.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dir_cache.h"
#include "platform/dir_search.h"
#include "platform/file.h"

namespace toval::dos_path {
namespace {

constexpr std::uint8_t kEveryEntry = 0x3F;
constexpr std::size_t kMaxNameLength = 8;
constexpr std::size_t kMaxExtensionPart = 4;  // the dot and three more

struct NameAndExtension {
  std::string_view name;
  std::string_view extension;  // from the first dot on, or empty
};

// The last component splits at its first dot. "\" and ":" end the directory
// part as on DOS; "/" does too, since paths on this system are written so.
NameAndExtension Split(std::string_view path) {
  std::size_t separator = path.find_last_of("\\:/");
  std::string_view rest =
      separator == std::string_view::npos ? path : path.substr(separator + 1);
  std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos) {
    return {rest.substr(0, kMaxNameLength), std::string_view()};
  }
  return {rest.substr(0, dot).substr(0, kMaxNameLength),
          rest.substr(dot, kMaxExtensionPart)};
}

}  // namespace

std::string SearchProblem(const Text& path) {
  const std::string_view view = path.view();
  if (view.empty()) return "no value";
  if (view.find('"') != std::string_view::npos) {
    return "quoted (write the path without quotes)";
  }
  if (view.back() == '\\' || view.back() == '/') {
    return "ends in a separator";
  }
  if (view.size() > platform::kMaxSearchPath) {
    return "longer than " + std::to_string(platform::kMaxSearchPath) +
           " characters";
  }
  const std::size_t separator = view.find_last_of("\\/:");
  const std::string_view name =
      separator == std::string_view::npos ? view : view.substr(separator + 1);
  if (name != "." && name != ".." && !platform::IsDosName(name)) {
    return "not an 8.3 name: " + std::string(name);
  }
  std::string problem = platform::EntryProblem(view);
  if (problem.empty()) {
    if (FileExists(path)) return std::string();
    problem = "not found";
  }
  const bool relative = view.front() != '\\' && view.front() != '/' &&
                        !(view.size() >= 2 && view[1] == ':');
  return relative ? "relative path: " + problem : problem;
}

bool FileExists(const Text& path) {
  std::string_view searched = path.view().substr(0, platform::kMaxSearchPath);
  platform::DirEntry entry;
  // A short name is looked up afresh in every spelling, without reading
  // the directory; a longer one in the run's listing of the directory when
  // it has one.
  switch (platform::FindSpelling(searched, kEveryEntry, entry)) {
    case platform::Spelling::kFound:
      return true;
    case platform::Spelling::kMissing:
      return false;
    case platform::Spelling::kUndecided:
      break;
  }
  platform::DirSearch search;
  return platform::FindFirstKnown(searched, kEveryEntry, search, entry);
}

Text Join(std::string_view dir, std::string_view name) {
  return Text(dir) + "\\" + name;
}

Text DirectoryOf(const Text& path) {
  const std::string_view view = path.view();
  const std::size_t separator = view.find_last_of("\\/:");
  if (separator == std::string_view::npos) return Text();
  // The root and a drive keep their separator: without it they would
  // name another directory.
  const bool keep = separator == 0 || view[separator] == ':' ||
                    (separator == 2 && view[1] == ':');
  return Text(view.substr(0, keep ? separator + 1 : separator));
}

Text NameOf(const Text& path) { return Text(Split(path.view()).name); }

Text ExtensionOf(const Text& path) {
  std::string_view part = Split(path.view()).extension;
  if (part.empty()) return Text();
  if (part == ".") return Text(".");
  return Text(part.substr(1));
}

}  // namespace toval::dos_path
