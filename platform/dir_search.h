// DOS directory search (find-first / find-next) with wildcards and
// attribute masks, seen through the 8.3 view of the directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toval::platform {

// True when `name` is a valid DOS name: 1-8 characters, optionally "." and
// 1-3 more, no control bytes, blank or any of " * + , / : ; < = > ? [ \ ] |.
// "." and ".." are valid too.
bool IsDosName(std::string_view name);

inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolume = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

// Longest path a search takes; longer ones are cut.
inline constexpr std::size_t kMaxSearchPath = 79;

struct DirEntry {
  std::string name;       // 8.3 form, case as stored, at most 12 chars
                          // (FindNamedEntry: the stored name, any length)
  std::int32_t size = 0;  // capped at 2147483647
  std::uint8_t attributes = 0;
};

// A search in progress: the matching entries of the directory, taken as a
// snapshot at find-first and handed out in byte order of their names.
struct DirSearch {
  std::vector<DirEntry> entries;
  std::size_t next = 0;
  // The DOS error number when the directory could not be read for any
  // cause but its absence (no permission, no descriptor left); 0 when it
  // was read or does not exist.
  int error = 0;
};

// Starts a search for `path` (directory part, then a name that may hold "*"
// and "?") with the DOS attribute `mask`. Gives true and the first entry, or
// false when nothing matches or the search fails for any cause (then
// `search.error` tells a directory that cannot be read from one that
// holds no match or does not exist).
bool FindFirst(std::string_view path, std::uint8_t mask, DirSearch& search,
               DirEntry& entry);

// Gives true and the next entry of the search, or false at its end.
inline bool FindNext(DirSearch& search, DirEntry& entry) {
  if (search.next >= search.entries.size()) return false;
  entry = search.entries[search.next++];
  return true;
}

}  // namespace toval::platform
