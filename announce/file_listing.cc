#include "announce/file_listing.h"

#include "core/dos_path.h"
#include "core/run_end.h"
#include "platform/dir_cache.h"
#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "support/text.h"

namespace toval::announce {
namespace {

// Ordinary, read-only and hidden files; no directories or system files.
constexpr std::uint8_t kListingMask = 0x23;

// Characters per second at 1200, 2400 and 9600 baud.
constexpr double kCps1200 = 112.95;
constexpr double kCps2400 = 227.87;
constexpr double kCps9600 = 945.17;

Text Minutes(std::int32_t size, double chars_per_second) {
  return text::RealText(static_cast<double>(size) / chars_per_second / 60.0, 2);
}

// NAME.EXT gives NA*.EXT after cutting the last two characters of a name of
// more than three; a shorter name stands for itself.
Text SearchPattern(const ShortText<65>& pattern_source) {
  const Text name = dos_path::NameOf(pattern_source);
  if (name.size() <= 3) return pattern_source;
  const Text stem =
      text::LeftChars(static_cast<std::uint8_t>(name.size() - 2), name);
  return stem + "*." + dos_path::ExtensionOf(pattern_source);
}

constexpr const char* kPlace = "BuildFileListing";

// Adds a row for each file the search of `dir` for `pattern` finds, as
// long as rows are free. A directory that can be entered but not listed
// answers for the release's own name, `exact`, alone; one that cannot be
// read at all ends the run.
void ListDirectory(const platform::RunListings& listings, FileListing& listing,
                   const Text& dir, const Text& pattern, const Text& exact) {
  platform::DirSearch search;
  platform::DirEntry entry;
  // The directories are read once a run; every release searches the names.
  bool found =
      listings.FindFirst(dos_path::Join(dir.view(), pattern.view()).view(),
                         kListingMask, search, entry);
  if (search.error == platform::kAccessDenied && pattern != exact) {
    found = listings.FindFirst(dos_path::Join(dir.view(), exact.view()).view(),
                               kListingMask, search, entry);
  }
  CheckIo(search.error, kPlace);
  while (found && listing.row_count < kListingRows) {
    ++listing.row_count;
    listing.rows[listing.row_count] = ListingRow(Text(entry.name), entry.size);
    if (listing.row_count == 1) listing.first_file = entry.name;
    listing.bytes += entry.size;
    found = platform::FindNext(search, entry);
  }
}

}  // namespace

DownloadTimes DownloadMinutes(std::int32_t size) {
  return {Minutes(size, kCps1200), Minutes(size, kCps2400),
          Minutes(size, kCps9600)};
}

Text ListingRow(const Text& name, std::int32_t size) {
  const DownloadTimes times = DownloadMinutes(size);
  return text::JustifyLeft(name, 15, ' ') +
         text::JustifyLeft(text::IntText(size), 7, ' ') + " Bytes      " +
         text::JustifyLeft(times.at1200, 11, ' ') +
         text::JustifyLeft(times.at2400, 11, ' ') +
         text::JustifyLeft(times.at9600, 11, ' ');
}

namespace {

// Adds to `paths` the paths of the files ListDirectory lists for the
// pattern in `dir`, up to kListingRows in all.
void PathsOf(const platform::RunListings& listings, std::vector<Text>& paths,
             const Text& dir, const Text& pattern) {
  platform::DirSearch search;
  platform::DirEntry entry;
  bool found =
      listings.FindFirst(dos_path::Join(dir.view(), pattern.view()).view(),
                         kListingMask, search, entry);
  while (found && paths.size() < static_cast<std::size_t>(kListingRows)) {
    paths.push_back(dos_path::Join(dir.view(), entry.name));
    found = platform::FindNext(search, entry);
  }
}

}  // namespace

void BuildFileListing(const Settings& settings,
                      const platform::RunListings& listings,
                      const ShortText<65>& pattern_source,
                      FileListing& listing) {
  const Text pattern = SearchPattern(pattern_source);
  listing.row_count = 0;
  listing.file_echo = kSdaFileEcho;
  listing.first_file.clear();
  listing.bytes = 0;
  ListDirectory(listings, listing, settings.inbound_dir, pattern,
                pattern_source);
  ListDirectory(listings, listing, settings.sdn_dir, pattern, pattern_source);
}

std::vector<Text> ListedPaths(const Settings& settings,
                              const platform::RunListings& listings,
                              const ShortText<65>& pattern_source) {
  const Text pattern = SearchPattern(pattern_source);
  std::vector<Text> paths;
  PathsOf(listings, paths, settings.inbound_dir, pattern);
  PathsOf(listings, paths, settings.sdn_dir, pattern);
  return paths;
}

}  // namespace toval::announce
