/*
 * Gives the DOS view of the process environment on a POSIX system: PATH with ";" between entries,
 * and full paths in capitals. FullPath asks the system only for the current directory and does the
 * rest on text, so the file need not exist and symbolic links in the given path are not followed.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "support/ascii.h"

namespace toval::platform {
namespace {

constexpr std::size_t kPathVariableLength = 255;

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  // ERANGE means the buffer was too small, so it is doubled and tried again; any other failure
  // gives an empty string.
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
  if (path.empty()) return {};
  std::vector<std::string> parts;
  // Only a relative path needs the current directory; if that cannot be had, the result is empty.
  if (!IsSeparator(path[0])) {
    const std::string current = CurrentDirectory();
    if (current.empty()) return {};
    AddParts(current, parts);
  }
  AddParts(path, parts);
  std::string full;
  for (const std::string& part : parts) full += "/" + part;
  // A trailing separator still names a directory's contents, not the file.
  if (full.empty() || IsSeparator(path.back())) full += "/";
  return ascii::Raised(full);
}

std::string EnvironmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace toval::platform
