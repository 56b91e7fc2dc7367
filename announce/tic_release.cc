/*
 * Checks a release's name, looks it up in the inbound and SDN directories and computes the CRC-32
 * of a file. The functions do not call one another, so the order is the caller's: a name belongs
 * through IsReleaseName first, because FindIn joins it to the directory after checking only that
 * it is not empty. The path found can then go to FileCrc32.
 */
#include "announce/tic_release.h"

#include <string>

#include "core/run_end.h"
#include "platform/dir_cache.h"
#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "support/ascii.h"
#include "support/crc32.h"

namespace toval::announce {
namespace {

// The mask of the release files of the .SDA listing.
constexpr std::uint8_t kReleaseMask = 0x23;
constexpr std::size_t kCrcBufferSize = 64 * 1024;

bool FindIn(const platform::RunListings& listings, const Text& dir,
            std::string_view name, platform::DirEntry& entry,
            std::string& path) {
  if (name.empty()) return false;
  const std::string pattern = dir.str() + "\\" + std::string(name);
  if (platform::IsDosName(name)) {
    platform::DirSearch search;
    const bool found = listings.FindFirst(pattern, kReleaseMask, search, entry);
    // A directory that cannot be read does not tell that the file is missing.
    CheckIo(search.error, "FindReleaseFile");
    // A search path cut at its limit could name another file.
    if (!found || !ascii::SameIgnoringCase(entry.name, name)) {
      return false;
    }
  } else if (!listings.FindNamedEntry(pattern, kReleaseMask, entry)) {
    return false;
  }
  // The path takes the spelling of the entry, not of the request: "later.zip" can give
  // "Later.Zip". `path` is set only on success, so a failed lookup leaves it as it was.
  path = dir.str() + "\\" + entry.name;
  return true;
}

}  // namespace

bool IsReleaseName(std::string_view name) {
  if (name.empty() || name.size() > kMaxReleaseName || name == "." ||
      name == ".." || name.front() == ' ') {
    return false;
  }
  for (const char c : name) {
    // Where char is signed, a byte such as 0x80 would be negative without the cast and be refused
    // as a control byte.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return name.find_first_of("/\\:*?") == std::string_view::npos;
}

bool FindReleaseFile(const Settings& settings,
                     const platform::RunListings& listings,
                     std::string_view name, std::string_view long_name,
                     platform::DirEntry& entry, std::string& path) {
  return FindIn(listings, settings.inbound_dir, name, entry, path) ||
         FindIn(listings, settings.inbound_dir, long_name, entry, path) ||
         FindIn(listings, settings.sdn_dir, name, entry, path) ||
         FindIn(listings, settings.sdn_dir, long_name, entry, path);
}

int FileCrc32(std::string_view path, std::uint32_t& crc) {
  platform::File file;
  int error = platform::OpenRegularFile(path, file);
  if (error != platform::kOk) return error;
  std::string buffer(kCrcBufferSize, '\0');
  std::uint32_t running = crc32::kStart;
  for (;;) {
    std::size_t got = 0;
    error = platform::ReadFile(file, buffer.data(), buffer.size(), got);
    if (error != platform::kOk || got == 0) break;
    running = crc32::Update(running, std::string_view(buffer.data(), got));
  }
  // The file is closed after a failed read too, and the read's error wins over the close's. `crc`
  // is written only when all steps succeed.
  const int closed = platform::CloseFile(file);
  if (error == platform::kOk) error = closed;
  if (error == platform::kOk) crc = crc32::Finish(running);
  return error;
}

}  // namespace toval::announce
