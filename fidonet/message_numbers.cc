#include "fidonet/message_numbers.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dos_path.h"
#include "core/run_end.h"
#include "fidonet/unseen_file.h"
#include "platform/dir_cache.h"
#include "platform/dir_change.h"
#include "platform/dir_search.h"
#include "platform/file.h"
#include "support/numbered_names.h"
#include "support/text.h"

namespace toval::fidonet {
namespace {

constexpr int kHighestNumber = 32767;

// Whether the name at the end of `path` ends in ".MSG" in any case: only
// such a log can hold a message number.
bool NamedLikeMessage(const Text& path) {
  const std::string_view view = path.view();
  return view.size() >= 4 &&
         text::UpperText(Text(view.substr(view.size() - 4))).view() == ".MSG";
}

using numbered_names::NumberOf;

// The names are read once and not kept: no later question of the run needs
// all of a large area's names. `temporaries`, when given, takes the
// directory's temporary names from the same read.
numbered_names::NumberScan ScanNumbers(const platform::RunListings& listings,
                                       const Text& dir, const Text& pattern,
                                       std::vector<Text>* temporaries) {
  std::vector<std::string> patterns{pattern.str()};
  if (temporaries != nullptr) {
    patterns.push_back(TemporaryNamePattern(dir).str());
  }
  int error = 0;
  numbered_names::NumberScan scan = listings.ScanNumbersOnce(patterns, error);
  // An area that cannot be read is not an empty one: numbering from 1 would
  // hide the new messages below those a tosser has seen.
  // The place keeps the name the run-time error line has always shown.
  CheckIo(error, "NextMessageNumber");
  for (const auto& [which, name] : scan.others()) {
    if (temporaries != nullptr && IsTemporaryName(name)) {
      temporaries->push_back(dos_path::Join(dir.view(), name));
    }
  }
  return scan;
}

// The highest number below `below` of the names `pattern` finds whose
// entry is an ordinary file; 0 when there is none. Only asked when the
// highest number is no ordinary file: one more pass takes the rest.
std::int16_t HighestHeldBelow(const platform::RunListings& listings,
                              const Text& pattern, std::int16_t below) {
  std::vector<std::pair<std::int16_t, std::string>> names;
  const auto take = [&](std::size_t, std::string_view name) {
    const std::int16_t number = NumberOf(name);
    if (number > 0 && number < below) names.emplace_back(number, name);
  };
  listings.ForEachNameOnce({pattern.str()}, take);
  std::sort(names.begin(), names.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  platform::DirEntry entry;
  for (const auto& [number, name] : names) {
    if (platform::ListedEntry(pattern.view(), name, platform::kAttrArchive,
                              entry)) {
      return number;
    }
  }
  return 0;
}

}  // namespace

Text MessagePath(const Text& dir, int number) {
  return dos_path::Join(dir.view(), (text::IntText(number) + ".MSG").view());
}

bool NameTaken(const Text& path) { return platform::EntryExists(path.view()); }

std::int16_t HighestMessageNumber(const platform::RunListings& listings,
                                  const Text& dir,
                                  std::vector<Text>* temporaries,
                                  std::int16_t* highest_name) {
  const Text pattern = dir + "\\*.MSG";
  // The numbers come from the names alone; attributes are taken only of
  // the names that hold the highest. One pass finds it unless its entry is
  // no ordinary file (or has gone since the names were read).
  const numbered_names::NumberScan scan =
      ScanNumbers(listings, dir, pattern, temporaries);
  if (highest_name != nullptr) *highest_name = scan.highest();
  platform::DirEntry entry;
  for (const std::string& name : scan.highest_names()) {
    if (platform::ListedEntry(pattern.view(), name, platform::kAttrArchive,
                              entry)) {
      return scan.highest();
    }
  }
  if (scan.highest_names().empty()) return 1;
  const std::int16_t held = HighestHeldBelow(listings, pattern, scan.highest());
  return held > 0 ? held : 1;
}

Text FreeMessagePath(const RunState& state, const Text& dir,
                     StoredDirectory& directory, bool* listed_free) {
  std::int16_t& last_number = directory.last_message_number;
  if (last_number == 0 ||
      (directory.log_creations_counted != state.log_creations &&
       NamedLikeMessage(state.settings.log_file))) {
    // The run's own messages may still be unnamed: none is counted twice.
    // The first read also finds the temporary names to remove.
    std::vector<Text>* temporaries = nullptr;
    if (!directory.stale_temporaries && !directory.stale_temporaries_removed) {
      temporaries = &directory.stale_temporaries.emplace();
    }
    std::int16_t highest_name = kHighestNumber;
    // A listing kept from before can be older than any stamp taken now.
    directory.read_change =
        state.listings.KeepsListingOf((dir + "\\*.MSG").view())
            ? platform::DirChange{}
            : platform::DirectoryChange(dir.view());
    last_number = std::max(
        last_number,
        HighestMessageNumber(state.listings, dir, temporaries, &highest_name));
    directory.log_creations_counted = state.log_creations;
    directory.listed_free_above = highest_name;
  } else if (directory.listed_free_above < kHighestNumber &&
             !platform::UnchangedSince(directory.read_change, dir.view())) {
    directory.listed_free_above = kNoNumberListedFree;
  }
  // A name is asked for in each spelling unless the last read answers
  // for it.
  const int free_above = directory.listed_free_above;
  int number = last_number + 1;
  while (number <= kHighestNumber && number <= free_above &&
         NameTaken(MessagePath(dir, number))) {
    ++number;
  }
  if (number > kHighestNumber) {
    throw FatalEnd{
        "Message numbers exhausted in: " + dir,
        "every number up to " + std::to_string(kHighestNumber) + " is taken"};
  }
  last_number = static_cast<std::int16_t>(number);
  if (listed_free != nullptr) *listed_free = number > free_above;
  return MessagePath(dir, number);
}

Text FreeMessagePath(const RunState& state, WriterState& writer) {
  return FreeMessagePath(state, state.settings.output_dir, writer);
}

}  // namespace toval::fidonet
