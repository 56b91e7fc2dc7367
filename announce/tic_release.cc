#include "announce/tic_release.h"

#include <string>

#include "core/run_end.h"
#include "platform/dir_cache.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "support/crc32.h"
#include "support/text.h"

namespace toval::announce {
namespace {

// The mask of the release files of the .SDA listing.
constexpr std::uint8_t kReleaseMask = 0x23;
constexpr std::size_t kCrcBufferSize = 64 * 1024;

bool SameName(std::string_view a, const Text& b) {
  return text::UpperText(Text(a)) == text::UpperText(b);
}

bool FindIn(const Text& dir, const Text& name, platform::DirEntry& entry,
            Text& path) {
  platform::DirSearch search;
  const Text pattern = dir + "\\" + name;
  // A search path cut at its limit could name another file.
  const bool found =
      platform::FindFirstListed(pattern.view(), kReleaseMask, search, entry);
  // A directory that cannot be read does not tell that the file is missing.
  CheckIo(search.error, "FindReleaseFile");
  if (!found || !SameName(entry.name, name)) {
    return false;
  }
  path = dir + "\\" + Text(entry.name);
  return true;
}

}  // namespace

bool IsReleaseName(const Text& name) {
  return platform::IsDosName(name.view()) && name != "." && name != "..";
}

bool FindReleaseFile(const Settings& settings, const Text& name,
                     platform::DirEntry& entry, Text& path) {
  return FindIn(settings.inbound_dir, name, entry, path) ||
         FindIn(settings.sdn_dir, name, entry, path);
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
  const int closed = platform::CloseFile(file);
  if (error == platform::kOk) error = closed;
  if (error == platform::kOk) crc = crc32::Finish(running);
  return error;
}

}  // namespace toval::announce
